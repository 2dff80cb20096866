/*
 * Builds small archives with one geometry chunk, writes them to disk and compares the text lines
 * that InspectGeometry returns for it. Bodies come from a MeshSpec through geometryBody, and some
 * are then cut or patched before Inspect puts them behind another chunk. The inspector answers in
 * GBK, so expected lines are written in UTF-8 and converted before the comparison. The cases cover
 * sizes derived from the counts, absent or unknown tags, and data that ends too early.
 */
#include "meshpull/layout_lines.h"

#include <gtest/gtest.h>

#include "fixtures/archive_bytes.h"
#include "platform/exceptions.h"
#include "platform/text_codec.h"
#include "tests/support/expect_message.h"

using fixture::ArchiveBytes;
using fixture::Bytes;
using fixture::MeshSpec;

namespace {

// Lines of a geometry chunk whose header claims `length` (the body's size
// when 0), placed after another chunk. Unless cutFile, a further chunk
// follows, so that a reader running past the chunk would find data there.
std::vector<std::string> Inspect(const Bytes& body, std::uint32_t length = 0, bool cutFile = false) {
  ArchiveBytes a;
  a.other(0x20, 1, 40);
  // The body starts 12 bytes past the current end, behind the header of the chunk about to be
  // added, so this has to be computed before that chunk is appended.
  const std::int64_t geometryOffset = a.end() + 12;
  a.chunkClaiming(1, 101, length ? length : static_cast<std::uint32_t>(body.size()), body);
  if (!cutFile) a.other(0x30, 0, 4000);
  const std::string path = fixture::fixturePath("inspect.dat");
  a.writeTo(path);
  File file = File::Open(path, File::Mode::Read);
  return InspectGeometry(file, geometryOffset);
}

std::vector<std::string> Gbk(const std::vector<std::string>& utf8Lines) {
  std::vector<std::string> out;
  for (const std::string& line : utf8Lines) out.push_back(Utf8ToGbk(line));
  return out;
}

// Its counts give the sizes expected below: 3 x 12 = 36 bytes of vertices, 13 of faces and 3 x 8 =
// 24 of texture coordinates.
MeshSpec OneTriangleAsRewritten() {
  return fixture::unweldedMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, {{0, 1, 2}},
                               {0}, {{0, 0}, {1, 0}, {0, 1}});
}

// V = 3, F = 1, U = 3: the lines up to the texture-coordinate separator.
const std::vector<std::string> kThroughUvs = {"顶点块？3", "块大小=24(36)", " ", "面块 1", "块大小=D(13)", " ",
                                              "贴图坐标块 3", "块大小=18(24)", " "};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(GeometryInspector, WorkedExample) {
  const Bytes body = fixture::geometryBody(OneTriangleAsRewritten());
  ASSERT_EQ(body.size(), 146u);
  EXPECT_EQ(Inspect(body), Gbk({"块大小=92(146)", " ", "顶点块？3", "块大小=24(36)", " ", "面块 1", "块大小=D(13)", " ",
                                "贴图坐标块 3", "块大小=18(24)", " ", "TMAP（这是啥？）", "TMAP块大小=6(6)", " ",
                                "NORM（法线向量？） ", "NORM块大小=24(36)"}));
}

