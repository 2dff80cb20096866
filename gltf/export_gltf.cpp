/*
 * Turns the meshes of an open archive into a glTF document and writes that document to disk.
 * ExportGltfToFile checks the output paths first, then has ArchiveDocument read the meshes one
 * after another, hands the result to EncodeGltf and commits the bytes through atomic writers.
 * ArchiveDocument makes a node per mesh entry and leaves the faces to MeshPrimitive, which folds
 * equal face corners into shared vertices. Bad data is reported by throwing EDataError, before an
 * output file has been opened.
 */
#include "gltf/export_gltf.h"

#include <cmath>
#include <unordered_map>

#include "archive/geometry_chunk.h"
#include "gltf/messages.h"
#include "meshpull/messages.h"
#include "platform/exceptions.h"
#include "platform/text_codec.h"

namespace gltf {

namespace {

constexpr const char* GENERATOR = "ZEPH mesh tools";

bool Finite(float x) { return std::isfinite(x); }

// The unit normal of n, or of the face (a, b, c) when n has no direction,
// or +Y when the face has none either.
Vec3 UnitNormal(const archive::Triple& n, const archive::Triple& a, const archive::Triple& b,
                const archive::Triple& c) {
  // Doubles hold the squares of any finite float: 1e30 squared is 1e60, which would overflow a
  // float.
  double x = n.x, y = n.y, z = n.z;
  double length = std::sqrt(x * x + y * y + z * z);
  // Written as a negation so that a NaN length also falls through to the face normal.
  if (!(length > 0) || !std::isfinite(length)) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // Cross product of the edges a-b and a-c: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), so the
    // winding of the face decides the side.
    x = uy * vz - uz * vy;
    y = uz * vx - ux * vz;
    z = ux * vy - uy * vx;
    length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0) || !std::isfinite(length)) return {0, 1, 0};
  }
  return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

Primitive MeshPrimitive(const archive::GeometryTables& g, std::size_t meshNumber, const MeshEntry& mesh) {
  bool hasNormals = false;
  for (const archive::Triple& n : g.normals) hasNormals = hasNormals || n.x != 0 || n.y != 0 || n.z != 0;
  Primitive p;
  std::unordered_map<std::uint64_t, std::uint32_t> vertexOf;
  for (std::size_t f = 0; f < g.faces.size(); ++f) {
    const archive::GeometryFace& face = g.faces[f];
    // Must come before the lookups below, which index the vertex and uv tables without a check of
    // their own.
    if (!archive::cornersInTables(g, face)) throw EDataError(Format(gltf_msg::kFaceIndex, meshNumber, mesh.name, f));
    const std::array<std::size_t, 3> vertices = face.vertices(), uvs = face.uvIndices();
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t v = vertices[k], t = uvs[k];
      // The three parts share no bits as long as v and t are below 65536: v 2, t 3 and group 1
      // give 2 + 196608 + 4294967296.
      const std::uint64_t key = static_cast<std::uint64_t>(v) | static_cast<std::uint64_t>(t) << 16 |
                                static_cast<std::uint64_t>(face.smoothingGroup) << 32;
      // The number offered is the next free one and is kept if the key is new; otherwise at holds
      // the earlier number. Two triangles sharing an edge with equal corners give 4 vertices and 6
      // indices.
      const auto [at, added] = vertexOf.emplace(key, static_cast<std::uint32_t>(p.positions.size()));
      p.indices.push_back(at->second);
      if (!added) continue;
      const archive::Triple& q = g.vertices[v];
      const archive::TexCoord& uv = g.uvs[t];
      if (!Finite(q.x) || !Finite(q.y) || !Finite(q.z) || !Finite(uv.u) || !Finite(uv.v))
        throw EDataError(Format(gltf_msg::kNotFinite, meshNumber, mesh.name));
      p.positions.push_back({q.x, q.y, q.z});
      // uv.v is the OBJ export's v, -w.
      p.uvs.push_back({uv.u, 1.0f - uv.v});
      // A uv.v of 0.25 gives 0.75 in the pair above and -0.25 here.
      p.archiveW.push_back(-uv.v);
      p.smoothingGroups.push_back(static_cast<float>(face.smoothingGroup));
      if (hasNormals) {
        const archive::Triple zero{};
        // The normal table may be shorter than the vertex table; a missing entry counts as zero
        // and takes the normal of the face that first uses this vertex.
        const archive::Triple& n = v < g.normals.size() ? g.normals[v] : zero;
        p.normals.push_back(UnitNormal(n, g.vertices[vertices[0]], g.vertices[vertices[1]], g.vertices[vertices[2]]));
      }
    }
  }
  return p;
}

}  // namespace

