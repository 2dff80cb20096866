// Frame times of the renderer at 800 x 600: one mesh of 20k triangles, one
// of 100k, and an archive of 0.8M triangles in 40 meshes at their offsets,
// each with 1 thread, 4 threads and every core. The goals: at most 8 ms for
// the 20k mesh on one thread, at most 25 ms for the archive on four.
//
//   build/render_bench [--benchmark_filter=archive] [--benchmark_repetitions=9]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/meshes.h"
#include "render/render.h"

namespace {

struct Case {
  std::string name;
  std::vector<render::Mesh> meshes;
  render::Scene scene;
};

Case& OneMesh20k() {
  static Case c = [] {
    Case k{"mesh_20k", {fixture::Torus(1.0f, 0.4f, 100, 100)}, {}};
    k.scene.items.push_back({&k.meshes[0], {}, false});
    return k;
  }();
  return c;
}

Case& OneMesh100k() {
  static Case c = [] {
    Case k{"mesh_100k", {fixture::Torus(1.0f, 0.4f, 250, 200)}, {}};
    k.scene.items.push_back({&k.meshes[0], {}, false});
    return k;
  }();
  return c;
}

// 40 meshes of 20k triangles on an 8 x 5 grid, the whole archive in view
// with one mesh highlighted, as the preview shows an archive.
Case& Archive() {
  static Case c = [] {
    Case k{"archive_800k", {}, {}};
    for (int i = 0; i < 40; ++i) k.meshes.push_back(fixture::Torus(1.0f, 0.3f + 0.01f * i, 100, 100));
    for (int i = 0; i < 40; ++i) {
      k.scene.items.push_back({&k.meshes[i], {float(i % 8) * 3.0f, float(i / 8) * 0.5f, float(i / 8) * 3.0f}, i == 17});
    }
    return k;
  }();
  return c;
}

void DrawFrames(benchmark::State& state, Case& (*scene)(), int threads) {
  Case& c = scene();
  render::Renderer renderer(threads);
  render::Options options;  // 800 x 600
  const render::Camera camera =
      render::FrameCamera(render::Camera{}, render::SceneBounds(c.scene), options.width, options.height);
  render::Picture picture;
  render::Stats stats;
  for (auto _ : state) {
    stats = renderer.Draw(c.scene, camera, options, picture);
    benchmark::DoNotOptimize(picture.rgb.data());
  }
  state.counters["threads"] = renderer.Threads();
  state.counters["triangles"] = double(stats.triangles);
  state.counters["drawn"] = double(stats.drawn);
}

}  // namespace

int main(int argc, char** argv) {
  const int cores = int(std::thread::hardware_concurrency());
  struct Scene {
    const char* name;
    Case& (*make)();
  };
  const Scene scenes[] = {{"mesh_20k", OneMesh20k}, {"mesh_100k", OneMesh100k}, {"archive_800k", Archive}};
  for (const Scene& s : scenes) {
    for (int threads : {1, 4, 0}) {
      const std::string name = std::string(s.name) + "/threads:" + (threads == 0 ? "all" : std::to_string(threads));
      benchmark::RegisterBenchmark(name.c_str(), DrawFrames, s.make, threads)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(0.5)
          // With --benchmark_repetitions: the least disturbed run too, for
          // a machine that others share.
          ->ComputeStatistics("min",
                              [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::AddCustomContext("cores", std::to_string(cores));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
