/*
 * Puts the meshes of a glTF file back into an archive, keeping the archive's own data for each
 * triangle that comes back bit for bit as it was exported. RunGltfSwap hands RunSwap two
 * callbacks: one reads the file into a shared Document, the other matches nodes to meshes, fills
 * the shared tables and returns the function that writes, or none for a dry run. The second
 * depends on the Document, so the reading has to come first. Geometry is rebuilt before placements
 * are written, because a chunk of a new length shifts what follows it. The report is filled along
 * the way and turned into text by GltfSwapLines; GltfModelTables separately flattens a document
 * into plain tables.
 */
#include "gltf/swap_gltf.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "archive/byte_order.h"
#include "archive/geometry_chunk.h"
#include "gltf/export_gltf.h"
#include "gltf/gltf_file.h"
#include "gltf/messages.h"
#include "meshswap/messages.h"
#include "meshswap/rewrite.h"
#include "model/mesh_list.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/text_codec.h"

namespace gltf {

using archive::bitsFromFloat;

namespace {

// A triangle as the export writes it, bit for bit: per corner the position
// (tool axes) and TEXCOORD_0, from the corner that sorts first, so that a
// triangle is the same key in any order of the list and from any corner.
using Corner = std::array<std::uint32_t, 5>;
using TriangleKey = std::array<std::uint32_t, 15>;

// The key alone cannot say which corner it began with, so the turn is kept beside it; AppendNode
// needs it to pair the corners of two equal triangles.
struct KeyedTriangle {
  TriangleKey key{};
  std::int32_t first = 0;  // the corner the key starts with
};

// Turns the corners without reversing them, so a triangle with the opposite winding does not pass
// for the same one. For corners B, C, A with A the smallest, first is 2 and the key is A, B, C.
KeyedTriangle KeyOf(const std::array<Corner, 3>& c) {
  KeyedTriangle t;
  for (std::int32_t r = 1; r < 3; ++r)
    if (c[static_cast<std::size_t>(r)] < c[static_cast<std::size_t>(t.first)]) t.first = r;
  for (std::size_t k = 0; k < 3; ++k) {
    const Corner& corner = c[(k + static_cast<std::size_t>(t.first)) % 3];
    std::copy(corner.begin(), corner.end(), t.key.begin() + static_cast<std::ptrdiff_t>(5 * k));
  }
  return t;
}

// Bits are compared instead of values, so 0.0 and -0.0 are different corners, and sorting has a
// strict order even for NaN.
Corner CornerOf(const Vec3& p, const Vec2& uv) {
  return {bitsFromFloat(p[0]), bitsFromFloat(p[1]), bitsFromFloat(p[2]), bitsFromFloat(uv[0]), bitsFromFloat(uv[1])};
}

// TEXCOORD_0 of a stored (u, w), as the export writes it.
Vec2 ExportedUv(const archive::TexCoord& t) { return {t.u, 1.0f - t.v}; }

// u fills the high 32 bits and the second coordinate the low 32, so two pairs have the same key
// only when both floats agree bit for bit.
std::uint64_t UvKey(const Vec2& uv) {
  return static_cast<std::uint64_t>(bitsFromFloat(uv[0])) << 32 | bitsFromFloat(uv[1]);
}

// triangles[i] is made from geometry.faces[i]; AppendNode relies on this to get from a matched key
// back to the stored face.
struct ArchiveMesh {
  archive::GeometryTables geometry;
  std::vector<KeyedTriangle> triangles;  // face order
  // Stays false when the geometry cannot be read or a face points outside its tables. The
  // triangles before such a face are still in the list, so a filled list does not mean a complete
  // one.
  bool readable = false;
};

ArchiveMesh ReadArchiveMesh(File& source, const MeshEntry& mesh) {
  ArchiveMesh m;
  archive::GeometryTables& g = m.geometry;
  if (!archive::readMeshGeometry(source, mesh.geometryOffset, g)) return m;
  for (const archive::GeometryFace& face : g.faces) {
    // Has to come before the lookups below, which index the vertex and UV tables without a check
    // of their own.
    if (!archive::cornersInTables(g, face)) return m;
    const std::array<std::size_t, 3> vertices = face.vertices(), uvs = face.uvIndices();
    std::array<Corner, 3> corners;
    for (std::size_t k = 0; k < 3; ++k) {
      const archive::Triple& p = g.vertices[vertices[k]];
      corners[k] = CornerOf({p.x, p.y, p.z}, ExportedUv(g.uvs[uvs[k]]));
    }
    m.triangles.push_back(KeyOf(corners));
  }
  m.readable = true;
  return m;
}

// A node with a mesh, reached from the scene, with its translation summed
// with its parents'.
struct MeshNode {
  std::int32_t node = 0;
  Vec3 translation{};
  bool transformed = false;  // rotated, scaled or given a matrix that does more than move
};

// Gives the node's own translation, from its matrix if it has one, and returns whether the node
// does nothing else. The translation is of use only when the result is true.
bool OnlyMoves(const Node& n, Vec3& translation) {
  translation = n.translation;
  if (n.hasMatrix) {
    const std::array<float, 16>& m = n.matrix;
    // The matrix is column-major, so element 4 * c + r is column c, row r. The condition leaves
    // out 12, 13 and 14, the translation, and compares the other thirteen with the identity, 15
    // included.
    for (std::size_t c = 0; c < 4; ++c)
      for (std::size_t r = 0; r < 4; ++r)
        if (c < 3 || r == 3)
          if (m[4 * c + r] != (c == r ? 1.0f : 0.0f)) return false;
    translation = {m[12], m[13], m[14]};
  }
  const auto& q = n.rotation;
  // The quaternions (0, 0, 0, 1) and (0, 0, 0, -1) are the same rotation, none, hence the absolute
  // value.
  return q[0] == 0 && q[1] == 0 && q[2] == 0 && std::fabs(q[3]) == 1 && n.scale == Vec3{1, 1, 1};
}

// Walks the scene depth first with a stack of its own, so deep nesting does not use up the call
// stack. Each entry carries what its parents add up to: a parent at (1, 0, 0) with a child at (0,
// 2, 0) puts the child at (1, 2, 0). Node numbers are used as indices directly and must lie within
// doc.nodes.
std::vector<MeshNode> MeshNodes(const Document& doc) {
  std::vector<MeshNode> found;
  std::vector<MeshNode> stack;
  // Pushed in reverse, so that the first root is popped first and the nodes come out in the
  // scene's order; the children below are pushed the same way.
  for (auto it = doc.sceneNodes.rbegin(); it != doc.sceneNodes.rend(); ++it) stack.push_back(MeshNode{*it, {}, false});
  std::vector<bool> seen(doc.nodes.size());
  while (!stack.empty()) {
    MeshNode at = stack.back();
    stack.pop_back();
    if (seen[static_cast<std::size_t>(at.node)]) continue;  // a scene that lists a node twice
    // Marking nodes also ends the walk if children should lead back to a parent.
    seen[static_cast<std::size_t>(at.node)] = true;
    const Node& n = doc.nodes[static_cast<std::size_t>(at.node)];
    Vec3 own{};
    // OnlyMoves must be the left operand: it fills own, and with the operands exchanged it would
    // be skipped below a transformed parent.
    at.transformed = !OnlyMoves(n, own) || at.transformed;
    for (std::size_t k = 0; k < 3; ++k) at.translation[k] += own[k];
    if (n.mesh >= 0) found.push_back(at);
    for (auto c = n.children.rbegin(); c != n.children.rend(); ++c)
      stack.push_back(MeshNode{*c, at.translation, at.transformed});
  }
  return found;
}

// For names from the glTF file, which are UTF-8. The archive's names are GBK already and go
// straight to EscapeControlBytes.
std::string Shown(const std::string& utf8) { return EscapeControlBytes(Utf8ToGbk(utf8), true); }

std::string MeshNameList(const std::vector<MeshEntry>& meshes) {
  if (meshes.empty()) return "(the archive lists none)";
  std::string list;
  for (const MeshEntry& mesh : meshes) {
    if (!list.empty()) list.append(", ");
    list.append("'").append(EscapeControlBytes(mesh.name, true)).append("'");
  }
  return list;
}

// The name without a ".NNN" suffix, or empty when it has none.
std::string WithoutCopySuffix(const std::string& name) {
  // At least five bytes are needed for the suffix and one character before it. "Box.001" gives
  // "Box"; ".001" and "Box.1" give an empty string.
  const std::size_t n = name.size();
  if (n < 5 || name[n - 4] != '.') return {};
  for (std::size_t i = n - 3; i < n; ++i)
    if (name[i] < '0' || name[i] > '9') return {};
  return name.substr(0, n - 4);
}

// Returns every mesh with exactly this name, in ascending order, because names in an archive can
// repeat. Both sides must be UTF-8.
std::vector<std::int32_t> MeshesNamed(const std::string& name, const std::vector<std::string>& meshNames) {
  std::vector<std::int32_t> named;
  for (std::size_t i = 0; i < meshNames.size(); ++i)
    if (meshNames[i] == name) named.push_back(static_cast<std::int32_t>(i));
  return named;
}

// The mesh each node names, by the rules in the header.
std::vector<std::int32_t> MatchNodes(const Document& doc, const std::vector<MeshNode>& nodes,
                                     const std::vector<MeshEntry>& meshes) {
  std::vector<std::string> meshNames;
  // Converted once here, since node names are UTF-8 and are compared byte for byte.
  for (const MeshEntry& mesh : meshes) meshNames.push_back(GbkToUtf8(mesh.name));
  std::vector<std::int32_t> matched;
  for (const MeshNode& mn : nodes) {
    const Node& node = doc.nodes[static_cast<std::size_t>(mn.node)];
    std::vector<std::int32_t> named = MeshesNamed(node.name, meshNames);
    // The suffix is dropped only when the full name finds nothing, so a mesh that is really called
    // "Box.001" wins over "Box".
    if (named.empty()) {
      const std::string stem = WithoutCopySuffix(node.name);
      if (!stem.empty()) named = MeshesNamed(stem, meshNames);
    }
    if (named.size() > 1) {
      // Among meshes of one name the number in the node's extras decides, but only if it is one of
      // them and the name bytes stored with it, if present, are still that mesh's. The default of
      // -1 matches no mesh.
      const auto byExtras = std::find(named.begin(), named.end(), node.archiveMesh);
      if (byExtras != named.end() &&
          (!node.hasArchiveName || node.archiveName == meshes[static_cast<std::size_t>(*byExtras)].name))
        named = {*byExtras};
    }
    if (named.empty()) throw EDataError(Format(gltf_msg::kNodeNamesNoMesh, Shown(node.name), MeshNameList(meshes)));
    if (named.size() > 1) throw EDataError(Format(gltf_msg::kNodeAmbiguous, Shown(node.name), named[0], named[1]));
    for (std::size_t j = 0; j < matched.size(); ++j)
      if (matched[j] == named[0])
        throw EDataError(Format(gltf_msg::kMeshNamedTwice,
                                Shown(doc.nodes[static_cast<std::size_t>(nodes[j].node)].name), Shown(node.name),
                                named[0], EscapeControlBytes(meshes[static_cast<std::size_t>(named[0])].name, true)));
    // matched runs parallel to nodes; the duplicate check above and RunGltfSwap both use one index
    // for the two lists.
    matched.push_back(named[0]);
  }
  return matched;
}

const char* ModeName(std::int32_t mode) {
  switch (mode) {
    case 0: return "points";
    case 1: return "lines";
    case 2: return "a line loop";
    case 3: return "a line strip";
    case 5: return "a triangle strip";
    case 6: return "a triangle fan";
    default: return "triangles";
  }
}

bool Finite(const Vec3& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// A unit normal of the triangle, or zero for one without area.
StoredTriple FaceNormal(const StoredTriple& a, const StoredTriple& b, const StoredTriple& c) {
  // The cross product of b - a and c - a, in double to lose less in the products. For (0,0,0),
  // (1,0,0), (0,1,0) it gives (0,0,1).
  const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
  const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
  const double x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
  const double length = std::sqrt(x * x + y * y + z * z);
  // Written as a negation so that a NaN length takes this way out too, before the division.
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
}

// Appends the node's triangles to the tables (stored order), keeping on each
// triangle that stands as the export wrote it what the archive has; returns
// the rebuild, or nothing when every triangle stands so (and the counts
// agree): the mesh is copied.
struct NodeRebuild {
  // Empty means that the mesh is copied. The rows already added to the tables then stay there, but
  // no rebuild refers to them.
  std::optional<MeshRebuild> rebuild;
  std::int32_t faces = 0, uvs = 0, keptFaces = 0;
};

// Works in two passes: the first checks all primitives, the second appends. The tables are shared
// by all nodes of a swap, so whatever is stored as an index has to be offset by the sizes found on
// entry.
NodeRebuild AppendNode(const Document& doc, const Node& node, const MeshEntry& mesh, const ArchiveMesh& was,
                       ObjTables& t) {
  const Mesh& gm = doc.meshes[static_cast<std::size_t>(node.mesh)];
  const std::string shown = Shown(node.name);
  std::int64_t faceCount = 0;
  bool hasGroups = true;
  for (std::size_t p = 0; p < gm.primitives.size(); ++p) {
    const Primitive& prim = gm.primitives[p];
    if (prim.mode != MODE_TRIANGLES) throw EDataError(Format(gltf_msg::kNotTriangles, shown, p, ModeName(prim.mode)));
    // Summed in 64 bits and held against the limit below, before any face number is narrowed to 32
    // bits.
    faceCount += static_cast<std::int64_t>(prim.indices.size() / 3);
    // One primitive without the attribute switches the file's groups off for the whole node.
    hasGroups = hasGroups && !prim.smoothingGroups.empty();
    for (const Vec3& v : prim.positions)
      if (!Finite(v)) throw EDataError(Format(gltf_msg::kNodeNotFinite, shown));
    for (const Vec2& uv : prim.uvs)
      if (!std::isfinite(uv[0]) || !std::isfinite(uv[1])) throw EDataError(Format(gltf_msg::kNodeNotFinite, shown));
  }
  if (faceCount > OBJ_FACE_LIMIT)
    throw EDataError(Format(gltf_msg::kNodeTooManyFaces, shown, faceCount, OBJ_FACE_LIMIT));

  // The archive's triangles by key, and its w by the TEXCOORD_0 it exports as.
  std::vector<std::int32_t> order(was.triangles.size());
  // Sorts face numbers rather than the triangles, so that equal keys lie together for the binary
  // search while triangles keeps its face order.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::int32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
    return was.triangles[static_cast<std::size_t>(a)].key < was.triangles[static_cast<std::size_t>(b)].key;
  });
  // Indexed by the place in order, not by face number.
  std::vector<bool> used(order.size());
  std::unordered_map<std::uint64_t, float> archiveW;
  // The export writes 1 - v, which rounds: a v of 1e-9 becomes 1.0, and subtracting 1 again would
  // give 0. The map brings back the stored value, as w = -v. Where several stored values export
  // alike, emplace keeps the first.
  for (const archive::TexCoord& uv : was.geometry.uvs) archiveW.emplace(UvKey(ExportedUv(uv)), -uv.v);

