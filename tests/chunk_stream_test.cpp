/*
 * Builds small archives byte by byte, runs them through the chunk walker, the bounded body reader,
 * the chunk classifiers and the placement, matrix and name accessors, and compares the results
 * with hand-computed offsets and values. The layout under test is a 12-byte header of type,
 * subtype and body length, followed by the body, with the next header right after it. State passes
 * between helpers through fixture files on disk, so a file has to be written before it is opened,
 * and tests that write through a File read the bytes back afterwards to compare them.
 */
#include "archive/chunk_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "fixtures/archive_bytes.h"

using namespace archive;
using fixture::ArchiveBytes;
using fixture::Bytes;

namespace {

// Copy of what a visit reported, kept so the checks can run after the walk is over. The
// past-the-end answer is taken during the visit and stored as a plain flag.
struct Seen {
  ChunkHeader header;
  std::int64_t headerOffset, bodyOffset;
  std::int32_t number;
  bool pastEnd;
};

// Walks a file already on disk. It is separate from Walk so that the prefix test can shorten one
// file repeatedly without rewriting it.
std::vector<Seen> WalkFile(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  std::vector<Seen> seen;
  walkChunks(file, [&](const ChunkVisit& v) {
    seen.push_back({v.header, v.headerOffset, v.bodyOffset, v.chunkNumber, v.runsPastEnd()});
  });
  return seen;
}

// Replaces the named fixture and leaves it on disk afterwards, which lets a caller open the same
// path again, as the broken-file test does with FitsFile.
std::vector<Seen> Walk(const Bytes& bytes, const std::string& name) {
  fixture::writeFileBytes(fixture::fixturePath(name), bytes);
  return WalkFile(fixture::fixturePath(name));
}

// Gives the 12 header bytes alone, so a test can claim a length that the bytes behind it do not
// supply.
Bytes Header(std::uint32_t type, std::uint32_t subtype, std::uint32_t length) {
  Bytes b;
  fixture::appendU32(b, type);
  fixture::appendU32(b, subtype);
  fixture::appendU32(b, length);
  return b;
}

}  // namespace

TEST(ChunkWalk, VisitsEveryChunkInOrderWithNumbersAndOffsets) {
  ArchiveBytes a;
  a.other(7, 1, 5).other(9, 2, 0).placement(66, {1, 2, 3, 4, 5, 6}).other(0x2710, 3, 1);
  auto seen = Walk(a.bytes(), "walk_order.dat");
  ASSERT_EQ(seen.size(), 4u);
  // Each offset is the previous one plus 12 plus the previous body length: 0 + 12 + 5 = 17, 17 +
  // 12 + 0 = 29, 29 + 12 + 66 = 107.
  const std::int64_t offsets[] = {0, 17, 29, 107};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].number, static_cast<std::int32_t>(i + 1));
    EXPECT_EQ(seen[i].headerOffset, offsets[i]);
    EXPECT_EQ(seen[i].bodyOffset, offsets[i] + 12);
    EXPECT_FALSE(seen[i].pastEnd);
  }
  EXPECT_EQ(seen[1].header.length, 0u);  // a zero-length body: the next header follows at once
  EXPECT_EQ(seen[2].header.type, 4u);
  EXPECT_EQ(seen[2].header.subtype, 100u);
  EXPECT_EQ(seen[2].header.length, 66u);
}

bool FitsFile(const std::string& path) {
  File file = File::Open(path, File::Mode::Read);
  return walkFitsFile(file);
}

