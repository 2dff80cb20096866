// The chunk walk over an archive of a million small chunks, alone and with
// the exporter's scan classifying every chunk.
#include <benchmark/benchmark.h>

#include "archive/chunk_stream.h"
#include "fixtures/archive_bytes.h"
#include "model/mesh_list.h"

namespace {

// Must stay a multiple of 5: the archive is built in rounds of five chunks, so 1,000,000 gives
// 200,000 rounds, and both benchmarks check their counts against this.
constexpr int CHUNKS = 1000000;

// The file is written on the first call only and its path kept, so both benchmarks read the same
// archive. They call this before their timed loops, which keeps the building out of the
// measurements.
const std::string& MillionChunkArchive() {
  static const std::string path = [] {
    fixture::ArchiveBytes a;
    for (int i = 0; i < CHUNKS / 5; ++i) {
      // A mesh's worth of chunks, with bodies of a few bytes.
      a.placement(66, {1, 2, 3, 4, 5, 6})
          .other(0x30, 0, static_cast<std::uint32_t>(i % 9))
          .geometry(fixture::Bytes(13, 0))
          .placement(90, {0, 0, 1, 0, 0, 0})
          .name("m");
    }
    return a.writeTo(fixture::fixturePath("million_chunks.dat"));
  }();
  return path;
}

void BM_WalkChunks(benchmark::State& state) {
  const std::string& path = MillionChunkArchive();
  for (auto _ : state) {
    File file = File::Open(path, File::Mode::Read);
    std::int64_t lengths = 0;
    // Summing the lengths makes the visitor use every header, and DoNotOptimize below keeps the
    // compiler from dropping the sum.
    std::int32_t n = archive::walkChunks(file, [&](const archive::ChunkVisit& v) { lengths += v.header.length; });
    benchmark::DoNotOptimize(lengths);
    if (n != CHUNKS) state.SkipWithError("wrong chunk count");
  }
  state.SetItemsProcessed(state.iterations() * CHUNKS);
}
BENCHMARK(BM_WalkChunks)->Unit(benchmark::kMillisecond);

void BM_MeshpullScan(benchmark::State& state) {
  const std::string& path = MillionChunkArchive();
  for (auto _ : state) {
    File file = File::Open(path, File::Mode::Read);
    MeshScan scan = ScanArchive(file);
    // Each round of five chunks must come out as one mesh, 200,000 in all.
    if (scan.meshes.size() != CHUNKS / 5) state.SkipWithError("wrong mesh count");
    benchmark::DoNotOptimize(scan);
  }
  // Counted in chunks, not meshes, so the rate compares directly with BM_WalkChunks.
  state.SetItemsProcessed(state.iterations() * CHUNKS);
}
BENCHMARK(BM_MeshpullScan)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