  NodeRebuild out;
  const auto firstFace = static_cast<std::int32_t>(t.FaceTable.size());
  std::vector<KeptFace> kept;
  std::unordered_map<std::uint64_t, std::int32_t> uvIndexOf;  // (u, w) bits -> UvTable index
  for (const Primitive& prim : gm.primitives) {
    // Indices in a primitive count from its own first vertex; base turns them into indices of the
    // shared table.
    const auto base = static_cast<std::int32_t>(t.VertexTable.size());
    for (std::size_t v = 0; v < prim.positions.size(); ++v) {
      const Vec3& p = prim.positions[v];
      // The second and third coordinates change places between glTF and the stored order; normals
      // below are treated the same way.
      t.VertexTable.push_back({p[0], p[2], p[1]});
    }
    std::vector<std::int32_t> uvOf(prim.positions.size(), 0);
    for (std::size_t v = 0; v < prim.positions.size(); ++v) {
      // Without texture coordinates (0, 1) stands in, for which the plain formula gives w = 0. The
      // same pair must be used for the corner keys below.
      const Vec2 uv = prim.uvs.empty() ? Vec2{0, 1} : prim.uvs[v];
      float w = uv[1] - 1.0f;
      // The w carried in the file counts only while it still yields the vertex's coordinate. With
      // w = -0.25 and 0.75 it does; once the coordinate is edited to 0.5 the old w is ignored, and
      // the archive's value or the plain difference is used.
      if (!prim.archiveW.empty() && bitsFromFloat(1.0f + prim.archiveW[v]) == bitsFromFloat(uv[1])) {
        w = prim.archiveW[v];
      } else if (const auto at = archiveW.find(UvKey(uv)); at != archiveW.end()) {
        w = at->second;
      }
      const std::uint64_t key = static_cast<std::uint64_t>(bitsFromFloat(uv[0])) << 32 | bitsFromFloat(w);
      // The new index is the table's size before the push. If the pair is known, emplace changes
      // nothing and returns the index it already has. The map lives as long as the node, so its
      // primitives share pairs.
      const auto [at, added] = uvIndexOf.emplace(key, static_cast<std::int32_t>(t.UvTable.size()));
      if (added) t.UvTable.push_back({uv[0], w});
      uvOf[v] = at->second;
    }
    const auto normalBase = static_cast<std::int32_t>(t.NormalTable.size());
    for (const Vec3& n : prim.normals) t.NormalTable.push_back({n[0], n[2], n[1]});
    for (std::size_t i = 0; i + 2 < prim.indices.size(); i += 3) {
      ObjFace face;
      std::array<Corner, 3> corners;
      for (std::size_t k = 0; k < 3; ++k) {
        const std::uint32_t v = prim.indices[i + k];
        face.vertexIndex[k] = base + static_cast<std::int32_t>(v);
        face.uvIndex[k] = uvOf[v];
        // Without normals in the primitive this points at no row of its own; the block below then
        // replaces all three indices.
        face.normalIndex[k] = normalBase + static_cast<std::int32_t>(v);
        // Built from the file's values, not from the tables, because the archive's keys are in the
        // exported form too.
        corners[k] = CornerOf(prim.positions[v], prim.uvs.empty() ? Vec2{0, 1} : prim.uvs[v]);
      }
      if (prim.normals.empty()) {
        const auto n = static_cast<std::int32_t>(t.NormalTable.size());
        t.NormalTable.push_back(FaceNormal(t.VertexTable[static_cast<std::size_t>(face.vertexIndex[0])],
                                           t.VertexTable[static_cast<std::size_t>(face.vertexIndex[1])],
                                           t.VertexTable[static_cast<std::size_t>(face.vertexIndex[2])]));
        face.normalIndex = {n, n, n};
      }
      std::int32_t group = 0;
      if (hasGroups) {
        // The triangle's first corner decides for all three. Fractions are cut off, so 3.9 gives
        // 3; a NaN or a value outside 0 to 255 gives 0.
        const float g = prim.smoothingGroups[prim.indices[i]];
        group = g >= 0 && g <= 255 ? static_cast<std::int32_t>(g) : 0;
      }
      t.FaceTable.push_back(face);
      t.GroupTable.push_back(group);
      t.FaceLine.push_back(0);

      // The same triangle in the archive, not yet taken by another.
      KeptFace keep;
      const KeyedTriangle is = KeyOf(corners);
      // Finds the first archive triangle with this key; the loop after it passes over those
      // already taken. Two identical triangles in the file thus need two in the archive, and a
      // third finds none.
      auto at = std::lower_bound(order.begin(), order.end(), is.key, [&](std::int32_t a, const TriangleKey& key) {
        return was.triangles[static_cast<std::size_t>(a)].key < key;
      });
      while (at != order.end() && was.triangles[static_cast<std::size_t>(*at)].key == is.key &&
             used[static_cast<std::size_t>(at - order.begin())])
        ++at;
      if (at != order.end() && was.triangles[static_cast<std::size_t>(*at)].key == is.key) {
        used[static_cast<std::size_t>(at - order.begin())] = true;
        ++out.keptFaces;
        const archive::GeometryTables& g = was.geometry;
        const archive::GeometryFace& f = g.faces[static_cast<std::size_t>(*at)];
        const std::array<std::size_t, 3> vertices = f.vertices();
        // Corner k here is corner k + shift of the stored face, modulo 3. If the stored key starts
        // at corner 0 and this one at corner 2, shift is -2, and corner 2 here is stored corner 0.
        // The 3 added below keeps the remainder from going negative.
        const std::int32_t shift = was.triangles[static_cast<std::size_t>(*at)].first - is.first;
        // The stored group is taken over only if the file brings none.
        if (!hasGroups) keep.group = f.smoothingGroup;
        for (std::size_t k = 0; k < 3; ++k)
          KeepArchiveCorner(keep, k, g,
                            vertices[static_cast<std::size_t>((static_cast<std::int32_t>(k) + shift + 3) % 3)], true);
      }
      // Pushed for unmatched triangles as well, so that kept[i] belongs to face firstFace + i.
      kept.push_back(keep);
    }
  }
  out.faces = static_cast<std::int32_t>(t.FaceTable.size()) - firstFace;
  MeshRebuild rebuild;
  rebuild.geometryOffset = mesh.geometryOffset;
  rebuild.firstFace = firstFace;
  rebuild.endFace = static_cast<std::int32_t>(t.FaceTable.size());
  rebuild.ownUvs = true;
  rebuild.kept = std::move(kept);
  out.uvs = static_cast<std::int32_t>(CollectUvs(t, rebuild).used.size());
  if (out.uvs > OBJ_UV_LIMIT) throw EDataError(Format(gltf_msg::kNodeTooManyUvs, shown, out.uvs, OBJ_UV_LIMIT));
  // The last comparison catches deleted triangles: with 9 left of 10, all 9 are kept, yet the mesh
  // has changed. readable is needed because the archive's list may have been cut short.
  const bool unchanged =
      was.readable && out.keptFaces == out.faces && out.faces == static_cast<std::int32_t>(was.triangles.size());
  if (!unchanged) out.rebuild = std::move(rebuild);
  return out;
}

// The first triple b of the length-66 placement for which the scan's sum
// b + later is `target` in single precision: the plain difference, or a
// neighbour of it; else the nearest found (exact false).
float BaseFor(float target, float later, bool& exact) {
  // For target 10 and later 3 this is 7, and 7 + 3 is 10 again, so the first step returns. With
  // values of very different size the sum can round away from the target.
  const float start = target - later;
  float best = start;
  double bestError = std::fabs(static_cast<double>(start + later) - target);
  for (const float towards : {INFINITY, -INFINITY}) {
    float b = start;
    // Step 0 tries the plain difference itself, so seven neighbours follow on each side.
    for (int step = 0; step < 8; ++step, b = std::nextafter(b, towards)) {
      const float sum = b + later;
      if (bitsFromFloat(sum) == bitsFromFloat(target)) return b;
      const double error = std::fabs(static_cast<double>(sum) - target);
      if (error < bestError) {
        best = b;
        bestError = error;
      }
    }
  }
  exact = false;
  return best;
}

bool SameBits(float a, float b) { return bitsFromFloat(a) == bitsFromFloat(b); }

struct PlacementMove {
  // Stays as read, since the rebuilt chunks are compared with it; only outputPosition is shifted.
  std::int64_t sourcePosition = 0;  // where the triples are in the source
  std::int64_t outputPosition = 0;  // where writePlacement writes them in the output
  archive::Triple first, second;
};

}  // namespace

