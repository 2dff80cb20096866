// Float text over one million floats shaped like an OBJ export's: per vertex
// a position in +-1000, a normal in +-1 and a texture coordinate in [0, 1].
// Side by side: FloatToText, and the same rounding and layout done on the
// 18 digits of std::to_chars and of snprintf("%.17e").
//
// The ns_per_float counter is the time per converted float.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "platform/float_text.h"
#include "tests/support/float_text_reference.h"

namespace {

constexpr int VERTEX_COUNT = 125'000;  // 8 floats each
constexpr std::size_t OUTPUT_SIZE = 1 << 16;

const std::vector<float>& MeshValues() {
  static const std::vector<float> values = [] {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-1000.0f, 1000.0f);
    std::uniform_real_distribution<float> normal(-1.0f, 1.0f);
    std::uniform_real_distribution<float> textureCoordinate(0.0f, 1.0f);
    std::vector<float> result;
    result.reserve(VERTEX_COUNT * 8);
    for (int i = 0; i < VERTEX_COUNT; ++i) {
      for (int axis = 0; axis < 3; ++axis) result.push_back(position(random));
      for (int axis = 0; axis < 3; ++axis) result.push_back(normal(random));
      for (int axis = 0; axis < 2; ++axis) result.push_back(textureCoordinate(random));
    }
    return result;
  }();
  return values;
}

using Converter = char* (*)(char*, float, char);

// Writes the texts one after another, space-separated, into a buffer that
// starts over when full, as a file writer's buffer would.
void ConvertAll(benchmark::State& state, Converter convert) {
  const std::vector<float>& values = MeshValues();
  std::vector<char> output(OUTPUT_SIZE);
  char* const begin = output.data();
  char* const limit = begin + OUTPUT_SIZE - FLOAT_TEXT_MAX - 1;
  for (auto _ : state) {
    char* out = begin;
    for (float value : values) {
      if (out > limit) out = begin;
      out = convert(out, value, '.');
      *out++ = ' ';
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  auto count = static_cast<std::int64_t>(values.size());
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_float"] = benchmark::Counter(
      static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK_CAPTURE(ConvertAll, FloatToText, &FloatToText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertAll, ToChars17,
                  &float_text_reference::FloatText<float_text_reference::DigitsByToChars>)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertAll, Snprintf17e,
                  &float_text_reference::FloatText<float_text_reference::DigitsBySnprintf>)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
