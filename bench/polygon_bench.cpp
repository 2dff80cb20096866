// Cutting one polygon of 21,847 corners (the most one face can have: 21,845
// triangles) into triangles, by shape:
// - convex: a circle, which keeps the fan;
// - star: spikes round a circle, every second corner reflex;
// - comb: long thin teeth side by side;
// - spiral: a thick band wound round ten times, whose ears are few and far
//   between;
// - random: corners scattered at random, edges crossing everywhere (not
//   simple).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "meshswap/polygon.h"

namespace {

constexpr int CORNERS = 21847;

std::vector<PolygonPoint> Convex() {
  std::vector<PolygonPoint> p;
  for (int k = 0; k < CORNERS; ++k) {
    const double a = 2 * std::numbers::pi * k / CORNERS;
    p.push_back({std::cos(a), std::sin(a), 0.25});
  }
  return p;
}

std::vector<PolygonPoint> Star() {
  std::vector<PolygonPoint> p;
  for (int k = 0; k < CORNERS - 1; ++k) {
    const double a = 2 * std::numbers::pi * k / (CORNERS - 1), r = k % 2 == 0 ? 2 : 1;
    p.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  p.push_back({0.5, 0, 0});
  return p;
}

// Teeth of width 1 and gaps of width 1, 100 high, on a base 1 high.
std::vector<PolygonPoint> Comb() {
  std::vector<PolygonPoint> p;
  const int teeth = (CORNERS - 2) / 4;
  for (int t = 0; t < teeth; ++t) {
    const double x = 2.0 * t;
    p.push_back({x, 1, 0});
    p.push_back({x, 100, 0});
    p.push_back({x + 1, 100, 0});
    p.push_back({x + 1, 1, 0});
  }
  p.push_back({2.0 * teeth, 0, 0});
  p.push_back({0, 0, 0});
  while (p.size() < CORNERS) p.push_back({0, 0.5, 0});
  p.resize(CORNERS);
  return p;
}

// Out along one arm of the spiral and back along the other.
std::vector<PolygonPoint> Spiral() {
  std::vector<PolygonPoint> p;
  const int half = CORNERS / 2;
  const double turns = 10;
  for (int k = 0; k < half; ++k) {
    const double a = 2 * std::numbers::pi * turns * k / half, r = 1 + a;
    p.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  for (int k = CORNERS - half - 1; k >= 0; --k) {
    const double a = 2 * std::numbers::pi * turns * k / half, r = 1 + a + 3;
    p.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  return p;
}

std::vector<PolygonPoint> Random() {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> coordinate(-1, 1);
  std::vector<PolygonPoint> p;
  for (int k = 0; k < CORNERS; ++k) p.push_back({coordinate(random), coordinate(random), coordinate(random) * 0.01});
  return p;
}

void Cut(benchmark::State& state, std::vector<PolygonPoint> (*shape)()) {
  const std::vector<PolygonPoint> corners = shape();
  std::vector<CornerTriple> triangles;
  PolygonCut cut = PolygonCut::Fan;
  for (auto _ : state) {
    cut = TriangulatePolygon(corners, triangles);
    benchmark::DoNotOptimize(triangles.data());
  }
  state.SetLabel(cut == PolygonCut::Fan ? "fan" : cut == PolygonCut::EarClipped ? "ear clipped" : "not simple");
}

BENCHMARK_CAPTURE(Cut, convex, Convex)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, star, Star)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, comb, Comb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, spiral, Spiral)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Cut, random, Random)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
