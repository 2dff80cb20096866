#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include "meshpose/texts.h"
#include "meshpull/texts.h"
#include "meshswap/texts.h"

TEST(Gbk, ConvertsBothWaysAndNeverFails) {
  EXPECT_EQ(GbkToUtf8("\xB4\xF2\xBF\xAA"), "打开");
  EXPECT_EQ(Utf8ToGbk("打开"), "\xB4\xF2\xBF\xAA");
  EXPECT_EQ(GbkToUtf8("plain ascii"), "plain ascii");
  // A lone lead byte, a lead byte before a byte that cannot follow it, and a
  // byte GBK never uses.
  EXPECT_EQ(GbkToUtf8("a\xB4"), "a\xEF\xBF\xBD");
  EXPECT_EQ(GbkToUtf8("\xB4" "1"), "\xEF\xBF\xBD" "1");
  EXPECT_EQ(GbkToUtf8("\xFF" "c"), "\xEF\xBF\xBD" "c");
  // Characters GBK cannot hold, and broken UTF-8.
  EXPECT_EQ(Utf8ToGbk("x\xF0\x9F\x98\x80y"), "x?y");
  EXPECT_EQ(Utf8ToGbk("x\xC3y"), "x?y");
  EXPECT_EQ(Utf8ToGbk("x\xE6\x89y"), "x?y");
}

// Each program's fixed texts decode to the texts its users read.
TEST(Gbk, FixedTextsHoldTheRightCharacters) {
  struct Case {
    const char* gbk;
    const char* utf8;
  };
  const Case cases[] = {
      {meshpull_text::BUTTON_SAVE, "保存"},
      {meshpull_text::LABEL_SLOW, "（会很慢）"},
      {meshpull_text::MEMO_TITLE, "Z.E.P.H 模型文件提取 ver0.06"},
      {meshpull_text::MEMO_CORRECTION, "然后那个“修正模型坐标”大概可以修正60%的坐标"},
      {meshpull_text::MEMO_NEXT, "0.07遥遥无期~~~~~"},
      {meshpull_text::LIST_JUMP, "\t跳转\t"},
      {meshpull_text::INSPECT_VERTICES, "顶点块？"},
      {meshpull_text::INSPECT_TMAP_TITLE, "TMAP（这是啥？）"},
      {meshpull_text::INSPECT_NORM_TITLE, "NORM（法线向量？） "},
      {meshpull_text::PROGRESS_NORMALS_2, "法向量2 OK"},
      {meshpull_text::OBJ_COMMENT_UVS, " 个贴图坐标"},
      {meshpose_text::FORM_CAPTION, "ZEPH模型坐标修改器  by tamberlo"},
      {meshpose_text::LABEL_BACKUP, "修改前请做好备份！！"},
      {meshswap_text::APP_TITLE, "ZEPH 模型替换工具 ver0.3"},
      {meshswap_text::LABEL_REPLACEMENT, "替换模型"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
  }
}

TEST(Gbk, EscapesControlBytesForOneLine) {
  struct Case {
    std::string gbk;
    const char* listed;   // backslashes doubled, as in a listing
    const char* message;  // backslashes kept, as in a message
  };
  const Case cases[] = {
      {"plain", "plain", "plain"},
      {"a\rb\nc\td", "a\\rb\\nc\\td", "a\\rb\\nc\\td"},
      {"\x1B[31m", "\\x1B[31m", "\\x1B[31m"},
      {std::string("\0\x01\x1F\x7F", 4), "\\x00\\x01\\x1F\\x7F", "\\x00\\x01\\x1F\\x7F"},
      {"C:\\dir", "C:\\\\dir", "C:\\dir"},
      // Two-byte characters whose second byte is a backslash stay whole.
      {"\x81\x5C\xB1\xED", "\x81\x5C\xB1\xED", "\x81\x5C\xB1\xED"},
      // A lead byte before a control byte is no character: the control byte
      // is escaped, the lead byte kept.
      {"\xB1\n", "\xB1\\n", "\xB1\\n"},
      {"\xB1", "\xB1", "\xB1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.listed);
    EXPECT_EQ(EscapeControlBytes(c.gbk, true), c.listed);
    EXPECT_EQ(EscapeControlBytes(c.gbk, false), c.message);
  }
}

TEST(Utf8, DecodesWellFormedTextOnly) {
  struct Case {
    std::string text;
    bool ok;
    std::vector<std::uint32_t> codePoints;
  };
  const Case cases[] = {
      {"", true, {}},
      {"a\xC3\xA9\xE7\x82\xAE\xF0\x9F\x99\x82", true, {'a', 0xE9, 0x70AE, 0x1F642}},
      {"\xC3\xA9\xC3\x83\xC2\xA9", true, {0xE9, 0xC3, 0xA9}},  // double-encoded, but well-formed
      {"\xE9", false, {}},                                         // Latin-1, no sequence
      {"\xE7\x82", false, {}},                                     // cut short
      {"\xC0\xAF", false, {}},                                     // overlong '/'
      {"\xED\xA0\x80", false, {}},                                 // a surrogate
      {"\xF4\x90\x80\x80", false, {}},                             // past U+10FFFF
      {"\xA9", false, {}},                                         // a continuation byte alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(EscapeControlBytes(c.text, true));
    std::vector<std::uint32_t> codePoints;
    EXPECT_EQ(DecodeUtf8(c.text, codePoints), c.ok);
    if (c.ok) {
      EXPECT_EQ(codePoints, c.codePoints);
    }
  }
}
