#include "meshswap/mesh_swap.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "archive/geometry_chunk.h"
#include "meshswap/mesh_compare.h"
#include "meshswap/messages.h"
#include "meshswap/obj_tokens.h"
#include "meshswap/rewrite.h"
#include "model/mesh_list.h"
#include "platform/exceptions.h"
#include "platform/text_codec.h"

namespace {

// A name from the OBJ file for a message (GBK): UTF-8 when it reads as such.
std::string SectionNameText(const std::string& name) {
  const std::string gbk = Utf8ToGbk(name);
  return GbkToUtf8(gbk) == name ? gbk : name;
}

// Names, each in quotes, for a refusal.
template <class Names>
std::string NameList(const Names& names) {
  std::string list;
  for (const std::string& name : names) {
    if (!list.empty()) list.append(", ");
    list.push_back('\'');
    list.append(EscapeControlBytes(name, true));
    list.push_back('\'');
  }
  return list;
}

// The archive's mesh names, each in quotes, for a refusal.
std::string MeshNameList(const std::vector<MeshEntry>& meshes) {
  std::vector<std::string> names;
  for (const MeshEntry& mesh : meshes) names.push_back(mesh.name);
  return names.empty() ? "(the archive lists none)" : NameList(names);
}

// The meshes by every name that names them: a mesh's name as the export
// writes it, in GBK bytes or as UTF-8, with its spaces as they are or each
// written '_' (as modelling programs write a name). A space is never the
// second byte of a GBK character. Built once, so that matching a section
// is one look-up however many meshes the archive lists.
class MeshNameIndex {
 public:
  explicit MeshNameIndex(const std::vector<MeshEntry>& meshes) {
    for (std::size_t i = 0; i < meshes.size(); ++i) {
      std::string gbk(TrimBlanks(ObjMeshName(meshes[i].name, false)));
      for (int underscores = 0; underscores < 2; ++underscores) {
        Add(gbk, i);
        Add(GbkToUtf8(gbk), i);
        std::replace(gbk.begin(), gbk.end(), ' ', '_');
      }
    }
  }

  // The meshes `name` names, in the archive's order.
  const std::vector<std::int32_t>& Find(std::string_view name) const {
    static const std::vector<std::int32_t> none;
    const auto found = meshes_.find(std::string(name));
    return found == meshes_.end() ? none : found->second;
  }

 private:
  void Add(const std::string& name, std::size_t mesh) {
    std::vector<std::int32_t>& named = meshes_[name];
    if (named.empty() || named.back() != static_cast<std::int32_t>(mesh))
      named.push_back(static_cast<std::int32_t>(mesh));
  }

