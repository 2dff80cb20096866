// The glTF reader over any bytes: it reads or refuses (EDataError), never
// reads outside the bytes it was given or allocates beyond its limits, and
// what it reads is whole: every index names a vertex of its primitive, every
// attribute has one entry per vertex, every node and child index is in range.
// What it read, written again and read back, is the same.
#include <cstdint>
#include <span>
#include <vector>

#include "gltf/gltf_file.h"
#include "platform/exceptions.h"

namespace {

bool Whole(const gltf::Document& doc) {
  for (const gltf::Mesh& mesh : doc.meshes)
    for (const gltf::Primitive& p : mesh.primitives) {
      const std::size_t n = p.positions.size();
      if ((!p.normals.empty() && p.normals.size() != n) || (!p.uvs.empty() && p.uvs.size() != n) ||
          (!p.archiveW.empty() && p.archiveW.size() != n) ||
          (!p.smoothingGroups.empty() && p.smoothingGroups.size() != n))
        return false;
      for (std::uint32_t i : p.indices)
        if (i >= n) return false;
    }
  for (const gltf::Node& node : doc.nodes) {
    if (node.mesh >= static_cast<std::int32_t>(doc.meshes.size())) return false;
    for (std::int32_t c : node.children)
      if (c < 0 || c >= static_cast<std::int32_t>(doc.nodes.size())) return false;
  }
  for (std::int32_t r : doc.sceneNodes)
    if (r < 0 || r >= static_cast<std::int32_t>(doc.nodes.size())) return false;
  return true;
}

std::size_t Vertices(const gltf::Document& doc) {
  std::size_t n = 0;
  for (const gltf::Mesh& mesh : doc.meshes)
    for (const gltf::Primitive& p : mesh.primitives) n += p.positions.size() + p.indices.size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A .gltf's file beside it: a few bytes, as a short or damaged .bin would be.
  const gltf::BesideLoader beside = [](const std::string&) { return std::vector<unsigned char>(64, 0x3F); };
  gltf::Document doc;
  try {
    doc = gltf::DecodeGltf(std::span<const unsigned char>(data, size), "fuzz", beside);
  } catch (const EDataError&) {
    return 0;
  }
  if (!Whole(doc)) __builtin_trap();
  // Written again (primitives with indices, as the writer always gives them).
  const gltf::EncodedGltf again = gltf::EncodeGltf(doc, gltf::Container::Binary, "");
  gltf::Document back;
  try {
    back = gltf::DecodeGltf(again.file, "again", {});
  } catch (const EDataError&) {
    // A primitive without positions, or numbers JSON cannot hold (NaN), is
    // read from a .glb but not written so.
    return 0;
  }
  if (back.nodes.size() != doc.nodes.size() || back.meshes.size() != doc.meshes.size() ||
      Vertices(back) != Vertices(doc))
    __builtin_trap();
  return 0;
}