// Each kind of broken file, and whether its chunks fit it as an archive's do.
TEST(ChunkWalk, EndsOnEveryKindOfBrokenFile) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t chunks;
    bool lastPastEnd;
    bool fits;
  };
  Bytes twoChunks = ArchiveBytes().other(1, 1, 4).other(2, 2, 8).bytes();
  Bytes fragment = twoChunks;
  // Eleven bytes is one short of a header, the longest tail that must still not be reported as a
  // chunk.
  fragment.insert(fragment.end(), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  Bytes pastEnd = twoChunks;
  // The header claims 100 bytes but a single one follows. The chunk is still visited, flagged as
  // running past the end, which is why that case expects 3 chunks.
  auto tail = Header(3, 3, 100);
  pastEnd.insert(pastEnd.end(), tail.begin(), tail.end());
  pastEnd.push_back(0xAA);
  Bytes huge = Header(5, 5, 0x80000000u);  // would step backwards as a signed length
  // The zeros leave readable bytes behind the header. A walk that failed to stop at the oversized
  // length could take them for further headers, and the count would exceed 1.
  huge.insert(huge.end(), 40, 0);
  // Added to 12 in 32 bits, this length wraps to 11, which would put the next header inside the
  // current one.
  Bytes maxLength = Header(5, 5, 0xFFFFFFFFu);
  const Case cases[] = {
      {"empty", {}, 0, false, false},
      {"two whole chunks", twoChunks, 2, false, true},
      {"header only, zero length", Header(1, 2, 0), 1, false, true},
      {"fragment of 11 bytes", fragment, 2, false, false},
      {"fragment only", Bytes{1, 2, 3}, 0, false, false},
      {"body past the end", pastEnd, 3, true, false},
      {"length 2^31", huge, 1, true, false},
      {"length 2^32-1", maxLength, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the FitsFile call, which reads the file written here.
    auto seen = Walk(c.bytes, "walk_broken.dat");
    EXPECT_EQ(FitsFile(fixture::fixturePath("walk_broken.dat")), c.fits);
    ASSERT_EQ(seen.size(), c.chunks);
    // An empty result has no last element, so lastPastEnd carries no meaning for the cases with 0
    // chunks.
    if (!seen.empty()) {
      EXPECT_EQ(seen.back().pastEnd, c.lastPastEnd);
    }
  }
}

TEST(ChunkWalk, EveryPrefixOfAnArchiveWalksToItsEnd) {
  const Bytes whole = fixture::sampleArchive().bytes();
  // Header offsets of the whole archive.
  std::vector<std::int64_t> headers;
  for (const auto& s : Walk(whole, "walk_prefix_whole.dat")) headers.push_back(s.headerOffset);
  // One file cut a byte shorter each time: writing thousands of files anew
  // costs seconds where cutting one costs milliseconds.
  const std::string path = fixture::fixturePath("walk_prefix.dat");
  fixture::writeFileBytes(path, whole);
  // The test happens before the decrement, so n runs from the full size down to 0 and the unsigned
  // counter never wraps inside the body. Going downwards also means the file is only ever cut,
  // never grown with filler bytes.
  for (std::size_t n = whole.size() + 1; n-- > 0;) {
    SCOPED_TRACE(n);
    std::filesystem::resize_file(path, n);
    auto seen = WalkFile(path);
    std::size_t expected = 0;
    // A chunk counts as soon as its header is whole, even if its body is cut. The header at 0 is
    // missing at n = 11 and counted at n = 12.
    for (auto h : headers)
      if (h + CHUNK_HEADER_SIZE <= static_cast<std::int64_t>(n)) ++expected;
    ASSERT_EQ(seen.size(), expected);
    // Only a cut between two chunks, or none, leaves an archive.
    const bool boundary = n == whole.size() || std::find(headers.begin(), headers.end(), n) != headers.end();
    // Offset 0 is itself in the header list, so the n > 0 part is what makes the empty file count
    // as not fitting.
    ASSERT_EQ(FitsFile(path), n > 0 && boundary);
  }
}

TEST(ChunkWalk, FileThatIsNotOpenYieldsNoChunk) {
  File file = File::Open(fixture::fixturePath("does_not_exist.dat"), File::Mode::Read);
  int visits = 0;
  EXPECT_EQ(walkChunks(file, [&](const ChunkVisit&) { ++visits; }), 0);
  EXPECT_EQ(visits, 0);
}

TEST(BodyReader, ReadsOnlyInsideTheBodyAndTheFile) {
  struct Case {
    const char* label;
    // All three are offsets in the file, not relative to the body.
    std::int64_t begin, end, pos;
    std::size_t n;
    std::size_t copied;
  };
  // A 40-byte file of the bytes 1..40; the body is [begin, end).
  const Case cases[] = {
      {"inside", 12, 30, 12, 4, 4},
      {"up to the end", 12, 30, 26, 4, 4},
      {"across the end", 12, 30, 28, 4, 2},
      {"at the end", 12, 30, 30, 4, 0},
      {"before the start", 12, 30, 10, 4, 0},
      {"across the start", 12, 30, 11, 4, 0},
      {"empty body", 12, 12, 12, 1, 0},
      {"body past the file's end", 30, 100, 36, 8, 4},
      {"body beyond the file", 50, 60, 50, 4, 0},
  };
  Bytes bytes(40);
  // Starting at 1 keeps zero out of the file, so a zero in the destination can only be padding.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i + 1);
  const std::string path = fixture::fixturePath("body_reader.dat");
  fixture::writeFileBytes(path, bytes);
  File file = File::Open(path, File::Mode::Read);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BodyReader body(file, c.begin, c.end);
    // Eight bytes is the largest n in the table; a case asking for more needs a bigger buffer.
    unsigned char dst[8];
    // Filled with a value that is neither zero nor file content, so the padding check passes only
    // if read itself clears the part it could not copy.
    std::memset(dst, 0xEE, sizeof dst);
    ASSERT_EQ(body.read(c.pos, dst, c.n), c.copied);
    for (std::size_t i = 0; i < c.n; ++i) {
      // For the case across the end, position 28 with end 30 gives the bytes 29 and 30, then two
      // zeros. A position before the start copies nothing, even at 11, where three of the four
      // requested bytes lie in the body.
      EXPECT_EQ(dst[i], i < c.copied ? bytes[static_cast<std::size_t>(c.pos) + i] : 0) << i;  // the rest zero
    }
    EXPECT_EQ(body.fits(c.pos, static_cast<std::int64_t>(c.n)), c.copied == c.n);
    std::uint32_t value = 0xDEADBEEF;
    // Needs four bytes whatever n is: with n = 8 and 4 copied, fits refuses the request but u32
    // succeeds.
    EXPECT_EQ(body.u32(c.pos, value), c.copied >= 4);
    if (c.copied < 4) {
      EXPECT_EQ(value, 0xDEADBEEFu);  // left as it was
    }
    // The end is clamped to the file size, so the body [50, 60) reports 40, which is below its own
    // start.
    EXPECT_EQ(body.end(), std::min<std::int64_t>(c.end, 40));
    // A count taken from a file may be anything: the room left is checked, never a wrapping sum.
    EXPECT_FALSE(body.fits(c.pos, std::numeric_limits<std::int64_t>::max()));
    // A bare comparison of position plus count with the end would let a negative count through.
    EXPECT_FALSE(body.fits(c.pos, -1));
  }
}

