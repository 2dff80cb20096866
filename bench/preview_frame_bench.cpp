// The preview's frames in the real window (wxWidgets under a virtual display:
// xvfb-run -a build/preview_frame_bench; the Win32 one is built by
// `cmake --build build-win --target preview_frame_bench` and runs under
// wine): an 800 x 600 picture of a mesh of 20k triangles (render_bench's
// torus, fixtures/meshes.h), turned a step at a time as a drag turns it, each step painted by
// the toolkit as its next paint would paint it.
//
// Prints, in milliseconds, the median and the slowest of the frames:
//   render   the renderer's Draw in the paint box's OnPaint (the preview's
//            renderer: every core), as render_bench measures it alone
//   paint    the native control's whole paint: OnPaint and the drawing of
//            the picture on the window
//   blit     paint - render: what the window adds to a frame
// then real pointer drags across the picture, a move at a time and all moves
// at once: the moves the preview took and the pictures it drew for them
// (one a paint at the most, however many moves came meanwhile).
//
// Usage: preview_frame_bench [frames] (default 60).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/meshes.h"
#include "platform/gui/widget_view.h"
#include "preview/preview_form.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double median = 0, slowest = 0;
};

Figures Of(std::vector<double> milliseconds) {
  if (milliseconds.empty()) return {};
  std::sort(milliseconds.begin(), milliseconds.end());
  return {milliseconds[milliseconds.size() / 2], milliseconds.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  if (!gui_inspect::StartToolkit()) {
    std::fputs("preview_frame_bench: cannot open the display (run under xvfb-run)\n", stderr);
    return 1;
  }
  {
    preview::TPreviewForm form;
    TPaintBox& box = *form.PaintBox1;
    // The client area that gives the picture 800 x 600 pixels.
    user::Resize(form, 800, form.ClientHeight + 600 - box.Height);
    std::vector<preview::PreviewMesh> meshes(1);
    meshes[0].name = "torus";
    meshes[0].mesh = fixture::Torus(1.0f, 0.4f, 100, 100);
    meshes[0].loaded = true;
    form.SetMeshes(std::move(meshes), {}, 0);
    form.Open();
    gui_inspect::ShownPixels(box);  // up and painted once

    std::vector<double> render, paint, blit;
    const TNotifyEvent draw = box.OnPaint;
    double lastRender = 0;
    box.OnPaint = [&] {
      const Clock::time_point start = Clock::now();
      draw();
      lastRender = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    user::Focus(box);
    for (int i = 0; i < frames; ++i) {
      user::PressKey(box, vkLeft);  // turns the model, as a drag of 30 pixels
      const double took = gui_inspect::PaintNow(box) * 1000;
      render.push_back(lastRender);
      paint.push_back(took);
      blit.push_back(took - lastRender);
    }
    const Figures r = Of(render), p = Of(paint), b = Of(blit);
    std::printf("picture %dx%d, %zu triangles, %d frames (median / slowest, ms)\n", box.PixelWidth(),
                box.PixelHeight(), form.Meshes()[0].mesh.triangles.size(), frames);
    std::printf("  render  %7.2f  %7.2f\n", r.median, r.slowest);
    std::printf("  paint   %7.2f  %7.2f\n", p.median, p.slowest);
    std::printf("  blit    %7.2f  %7.2f\n", b.median, b.slowest);

    // Drags across the picture by the real pointer: a move at a time, each
    // handled before the next, then moves sent faster than the window draws.
    int moves = 0, pictures = 0;
    const TMouseMoveEvent move = box.OnMouseMove;
    box.OnMouseMove = [&](TShiftState shift, int x, int y) {
      ++moves;
      move(shift, x, y);
    };
    box.OnPaint = [&] {
      ++pictures;
      draw();
    };
    const int y = box.PixelHeight() / 2;
    std::vector<std::pair<int, int>> path;
    for (int x = 110; x <= 700; x += 10) path.emplace_back(x, y);
    gui_inspect::PointerPressAt(box, 100, y);
    for (const auto& [x, at] : path) gui_inspect::PointerMoveTo(box, x, at);
    gui_inspect::PointerReleaseButton();
    gui_inspect::ShownPixels(box);
    std::printf("drag of %zu moves, each handled before the next: %d moves taken, %d pictures drawn\n", path.size(),
                moves, pictures);
    moves = pictures = 0;
    gui_inspect::PointerPressAt(box, 100, y + 40);
    gui_inspect::PointerMoveAlong(box, path);
    gui_inspect::PointerReleaseButton();
    gui_inspect::ShownPixels(box);
    std::printf("drag of %zu moves sent at once: %d moves taken, %d pictures drawn\n", path.size(), moves, pictures);
    form.Close();
  }
  gui_inspect::StopToolkit();
  return 0;
}