bool IsGltfPath(const std::string& path) {
  // Five bytes hold the longer ending. Shorter paths are taken whole, and only ASCII letters are
  // lowered, whatever the locale.
  std::string tail = path.substr(path.size() >= 5 ? path.size() - 5 : 0);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return tail == ".gltf" || tail.ends_with(".glb");
}

GltfSwapReport RunGltfSwap(const std::string& sourcePath, const std::string& modelPath, const std::string& outputPath,
                           const GltfSwapRequest& request) {
  // All three comparisons come before the files are opened for the swap, so a refused output path
  // leaves everything as it was.
  if (OutputReplaces(outputPath, sourcePath))
    throw EDataError(Format(meshswap_msg::kOutputIsSource, NativeToGbk(outputPath)));
  if (OutputReplaces(outputPath, modelPath))
    throw EDataError(Format(gltf_msg::kOutputIsModel, NativeToGbk(outputPath)));
  if (OutputReplaces(outputPath, BinPathBeside(modelPath)))
    throw EDataError(Format(gltf_msg::kOutputIsBin, NativeToGbk(outputPath)));

  GltfSwapReport report;
  // The callbacks below capture these by reference, and the writing one is called after the plan
  // has returned, so they have to live in this function.
  Document doc;
  ObjTables tables;
  std::vector<MeshRebuild> rebuilds;
  std::vector<PlacementMove> moves;
  const ModelRead read = [&](const std::string& path, ObjTables&) { doc = ReadGltfFile(path); };
  const SwapPlan plan = [&](File& source) -> SwapWrite {
    const std::vector<MeshEntry> meshes = ScanArchive(source).meshes;
    report.meshCount = meshes.size();
    const std::vector<MeshNode> nodes = MeshNodes(doc);
    std::vector<std::int32_t> matched;
    if (request.byName) {
      matched = MatchNodes(doc, nodes, meshes);
    } else {
      CheckMeshNumber(request.meshNumber, meshes.size(), sourcePath);
      if (nodes.empty()) throw EDataError(gltf_msg::kNoMeshNodes);
      if (nodes.size() > 1) {
        std::string names;
        for (const MeshNode& n : nodes)
          names += (names.empty() ? "'" : ", '") + Shown(doc.nodes[static_cast<std::size_t>(n.node)].name) + "'";
        throw EDataError(Format(gltf_msg::kSeveralMeshNodes, nodes.size(), names, request.meshNumber));
      }
      // With a mesh number given, the single node goes into that mesh whatever its name is.
      matched = {request.meshNumber};
    }
    // A pass of its own, so that a node that cannot be placed is refused before any geometry is
    // read or added to the tables.
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      const Node& node = doc.nodes[static_cast<std::size_t>(nodes[j].node)];
      if (nodes[j].transformed) throw EDataError(Format(gltf_msg::kTransformed, Shown(node.name)));
      if (!Finite(nodes[j].translation)) throw EDataError(Format(gltf_msg::kNodeNotFinite, Shown(node.name)));
    }
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      const Node& node = doc.nodes[static_cast<std::size_t>(nodes[j].node)];
      const MeshEntry& mesh = meshes[static_cast<std::size_t>(matched[j])];
      const ArchiveMesh was = ReadArchiveMesh(source, mesh);
      NodeRebuild rebuilt = AppendNode(doc, node, mesh, was, tables);
      // Filled by position. The last value, moveExact, must start as true because BaseFor only
      // clears it, and the rebuild is tested here before it is moved away below.
      GltfSwappedMesh swapped{matched[j],       mesh.name,         node.name, rebuilt.faces, rebuilt.uvs,
                              !rebuilt.rebuild, rebuilt.keptFaces, false,     true};
      if (rebuilt.rebuild) rebuilds.push_back(std::move(*rebuilt.rebuild));
      const Vec3& to = nodes[j].translation;
      if (request.placements &&
          !(SameBits(to[0], mesh.offsetX) && SameBits(to[1], mesh.offsetY) && SameBits(to[2], mesh.offsetZ))) {
        // A missing placement matters only for a mesh that has been moved; one left where it was
        // never gets here.
        if (mesh.placementOffset < 0)
          throw EDataError(
              Format(gltf_msg::kNoPlacement, Shown(node.name), matched[j], EscapeControlBytes(mesh.name, true)));
        const archive::PlacementRead placement = archive::readPlacement(source, mesh.placementOffset, 6);
        PlacementMove move;
        // The target is the whole sum, so each base is solved for what the later offsets leave
        // over. The second triple is written back as it was read.
        move.first = {BaseFor(to[0], mesh.laterOffset.x, swapped.moveExact),
                      BaseFor(to[1], mesh.laterOffset.y, swapped.moveExact),
                      BaseFor(to[2], mesh.laterOffset.z, swapped.moveExact)};
        move.second = placement.second;
        move.sourcePosition = move.outputPosition = placement.position;
        moves.push_back(move);
        swapped.moved = true;
      }
      report.meshes.push_back(swapped);
    }
    // Rebuilt geometry chunks before a placement move it in the output by
    // the difference of their lengths.
    for (PlacementMove& move : moves)
      for (const MeshRebuild& r : rebuilds) {
        // Only chunks before the placement shift it. If one of them grows from 1200 to 1500 bytes,
        // the placement moves on by 300; if it shrinks, the difference is negative.
        if (r.geometryOffset >= move.sourcePosition) continue;
        archive::ChunkHeader header;
        archive::readChunkHeader(source, r.geometryOffset - archive::CHUNK_HEADER_SIZE, header);
        // Nothing has been written yet, so the new length is calculated from the faces and the UVs
        // in use.
        const auto uvs = static_cast<std::uint64_t>(CollectUvs(tables, r).used.size());
        move.outputPosition += static_cast<std::int64_t>(archive::geometryBodyLength(
                                   static_cast<std::uint64_t>(r.endFace - r.firstFace), uvs)) -
                               static_cast<std::int64_t>(header.length);
      }
    std::sort(report.meshes.begin(), report.meshes.end(),
              [](const GltfSwappedMesh& a, const GltfSwappedMesh& b) { return a.mesh < b.mesh; });
    // Comes after all matching, checks and counting, so a dry run reports the same refusals as a
    // real one.
    if (request.dryRun) return nullptr;
    return [&](File& s, AtomicFileWriter& output) {
      // The chunks go out first: the placements are then written over them at positions that hold
      // only for the rebuilt output.
      const std::int32_t chunks = RebuildMeshes(s, sourcePath, output, tables, rebuilds);
      for (const PlacementMove& move : moves)
        if (!archive::writePlacement(output.Out(), move.outputPosition, move.first, move.second))
          throw EFileError(Format(msg::kCannotWrite, NativeToGbk(outputPath)), errno);
      return chunks;
    };
  };
  tables.recordSections = false;
  report.geometryChunks =
      RunSwap(sourcePath, modelPath, SwapOutput{outputPath, std::nullopt}, tables, plan, nullptr, read);
  return report;
}