TEST(ChunkKinds, PlacementFormsAndNames) {
  struct Case {
    ChunkHeader h;
    bool first, second, geometry, matrix, name0, nameAny;
  };
  // For type 4 subtype 100, length 66 selects the first form, while 90 or anything above 1000
  // selects the second; 1000 and 1001 pin that edge. The all-ones length would fall on the wrong
  // side if compared as signed.
  const Case cases[] = {
      {{4, 100, 66}, true, false, false, false, false, false},
      {{4, 100, 90}, false, true, false, false, false, false},
      {{4, 100, 1000}, false, false, false, false, false, false},
      {{4, 100, 1001}, false, true, false, false, false, false},
      {{4, 100, 0xFFFFFFFF}, false, true, false, false, false, false},
      {{4, 101, 66}, false, false, false, false, false, false},
      {{1, 101, 0}, false, false, true, false, false, false},
      {{1, 100, 0}, false, false, false, false, false, false},
      {{10000, 12345, 7}, false, false, false, true, false, false},
      {{8, 0, 20}, false, false, false, false, true, true},
      {{8, 3, 20}, false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h.type << "/" << c.h.subtype << "/" << c.h.length);
    EXPECT_EQ(isPlacementFirstForm(c.h), c.first);
    EXPECT_EQ(isPlacementSecondForm(c.h), c.second);
    EXPECT_EQ(isGeometry(c.h), c.geometry);
    EXPECT_EQ(isMatrix(c.h), c.matrix);
    EXPECT_EQ(isNameWithSubtype0(c.h), c.name0);
    EXPECT_EQ(isNameAnySubtype(c.h), c.nameAny);
  }
}