  std::unordered_map<std::string, std::vector<std::int32_t>> meshes_;
};

// A name that UTF-8 bytes read as Latin-1 and written as UTF-8 again gave:
// the UTF-8 name it came from, or empty when it does not look so.
std::string UndoubleUtf8(std::string_view name) {
  std::vector<std::uint32_t> points;
  if (!DecodeUtf8(name, points)) return {};
  std::string bytes;
  bool high = false;
  for (std::uint32_t c : points) {
    if (c > 0xFF) return {};
    high = high || c >= 0x80;
    bytes.push_back(static_cast<char>(c));
  }
  std::vector<std::uint32_t> inner;
  return high && DecodeUtf8(bytes, inner) ? bytes : std::string();
}

// The archive's names (GBK) that hold a space and begin with `name` and it:
// Wings 3D and mm3d read a name only up to its first space or tab.
std::vector<std::string> NamesOfFirstWord(std::string_view name, const std::vector<MeshEntry>& meshes) {
  std::vector<std::string> names;
  for (const MeshEntry& mesh : meshes) {
    const std::string gbk(TrimBlanks(ObjMeshName(mesh.name, false)));
    const std::size_t space = gbk.find_first_of(" \t");
    if (space == std::string::npos) continue;
    const std::string word = gbk.substr(0, space);
    if (name == word || name == GbkToUtf8(word)) names.push_back(mesh.name);
  }
  return names;
}

// The refusal of a section whose name matches no mesh, naming what the
// modelling program did where the name shows it.
std::string NoMeshRefusal(const ObjTables& t, const ObjSection& section, const std::vector<MeshEntry>& meshes,
                          const MeshNameIndex& index) {
  const std::string shown = SectionNameText(section.name);
  // OBJECT_MESH or OBJECT_GROUP: a prefix up to an underscore names a mesh.
  for (std::size_t at = section.name.find('_'); at != std::string::npos; at = section.name.find('_', at + 1)) {
    const std::string_view prefix = std::string_view(section.name).substr(0, at);
    if (index.Find(prefix).empty()) continue;
    return Format(t.sectionsAreGroups ? meshswap_msg::kSectionObjectGroups : meshswap_msg::kSectionSplitByGroup,
                  section.line, shown, SectionNameText(std::string(prefix)),
                  SectionNameText(section.name.substr(at + 1)));
  }
  const std::string undone = UndoubleUtf8(section.name);
  if (!undone.empty()) return Format(meshswap_msg::kSectionDoubleEncoded, section.line, shown, Utf8ToGbk(undone));
  const std::vector<std::string> whole = NamesOfFirstWord(section.name, meshes);
  if (!whole.empty()) return Format(meshswap_msg::kSectionFirstWord, section.line, shown, NameList(whole));
  if (t.Sections.size() == 1 && meshes.size() > 1)
    return Format(meshswap_msg::kSectionWholeFile, section.line, shown, meshes.size());
  return Format(meshswap_msg::kSectionNamesNoMesh, section.line, shown, MeshNameList(meshes));
}

// The archive's triangles of a mesh as the export wrote them, and the
// section's as the file has them, for the comparison.
struct ArchiveMesh {
  archive::GeometryTables geometry;
  std::vector<CompareTriangle> triangles;
  bool readable = false;
};

ArchiveMesh ReadArchiveMesh(File& source, const MeshEntry& mesh, bool correct) {
  ArchiveMesh m;
  archive::GeometryTables& g = m.geometry;
  if (!archive::readMeshGeometry(source, mesh.geometryOffset, g)) return m;
  for (const archive::GeometryFace& face : g.faces) {
    if (!archive::cornersInTables(g, face)) return m;
    const std::array<std::size_t, 3> vertices = face.vertices(), uvs = face.uvIndices();
    CompareTriangle t;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t v = vertices[k], uv = uvs[k];
      archive::Triple p = g.vertices[v];
      // As the export shifts it: in single precision.
      if (correct) p = {p.x + mesh.offsetX, p.y + mesh.offsetY, p.z + mesh.offsetZ};
      const archive::Triple n = v < g.normals.size() ? g.normals[v] : archive::Triple{};
      t[k].position = {p.x, p.y, p.z};
      t[k].uv = {g.uvs[uv].u, g.uvs[uv].v};
      t[k].normal = {n.x, n.y, n.z};
      t[k].vertex = static_cast<std::int32_t>(v);
    }
    m.triangles.push_back(t);
  }
  m.readable = true;
  return m;
}

// Modelling programs that name themselves on the file's first line.
constexpr std::string_view WINGS_3D = "Exported from Wings 3D";  // its OBJ exporter's first line, then the version
constexpr std::string_view OPEN3D = "Created by Open3D";

bool WrittenBy(const ObjTables& t, std::string_view program) { return t.firstComment.starts_with(program); }

// Whether the file's normals say something about the archive's. Wings 3D
// keeps none of the normals it reads: it writes normals it computes from
// its own edges (measured with 2.2.9: on every mesh of our three test
// archives, from 0.6 to 180 degrees off those it read, the flat faces of
// an unwelded mesh smoothed, a triangle whose normal faced against its
// corners' turn turned round). Compared, they would rebuild every mesh
// it saved.
bool NormalsSaySomething(const ObjTables& t) { return !WrittenBy(t, WINGS_3D); }

