#include "meshswap/mesh_swap.h"

#include <algorithm>
#include <cmath>

#include "archive/geometry_chunk.h"
#include "model/mesh_list.h"
#include "meshswap/messages.h"
#include "meshswap/rewrite.h"
#include "platform/exceptions.h"
#include "platform/text_codec.h"

namespace {

// How far a number read back from a modelling program's OBJ file may lie from
// the one the export wrote, relative to the number (and absolute below 1):
// positions and texture coordinates are written with six decimals, normals
// with four.
constexpr double POSITION_TOLERANCE = 2e-6;
constexpr double NORMAL_TOLERANCE = 2e-4;

bool Near(float exported, float read, double tolerance) {
  const double a = exported, b = read;
  return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(a));  // false for a NaN
}

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A name from the OBJ file for a message (GBK): UTF-8 when it reads as such.
std::string SectionNameText(const std::string& name) {
  const std::string gbk = Utf8ToGbk(name);
  return GbkToUtf8(gbk) == name ? gbk : name;
}

// The archive's mesh names, each in quotes, for a refusal.
std::string MeshNameList(const std::vector<MeshEntry>& meshes) {
  std::string list;
  for (const MeshEntry& mesh : meshes) {
    if (!list.empty()) list.append(", ");
    list.push_back('\'');
    list.append(EscapeControlBytes(mesh.name, true));
    list.push_back('\'');
  }
  return list.empty() ? "(the archive lists none)" : list;
}

// Whether the section's name is the mesh's, in GBK bytes or as UTF-8, with
// its spaces as they are or each written '_' (as modelling programs write a
// name). A space is never the second byte of a GBK character.
bool NamesMesh(const ObjSection& section, const MeshEntry& mesh) {
  std::string gbk(TrimSpaces(ObjMeshName(mesh.name, false)));
  for (int underscores = 0; underscores < 2; ++underscores) {
    if (section.name == gbk || section.name == GbkToUtf8(gbk)) return true;
    std::replace(gbk.begin(), gbk.end(), ' ', '_');
  }
  return false;
}

// Whether the section holds the mesh's own triangles as the export writes
// them, up to a modelling program's rounding.
bool SectionKeepsMesh(File& source, const MeshEntry& mesh, const ObjTables& t, const ObjSection& section,
                      bool correct) {
  const archive::GeometryLayout layout = archive::locateGeometry(source, mesh.geometryOffset);
  archive::GeometryTables g;
  if (!layout.readable || !archive::readGeometry(source, layout, g)) return false;
  if (g.faces.size() != static_cast<std::size_t>(section.endFace - section.firstFace)) return false;
  for (std::size_t i = 0; i < g.faces.size(); ++i) {
    const archive::GeometryFace& face = g.faces[i];
    const ObjFace& read = t.FaceTable[static_cast<std::size_t>(section.firstFace) + i];
    const std::int32_t vertices[3] = {face.vertex1, face.vertex2, face.vertex3};
    const std::int32_t uvs[3] = {face.uv1, face.uv2, face.uv3};
    for (int k = 0; k < 3; ++k) {
      const auto v = static_cast<std::size_t>(vertices[k]), uv = static_cast<std::size_t>(uvs[k]);
      if (v >= g.vertices.size() || uv >= g.uvs.size()) return false;
      archive::Triple p = g.vertices[v];
      if (correct) p = {p.x + mesh.offsetX, p.y + mesh.offsetY, p.z + mesh.offsetZ};
      // The reader keeps stored order (x, z, y) and the stored w = -v.
      const StoredTriple& q = t.VertexTable[static_cast<std::size_t>(read.vertexIndex[k])];
      if (!Near(p.x, q[0], POSITION_TOLERANCE) || !Near(p.y, q[2], POSITION_TOLERANCE) ||
          !Near(p.z, q[1], POSITION_TOLERANCE))
        return false;
      const StoredUv& r = t.UvTable[static_cast<std::size_t>(read.uvIndex[k])];
      if (!Near(g.uvs[uv].u, r[0], POSITION_TOLERANCE) || !Near(-g.uvs[uv].v, r[1], POSITION_TOLERANCE))
        return false;
      // A corner without a normal in the file says nothing about normals.
      if (read.normalIndex[k] >= t.objNormalCount) continue;
      const archive::Triple n = v < g.normals.size() ? g.normals[v] : archive::Triple{};
      const StoredTriple& m = t.NormalTable[static_cast<std::size_t>(read.normalIndex[k])];
      if (!Near(n.x, m[0], NORMAL_TOLERANCE) || !Near(n.y, m[2], NORMAL_TOLERANCE) ||
          !Near(n.z, m[1], NORMAL_TOLERANCE))
        return false;
    }
  }
  return true;
}