TEST(Placement, ReadsInToolOrderAndWritesBackTheSameBytes) {
  const std::string path = fixture::fixturePath("placement_rw.dat");
  ArchiveBytes().other(3, 3, 5).placement(66, {1, 2, 3, 4, 5, 6}).writeTo(path);
  const Bytes before = fixture::readFileBytes(path);
  // The leading chunk takes 12 + 5 = 17 bytes, then comes the placement's own header.
  const std::int64_t body = 17 + 12;
  {
    File file = File::Open(path, File::Mode::ReadWrite);
    // Asking for 3 floats fills only the first triple; 6 fills both. The floats start 26 bytes
    // into the body.
    auto three = readPlacement(file, body, 3);
    EXPECT_TRUE(three.complete);
    EXPECT_EQ(three.position, body + 26);
    EXPECT_EQ(three.first.x, 1);
    // The file holds x, z, y, so the stored 1, 2, 3 arrive as x = 1, y = 3, z = 2.
    EXPECT_EQ(three.first.y, 3);
    EXPECT_EQ(three.first.z, 2);
    auto six = readPlacement(file, body, 6);
    EXPECT_EQ(six.second.x, 4);
    EXPECT_EQ(six.second.y, 6);
    EXPECT_EQ(six.second.z, 5);
    ASSERT_TRUE(writePlacement(file, six.position, six.first, six.second));
  }
  EXPECT_EQ(fixture::readFileBytes(path), before);
  {
    File file = File::Open(path, File::Mode::ReadWrite);
    // The triple x = 10, y = 30, z = 20 must land in the file as 10, 20, 30, which gives the
    // rising sequence expected below.
    ASSERT_TRUE(writePlacement(file, body + 26, {10, 30, 20}, {40, 60, 50}));
  }
  Bytes expected = before;
  for (int i = 0; i < 6; ++i) archive::storeF32le(&expected[static_cast<std::size_t>(body + 26 + 4 * i)], 10.0f * (i + 1));
  EXPECT_EQ(fixture::readFileBytes(path), expected);
}

TEST(Placement, KeepsRawBitsOfNaNsAndNegativeZero) {
  const std::string path = fixture::fixturePath("placement_bits.dat");
  Bytes body = fixture::placementBody(66, {0, 0, 0, 0, 0, 0});
  // Patterns that a float comparison or conversion could hide or alter: a NaN is unequal to
  // itself, and negative zero equals zero. Hence the check compares file bytes, not values.
  const std::uint32_t bits[6] = {0x7FA00001u, 0xFFC00000u, 0x80000000u, 0x7F800000u, 0x00000001u, 0x3DCCCCCDu};
  for (int i = 0; i < 6; ++i) archive::storeU32le(&body[static_cast<std::size_t>(26 + 4 * i)], bits[i]);
  ArchiveBytes().chunk(4, 100, body).writeTo(path);
  const Bytes before = fixture::readFileBytes(path);
  {
    File file = File::Open(path, File::Mode::ReadWrite);
    auto p = readPlacement(file, 12, 6);
    ASSERT_TRUE(writePlacement(file, p.position, p.first, p.second));
  }
  EXPECT_EQ(fixture::readFileBytes(path), before);
}

TEST(Placement, ShortReadAtTheEndOfTheFileIsReported) {
  const std::string path = fixture::fixturePath("placement_short.dat");
  Bytes body = fixture::placementBody(66, {1, 2, 3, 4, 5, 6});
  // Three floats end at 26 + 12 = 38 and still fit in 40 bytes, while six would need 50. The
  // header goes on claiming 66, so only the file's end reveals the shortage.
  body.resize(40);
  ArchiveBytes().chunkClaiming(4, 100, 66, body).writeTo(path);
  File file = File::Open(path, File::Mode::Read);
  EXPECT_TRUE(readPlacement(file, 12, 3).complete);
  EXPECT_FALSE(readPlacement(file, 12, 6).complete);
}

