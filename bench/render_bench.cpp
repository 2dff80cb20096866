// Frame times of the renderer at 800 x 600: one mesh of 20k triangles, one
// of 100k, and an archive of 0.8M triangles in 40 meshes at their offsets,
// each with 1 thread, 4 threads and every core. The goals: at most 8 ms for
// the 20k mesh on one thread, at most 25 ms for the archive on four.
//
//   build/render_bench [--benchmark_filter=archive] [--benchmark_repetitions=9]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "render/render.h"

namespace {

// A torus around the Y axis with smooth normals: 2 * around * tube
// triangles, about half of them facing the camera, and self-hiding.
render::Mesh Torus(int around, int tube, float ringRadius, float tubeRadius) {
  render::Mesh m;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i < around; ++i) {
    const double u = 2 * pi * i / around;
    for (int j = 0; j < tube; ++j) {
      const double v = 2 * pi * j / tube;
      const float cu = float(std::cos(u)), su = float(std::sin(u)), cv = float(std::cos(v)), sv = float(std::sin(v));
      m.positions.push_back(
          {(ringRadius + tubeRadius * cv) * cu, tubeRadius * sv, (ringRadius + tubeRadius * cv) * su});
      m.normals.push_back({cv * cu, sv, cv * su});
    }
  }
  for (int i = 0; i < around; ++i) {
    for (int j = 0; j < tube; ++j) {
      const auto a = std::uint32_t(i * tube + j), b = std::uint32_t(((i + 1) % around) * tube + j);
      const auto c = std::uint32_t(((i + 1) % around) * tube + (j + 1) % tube),
                 d = std::uint32_t(i * tube + (j + 1) % tube);
      m.triangles.push_back({a, c, b});
      m.triangles.push_back({a, d, c});
    }
  }
  return m;
}

struct Case {
  std::string name;
  std::vector<render::Mesh> meshes;
  render::Scene scene;
};

Case& OneMesh20k() {
  static Case c = [] {
    Case k{"mesh_20k", {Torus(100, 100, 1.0f, 0.4f)}, {}};
    k.scene.items.push_back({&k.meshes[0], {}, false});
    return k;
  }();
  return c;
}

Case& OneMesh100k() {
  static Case c = [] {
    Case k{"mesh_100k", {Torus(250, 200, 1.0f, 0.4f)}, {}};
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
    for (int i = 0; i < 40; ++i) k.meshes.push_back(Torus(100, 100, 1.0f, 0.3f + 0.01f * i));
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