Document ArchiveDocument(File& archiveFile, std::span<const MeshEntry> meshes, const ExportEvents& events,
                         ExportSummary* summary) {
  Document doc;
  doc.generator = GENERATOR;
  archive::GeometryTables g;
  for (std::size_t i = 0; i < meshes.size(); ++i) {
    const MeshEntry& mesh = meshes[i];
    if (!archive::readMeshGeometry(archiveFile, mesh.geometryOffset, g))
      throw EDataError(Format(model_msg::kMeshUnreadable, mesh.name));
    if (!Finite(mesh.offsetX) || !Finite(mesh.offsetY) || !Finite(mesh.offsetZ))
      throw EDataError(Format(gltf_msg::kNotFinite, i, mesh.name));
    Node node;
    node.name = GbkToUtf8(mesh.name);
    node.translation = {mesh.offsetX, mesh.offsetY, mesh.offsetZ};
    node.archiveMesh = static_cast<std::int32_t>(i);
    node.hasArchiveName = true;
    node.archiveName = mesh.name;
    // Nodes and meshes are numbered apart: if the second of three entries has no faces, node 2
    // refers to mesh 1.
    if (!g.faces.empty()) {
      Mesh m;
      m.name = node.name;
      m.primitives.push_back(MeshPrimitive(g, i, mesh));
      // The counts are added to what the summary already holds, so the caller starts it at zero.
      if (summary != nullptr) {
        summary->vertices += static_cast<std::int64_t>(m.primitives[0].positions.size());
        summary->uvs += static_cast<std::int64_t>(m.primitives[0].uvs.size());
        summary->faces += static_cast<std::int64_t>(g.faces.size());
      }
      node.mesh = static_cast<std::int32_t>(doc.meshes.size());
      doc.meshes.push_back(std::move(m));
    }
    doc.sceneNodes.push_back(static_cast<std::int32_t>(doc.nodes.size()));
    doc.nodes.push_back(std::move(node));
    if (summary != nullptr) summary->meshes += 1;
    if (events.meshDone) events.meshDone(i + 1, meshes.size());
  }
  return doc;
}

std::string BinPathBeside(const std::string& outputPath) {
  std::string base = outputPath;
  // "Part.GLTF" becomes "Part.bin", while "part.glb" keeps its ending and becomes "part.glb.bin".
  if (base.size() >= 5) {
    std::string tail = base.substr(base.size() - 5);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (tail == ".gltf") base.resize(base.size() - 5);
  }
  return base + ".bin";
}

ExportSummary ExportGltfToFile(const std::string& archivePath, std::span<const MeshEntry> meshes,
                               const std::string& outputPath, Container container, const ExportEvents& events) {
  const std::string binPath = BinPathBeside(outputPath);
  for (const std::string& path : {outputPath, binPath})
    if ((container == Container::Text || path == outputPath) && OutputReplaces(path, archivePath))
      throw EDataError(Format(meshpull_msg::kOutputIsArchive, NativeToGbk(path)));
  // Comes after the path check, so an output that is the archive is refused even with an empty
  // list.
  if (meshes.empty()) return ExportSummary{};
  File source = archive::openArchive(archivePath, File::Mode::Read);
  ExportSummary summary;
  const Document doc = ArchiveDocument(source, meshes, events, &summary);
  source.Close();
  const EncodedGltf encoded = EncodeGltf(doc, container, UriFromFileName(std::string(NativeFileName(binPath))));
  // With the .bin committed first, a failure here leaves the file at outputPath as it was.
  if (container == Container::Text && !encoded.bin.empty()) {
    AtomicFileWriter bin(binPath);
    bin.Write(encoded.bin.data(), encoded.bin.size());
    bin.Commit();
  }
  AtomicFileWriter output(outputPath);
  output.Write(encoded.file.data(), encoded.file.size());
  output.Commit();
  summary.writtenDirectly = output.Direct();
  // For a .glb encoded.bin is empty, its bytes being part of encoded.file, so nothing is counted
  // twice.
  summary.bytes = static_cast<std::int64_t>(encoded.file.size() + encoded.bin.size());
  return summary;
}

}  // namespace gltf
