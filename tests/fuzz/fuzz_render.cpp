// The pictures of an archive made of any bytes: every mesh loaded as the
// preview and meshtool render load it, drawn alone and all together at
// their offsets, and as a contact sheet, small. A mesh that cannot be read
// has its problem; anything else than a picture is a fault.
#include <cstdint>

#include "preview/archive_meshes.h"
#include "preview/sheet.h"
#include "render/render.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  File file = MemoryFile(data, size);
  const std::vector<MeshEntry> meshes = ScanArchive(file).meshes;
  std::vector<preview::PreviewMesh> shown = preview::ArchivePreviewMeshes(meshes);
  const preview::MeshLoader loader = preview::ArchiveMeshLoader(PathOf(file), meshes);
  static render::Renderer renderer(2);
  render::Options options;
  options.width = 40;
  options.height = 30;
  options.wireframe = size % 2 == 1;
  render::Camera view;
  view.orthographic = size % 3 == 0;
  render::Scene all;
  render::Picture picture;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    loader(i, shown[i]);
    if (!shown[i].problem.empty()) continue;
    render::Scene alone;
    alone.items.push_back(render::Item{&shown[i].mesh, {}, false});
    renderer.Draw(alone, render::FrameCamera(view, render::SceneBounds(alone), 40, 30), options, picture);
    all.items.push_back(render::Item{&shown[i].mesh, shown[i].offset, i == 0});
  }
  renderer.Draw(all, render::FrameCamera(view, render::SceneBounds(all), 40, 30), options, picture);
  if (shown.size() <= 64) {
    std::vector<render::Stats> stats;
    preview::ContactSheet(renderer, shown, loader, view, options, stats);
  }
  return 0;
}