void GltfModelTables(const Document& doc, ObjTables& tables) {
  tables.VertexTable.clear();
  tables.UvTable.clear();
  tables.NormalTable.clear();
  tables.FaceTable.clear();
  tables.GroupTable.clear();
  // Each mesh is put where its node stands, by adding the summed translation to its vertices.
  for (const MeshNode& mn : MeshNodes(doc)) {
    const Mesh& mesh = doc.meshes[static_cast<std::size_t>(doc.nodes[static_cast<std::size_t>(mn.node)].mesh)];
    for (const Primitive& prim : mesh.primitives) {
      // Skipped here, where AppendNode refuses the file.
      if (prim.mode != MODE_TRIANGLES) continue;
      const auto base = static_cast<std::int32_t>(tables.VertexTable.size());
      const auto normalBase = static_cast<std::int32_t>(tables.NormalTable.size());
      // The translation changes axes together with the point: (1, 2, 3) moved by (10, 20, 30) is
      // stored as (11, 33, 22). Normals are directions and are not moved.
      for (const Vec3& p : prim.positions)
        tables.VertexTable.push_back({p[0] + mn.translation[0], p[2] + mn.translation[2], p[1] + mn.translation[1]});
      for (const Vec3& n : prim.normals) tables.NormalTable.push_back({n[0], n[2], n[1]});
      for (std::size_t i = 0; i + 2 < prim.indices.size(); i += 3) {
        ObjFace face;
        for (std::size_t k = 0; k < 3; ++k) {
          face.vertexIndex[k] = base + static_cast<std::int32_t>(prim.indices[i + k]);
          face.normalIndex[k] = normalBase + static_cast<std::int32_t>(prim.indices[i + k]);
        }
        // One normal for the whole face, worked out from the vertices just added, which is why
        // they must be in the table first.
        if (prim.normals.empty()) {
          const auto n = static_cast<std::int32_t>(tables.NormalTable.size());
          tables.NormalTable.push_back(FaceNormal(tables.VertexTable[static_cast<std::size_t>(face.vertexIndex[0])],
                                                  tables.VertexTable[static_cast<std::size_t>(face.vertexIndex[1])],
                                                  tables.VertexTable[static_cast<std::size_t>(face.vertexIndex[2])]));
          face.normalIndex = {n, n, n};
        }
        tables.FaceTable.push_back(face);
        tables.GroupTable.push_back(0);
      }
    }
  }
}