TEST(GeometryInspector, SizesByItsOwnRule) {
  struct Case {
    const char* label;
    MeshSpec mesh;
    std::vector<std::string> afterLength;  // the lines after the chunk-length line and its separator
  };
  MeshSpec noTmap = OneTriangleAsRewritten();
  noTmap.tmap = false;
  noTmap.tmapPayload.clear();

  // With neither tag present, the four X bytes stand where a tag is expected. They can be read but
  // are unknown, so the lines stop without an error line.
  MeshSpec unknownTag = noTmap;
  unknownTag.normTag = false;
  unknownTag.trailer = {'X', 'X', 'X', 'X'};

  // V = 4 and F = 1: the NORM tag 6F bytes after the code, followed by 4 normals.
  MeshSpec fourVertices = OneTriangleAsRewritten();
  // No face uses the fourth vertex. The body then holds 4 x 12 = 48 bytes of normals, yet the
  // expected line says 36: the size follows from F, not from V.
  fourVertices.vertices.push_back({5, 5, 5});
  fourVertices.normals.push_back({0, 1, 0});

  // V = 4 and F = 1 with a TMAP payload of 2V bytes: no NORM at 6F.
  MeshSpec payload2V = fourVertices;
  // With 8 bytes instead of 6F = 6, the look-up lands on the last two payload bytes and the first
  // half of the NORM tag.
  payload2V.tmapPayload = fixture::patternBytes(8, 1);

  MeshSpec empty;
  empty.tmap = true;

  const Case cases[] = {
      {"no TMAP: thirteen lines", noTmap, Join(kThroughUvs, {"NORM（法线向量？） ", "NORM块大小=24(36)"})},
      {"unknown tag: the lines end", unknownTag, kThroughUvs},
      {"V = 4, F = 1: NORM size 36F",
       fourVertices,
       {"顶点块？4", "块大小=30(48)", " ", "面块 1", "块大小=D(13)", " ", "贴图坐标块 3", "块大小=18(24)", " ",
        "TMAP（这是啥？）", "TMAP块大小=6(6)", " ", "NORM（法线向量？） ", "NORM块大小=24(36)"}},
      {"V = 4, payload 2V: no NORM at 6F",
       payload2V,
       {"顶点块？4", "块大小=30(48)", " ", "面块 1", "块大小=D(13)", " ", "贴图坐标块 3", "块大小=18(24)", " ",
        "TMAP（这是啥？）", "TMAP块大小=6(6)", " "}},
      {"no faces",
       empty,
       {"顶点块？0", "块大小=0(0)", " ", "面块 0", "块大小=0(0)", " ", "贴图坐标块 0", "块大小=0(0)", " ",
        "TMAP（这是啥？）", "TMAP块大小=0(0)", " ", "NORM（法线向量？） ", "NORM块大小=0(0)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> lines = Inspect(fixture::geometryBody(c.mesh));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()), Gbk(c.afterLength));
  }
}

TEST(GeometryInspector, StopsAtTheEndOfTheChunk) {
  const std::string pastEnd = "数据块超出了块的末尾";
  const Bytes whole = fixture::geometryBody(OneTriangleAsRewritten());

  Bytes manyVertices = whole;  // V = 1000 with three vertices' bytes
  // The vertex count is little-endian at body offset 9: 0x03E8 = 1000. Its higher bytes are
  // already zero.
  manyVertices[9] = 0xE8;
  manyVertices[10] = 0x03;

  MeshSpec cutTmap = OneTriangleAsRewritten();  // the body ends inside the TMAP payload
  // Three of the 6F = 6 bytes remain. The missing ones could be read from the next chunk, so the
  // check has to be against the chunk's end, not the file's.
  cutTmap.tmapPayload.resize(3);
  cutTmap.normTag = false;
  cutTmap.normals.clear();

  struct Case {
    const char* label;
    Bytes body;
    std::uint32_t length;
    bool cutFile;
    std::vector<std::string> lines;
  };
  // A size line is printed before its block is checked: V = 1000 still gives 1000 x 12 = 12000 =
  // 0x2EE0, then the error line. A cut tag gives the error without a tag line. The third case
  // claims 146 bytes but stores 60 with nothing behind them, so there the file's end stops the
  // reader.
  const Case cases[] = {
      {"vertex count past the chunk",
       manyVertices,
       0,
       false,
       {"块大小=92(146)", " ", "顶点块？1000", "块大小=2EE0(12000)", " ", pastEnd}},
      {"TMAP payload past the chunk",
       fixture::geometryBody(cutTmap),
       0,
       false,
       Join(Join({"块大小=67(103)", " "}, kThroughUvs), {"TMAP（这是啥？）", "TMAP块大小=6(6)", " ", pastEnd})},
      {"body cut by the end of the file",
       Bytes(whole.begin(), whole.begin() + 60),
       146,
       true,
       {"块大小=92(146)", " ", "顶点块？3", "块大小=24(36)", " ", "面块 1", "块大小=D(13)", " ", pastEnd}},
      {"tag cut by the chunk's end", Bytes(whole.begin(), whole.begin() + 92), 0, false,
       Join(Join({"块大小=5C(92)", " "}, kThroughUvs), {pastEnd})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Inspect(c.body, c.length, c.cutFile), Gbk(c.lines));
  }
}

TEST(GeometryInspector, MeshOfAMissingArchive) {
  const std::string path = fixture::fixturePath("missing.dat");
  // The default entry does not matter, because opening the file fails first.
  EXPECT_THROW_MSG(InspectMesh(path, MeshEntry{}), EFOpenError, "Cannot open file " + path);
}