MeshRebuild RebuildOf(const MeshEntry& mesh, std::int32_t firstFace, std::int32_t endFace, bool ownUvs,
                      bool correct) {
  MeshRebuild rebuild;
  rebuild.geometryOffset = mesh.geometryOffset;
  rebuild.firstFace = firstFace;
  rebuild.endFace = endFace;
  rebuild.ownUvs = ownUvs;
  rebuild.correct = correct;
  rebuild.subtract = {mesh.offsetX, mesh.offsetZ, mesh.offsetY};  // stored order
  return rebuild;
}

// The mesh each section names; refuses what cannot be matched for certain.
std::vector<std::int32_t> MatchSections(const ObjTables& t, const std::vector<MeshEntry>& meshes) {
  if (t.Sections.empty()) throw EDataError(meshswap_msg::kNoSections);
  // Every face must lie in a section; the sections follow each other in the file.
  std::int32_t covered = 0;
  for (const ObjSection& section : t.Sections) {
    if (section.firstFace > covered) break;
    covered = std::max(covered, section.endFace);
  }
  if (covered < t.objFaceCount())
    throw EDataError(Format(meshswap_msg::kFaceOutsideSections, t.FaceLine[static_cast<std::size_t>(covered)]));

  std::vector<std::int32_t> matched;
  for (const ObjSection& section : t.Sections) {
    std::vector<std::int32_t> named;
    for (std::size_t i = 0; i < meshes.size(); ++i)
      if (NamesMesh(section, meshes[i])) named.push_back(static_cast<std::int32_t>(i));
    const std::string shown = SectionNameText(section.name);
    if (named.empty())
      throw EDataError(Format(meshswap_msg::kSectionNamesNoMesh, section.line, shown, MeshNameList(meshes)));
    if (named.size() > 1) throw EDataError(Format(meshswap_msg::kSectionAmbiguous, section.line, shown, named[0], named[1]));
    for (std::size_t j = 0; j < matched.size(); ++j)
      if (matched[j] == named[0])
        throw EDataError(Format(meshswap_msg::kMeshNamedTwice, t.Sections[j].line, section.line, named[0], shown));
    matched.push_back(named[0]);
  }
  return matched;
}

}  // namespace

MeshSwapReport RunMeshSwap(const std::string& sourcePath, const std::string& objPath, const std::string& outputPath,
                           ObjTables& tables, const MeshSwapRequest& request) {
  MeshSwapReport report;
  std::vector<MeshRebuild> rebuilds;
  const SwapPlan plan = [&](File& source) -> SwapWrite {
    const std::vector<MeshEntry> meshes = ScanArchive(source).meshes;
    report.meshCount = meshes.size();
    if (!request.byName) {
      const std::int32_t n = request.meshNumber;
      CheckMeshNumber(n, meshes.size(), sourcePath);
      const MeshEntry& mesh = meshes[static_cast<std::size_t>(n)];
      rebuilds.push_back(RebuildOf(mesh, 0, tables.objFaceCount(), false, request.correct));
      report.meshes.push_back(SwappedMesh{n, mesh.name, 0, tables.objFaceCount(), tables.objUvCount(), false});
    } else {
      const std::vector<std::int32_t> matched = MatchSections(tables, meshes);
      for (std::size_t j = 0; j < matched.size(); ++j) {
        const ObjSection& section = tables.Sections[j];
        const MeshEntry& mesh = meshes[static_cast<std::size_t>(matched[j])];
        const MeshRebuild rebuild = RebuildOf(mesh, section.firstFace, section.endFace, true, request.correct);
        const std::int32_t faces = section.endFace - section.firstFace;
        const auto uvs = static_cast<std::int32_t>(CollectUvs(tables, rebuild).used.size());
        const std::string shown = SectionNameText(section.name);
        if (faces > OBJ_FACE_LIMIT)
          throw EDataError(Format(meshswap_msg::kSectionTooManyFaces, shown, section.line, faces, OBJ_FACE_LIMIT));
        if (uvs > OBJ_UV_LIMIT)
          throw EDataError(Format(meshswap_msg::kSectionTooManyUvs, shown, section.line, uvs, OBJ_UV_LIMIT));
        const bool unchanged = SectionKeepsMesh(source, mesh, tables, section, request.correct);
        if (!unchanged) rebuilds.push_back(rebuild);
        report.meshes.push_back(SwappedMesh{matched[j], mesh.name, section.line, faces, uvs, unchanged});
      }
      std::sort(report.meshes.begin(), report.meshes.end(),
                [](const SwappedMesh& a, const SwappedMesh& b) { return a.mesh < b.mesh; });
    }
    return [&](File& s, AtomicFileWriter& output) { return RebuildMeshes(s, sourcePath, output, tables, rebuilds); };
  };
  tables.recordSections = request.byName;
  report.geometryChunks = RunSwap(sourcePath, objPath, SwapOutput{outputPath, std::nullopt}, tables, plan);
  return report;
}