// The reader keeps stored order (x, z, y) and the stored w = -v; a corner
// whose normal the file does not give (or gives as zero), or every corner
// without `withNormals`, has none here.
std::vector<CompareTriangle> SectionTriangles(const ObjTables& t, std::int32_t firstFace, std::int32_t endFace,
                                              bool withNormals) {
  std::vector<CompareTriangle> triangles;
  for (std::int32_t f = firstFace; f < endFace; ++f) {
    const ObjFace& face = t.FaceTable[static_cast<std::size_t>(f)];
    CompareTriangle tri;
    for (std::size_t k = 0; k < 3; ++k) {
      const StoredTriple& q = t.VertexTable[static_cast<std::size_t>(face.vertexIndex[k])];
      const StoredUv& r = t.UvTable[static_cast<std::size_t>(face.uvIndex[k])];
      tri[k].position = {q[0], q[2], q[1]};
      tri[k].uv = {r[0], -static_cast<double>(r[1])};
      if (withNormals && face.normalIndex[k] < t.objNormalCount) {
        const StoredTriple& m = t.NormalTable[static_cast<std::size_t>(face.normalIndex[k])];
        tri[k].normal = {m[0], m[2], m[1]};
      }
    }
    triangles.push_back(tri);
  }
  return triangles;
}

// Whether the file's smoothing groups say nothing: none at all, or only
// "s 1" and "s off", as Blender writes for smooth and flat shading.
bool GroupsSayNothing(const ObjTables& t) {
  return std::all_of(t.GroupTable.begin(), t.GroupTable.end(), [](std::int32_t g) { return g == 0 || g == 1; });
}