TEST(Matrix, WritesRowsAndLeavesEveryOtherByte) {
  const std::string path = fixture::fixturePath("matrix_rw.dat");
  ArchiveBytes().matrix({1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, 70).writeTo(path);
  const Bytes before = fixture::readFileBytes(path);
  File file = File::Open(path, File::Mode::ReadWrite);
  auto m = readMatrix(file, 12);
  ASSERT_TRUE(m.complete);
  // The rows begin 8 bytes into the body: 12 + 8 = 20.
  EXPECT_EQ(m.position, 20);
  const float expected[3][3] = {{1, 3, 2}, {4, 6, 5}, {7, 9, 8}};
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(m.rows[r].x, expected[r][0]);
    EXPECT_EQ(m.rows[r].y, expected[r][1]);
    EXPECT_EQ(m.rows[r].z, expected[r][2]);
  }
  ASSERT_TRUE(writeMatrix(file, m.position, {Triple{-1, -3, -2}, Triple{-4, -6, -5}, Triple{-7, -9, -8}}));
  // No scope ends this File before the comparison, so it is closed by hand first.
  file.Close();
  const Bytes after = fixture::readFileBytes(path);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    const std::int64_t bodyOffset = static_cast<std::int64_t>(i) - 12;
    // Rows start at body offsets 8, 24 and 40, each with 12 bytes of floats; the 4 bytes between
    // rows must survive. Offset 20 gives (20 - 8) % 16 = 12 and is a gap. Header bytes have
    // negative offsets and fail the first test.
    const bool inRow = bodyOffset >= 8 && bodyOffset < 52 && (bodyOffset - 8) % 16 < 12;
    if (!inRow) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    } else {
      const int r = static_cast<int>((bodyOffset - 8) / 16), c = static_cast<int>((bodyOffset - 8) % 16 / 4);
      // Steps back to the first byte of the float containing byte i. Body offset 30 gives row 1,
      // column 1, steps back 2 bytes and expects -(3 + 1 + 1) = -5.
      EXPECT_EQ(archive::loadF32le(&after[i - static_cast<std::size_t>((bodyOffset - 8) % 4)]), -(3.0f * r + c + 1));
    }
  }
}

TEST(Name, CutsAtZeroCapacityAndBodyEnd) {
  struct Case {
    const char* label;
    Bytes body;
    std::size_t capacity;
    std::string expected;
  };
  const std::string longName(40, 'n');
  // The text begins after 8 leading bytes, and here it has no terminator, so the body's end has to
  // stop the read.
  Bytes noZero = fixture::patternBytes(8, 1);
  fixture::appendText(noZero, "abcdef");
  // A name may fill the whole capacity, with no place kept for a terminator: 40 letters come back
  // as 32 or 28. A body shorter than the 8 leading bytes gives an empty name, and non-ASCII bytes
  // come back unconverted.
  const Case cases[] = {
      {"plain", fixture::nameBody("wing"), 32, "wing"},
      {"empty name", fixture::nameBody(""), 28, ""},
      {"longer than capacity 32", fixture::nameBody(longName), 32, std::string(32, 'n')},
      {"longer than capacity 28", fixture::nameBody(longName), 28, std::string(28, 'n')},
      {"no zero byte", noZero, 32, "abcdef"},
      {"length below 8", fixture::patternBytes(5, 2), 32, ""},
      {"gbk bytes", fixture::nameBody("\xC5\xDA\xCB\xFE"), 32, "\xC5\xDA\xCB\xFE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = fixture::fixturePath("name.dat");
    ArchiveBytes().chunk(8, 0, c.body).writeTo(path);
    File file = File::Open(path, File::Mode::Read);
    EXPECT_EQ(readName(file, 12, static_cast<std::uint32_t>(c.body.size()), c.capacity), c.expected);
  }
  // A length that claims more than the file holds stops at the file's end.
  const std::string path = fixture::fixturePath("name_past_end.dat");
  ArchiveBytes().chunkClaiming(8, 0, 1000, noZero).writeTo(path);
  File file = File::Open(path, File::Mode::Read);
  EXPECT_EQ(readName(file, 12, 1000, 32), "abcdef");
}