std::vector<std::string> GltfSwapLines(const GltfSwapReport& report, bool dryRun) {
  std::vector<std::string> lines;
  std::size_t rebuilt = 0;
  for (const GltfSwappedMesh& m : report.meshes) {
    const std::string name = EscapeControlBytes(m.name, true);
    const std::string node = Shown(m.node);
    if (m.unchanged) {
      lines.push_back(Format(dryRun ? gltf_msg::kDryUnchanged : gltf_msg::kMeshUnchanged, m.mesh, name, node));
    } else {
      ++rebuilt;
      lines.push_back(dryRun ? Format(gltf_msg::kDryRebuilt, m.mesh, name, node, m.faces, m.uvs)
                             : Format(gltf_msg::kMeshRebuilt, m.mesh, name, m.faces, m.uvs, node, m.keptFaces));
    }
    // Independent of the branch above: a mesh with unchanged geometry can still have been moved
    // and then gets two lines.
    if (m.moved)
      lines.push_back(Format(dryRun        ? gltf_msg::kDryMoved
                             : m.moveExact ? gltf_msg::kMoved
                                           : gltf_msg::kMovedNearly,
                             m.mesh, name));
  }
  // Everything not rebuilt counts as copied, including meshes that no node names: 12 meshes with 2
  // rebuilt give "10 of 12".
  lines.push_back(
      Format(dryRun ? gltf_msg::kDryCopied : gltf_msg::kMeshesCopied, report.meshCount - rebuilt, report.meshCount));
  return lines;
}

}  // namespace gltf