// What each face of the rebuild keeps of the archive's mesh where the same
// triangle stands: its positions, its smoothing group when the file's
// groups say nothing, and its normals. A modelling program turns the normals
// round an edited vertex too (Blender's custom normals by several degrees),
// so once the triangles changed, every triangle that stands as before keeps
// the archive's; a mesh whose triangles all stand as before takes the file's
// normals where they differ, as they are what was edited.
std::vector<KeptFace> KeptFaces(const ArchiveMesh& was, const MeshComparison& comparison, bool keepGroups) {
  const MeshChanges& c = comparison.changes;
  const bool trianglesChanged =
      c.movedVertices > 0 || c.addedTriangles > 0 || c.removedTriangles > 0 || c.changedTriangles > 0;
  std::vector<KeptFace> kept(comparison.matches.size());
  const archive::GeometryTables& g = was.geometry;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const TriangleMatch& match = comparison.matches[i];
    if (match.archiveTriangle < 0) continue;
    const archive::GeometryFace& face = g.faces[static_cast<std::size_t>(match.archiveTriangle)];
    const std::array<std::size_t, 3> vertices = face.vertices();
    KeptFace& keep = kept[i];
    if (keepGroups) keep.group = face.smoothingGroup;
    for (std::size_t k = 0; k < 3; ++k)
      KeepArchiveCorner(keep, k, g, vertices[(k + static_cast<std::size_t>(match.rotation)) % 3],
                        match.sameNormal[k] || trianglesChanged);
  }
  return kept;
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
  if (t.Sections.empty())
    throw EDataError(WrittenBy(t, OPEN3D) ? meshswap_msg::kNoSectionsOpen3D : meshswap_msg::kNoSections);
  // Every face must lie in a section; the sections follow each other in the file.
  std::int32_t covered = 0;
  for (const ObjSection& section : t.Sections) {
    if (section.firstFace > covered) break;
    covered = std::max(covered, section.endFace);
  }
  if (covered < t.objFaceCount())
    throw EDataError(Format(meshswap_msg::kFaceOutsideSections, t.FaceLine[static_cast<std::size_t>(covered)]));

  const MeshNameIndex index(meshes);
  std::vector<std::int32_t> matched;
  // The section that named each mesh, by mesh.
  std::unordered_map<std::int32_t, std::size_t> namedBy;
  for (const ObjSection& section : t.Sections) {
    const std::vector<std::int32_t>& named = index.Find(section.name);
    const std::string shown = SectionNameText(section.name);
    if (named.empty()) throw EDataError(NoMeshRefusal(t, section, meshes, index));
    if (named.size() > 1) throw EDataError(Format(meshswap_msg::kSectionAmbiguous, section.line, shown, named[0], named[1]));
    const auto [earlier, first] = namedBy.emplace(named[0], matched.size());
    if (!first)
      throw EDataError(
          Format(meshswap_msg::kMeshNamedTwice, t.Sections[earlier->second].line, section.line, named[0], shown));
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
      // A file of several objects would go into one mesh without a word.
      std::vector<std::string> objects;
      std::unordered_set<std::string> seen;
      for (const ObjSection& section : tables.Sections)
        if (seen.insert(section.name).second) objects.push_back(section.name);
      if (objects.size() > 1) {
        for (std::string& name : objects) name = SectionNameText(name);
        throw EDataError(Format(meshswap_msg::kSeveralObjects, objects.size(), NameList(objects), n));
      }
      const MeshEntry& mesh = meshes[static_cast<std::size_t>(n)];
      rebuilds.push_back(RebuildOf(mesh, 0, tables.objFaceCount(), false, request.correct));
      report.meshes.push_back(SwappedMesh{n, mesh.name, 0, tables.objFaceCount(), tables.objUvCount(), false, {}});
    } else {
      const std::vector<std::int32_t> matched = MatchSections(tables, meshes);
      const bool keepGroups = GroupsSayNothing(tables);
      report.normalsCompared = NormalsSaySomething(tables);
      for (std::size_t j = 0; j < matched.size(); ++j) {
        const ObjSection& section = tables.Sections[j];
        const MeshEntry& mesh = meshes[static_cast<std::size_t>(matched[j])];
        MeshRebuild rebuild = RebuildOf(mesh, section.firstFace, section.endFace, true, request.correct);
        const std::int32_t faces = section.endFace - section.firstFace;
        const auto uvs = static_cast<std::int32_t>(CollectUvs(tables, rebuild).used.size());
        const std::string shown = SectionNameText(section.name);
        if (faces > OBJ_FACE_LIMIT)
          throw EDataError(Format(meshswap_msg::kSectionTooManyFaces, shown, section.line, faces, OBJ_FACE_LIMIT));
        if (uvs > OBJ_UV_LIMIT)
          throw EDataError(Format(meshswap_msg::kSectionTooManyUvs, shown, section.line, uvs, OBJ_UV_LIMIT));
        const ArchiveMesh was = ReadArchiveMesh(source, mesh, request.correct);
        const std::vector<CompareTriangle> is =
            SectionTriangles(tables, section.firstFace, section.endFace, report.normalsCompared);
        MeshComparison comparison;
        if (was.readable) {
          comparison = CompareMeshes(was.triangles, is, TolerancesFor(was.triangles, tables));
        } else {
          comparison.changes.unreadable = true;
          comparison.matches.assign(is.size(), TriangleMatch{});
        }
        const bool unchanged = comparison.changes.Unchanged();
        if (!unchanged) {
          rebuild.kept = KeptFaces(was, comparison, keepGroups);
          rebuilds.push_back(std::move(rebuild));
        }
        report.meshes.push_back(SwappedMesh{matched[j], mesh.name, section.line, faces, uvs, unchanged,
                                            DescribeChanges(comparison.changes)});
      }
      std::sort(report.meshes.begin(), report.meshes.end(),
                [](const SwappedMesh& a, const SwappedMesh& b) { return a.mesh < b.mesh; });
    }
    if (request.dryRun) return nullptr;
    return [&](File& s, AtomicFileWriter& output) { return RebuildMeshes(s, sourcePath, output, tables, rebuilds); };
  };
  // With a mesh number the sections only show a file of several objects;
  // the whole file goes into one mesh, within its limits.
  tables.recordSections = true;
  tables.oneMeshLimits = !request.byName;
  report.geometryChunks = RunSwap(sourcePath, objPath, SwapOutput{outputPath, std::nullopt}, tables, plan);
  return report;
}
