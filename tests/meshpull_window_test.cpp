// meshpull's window driven headless: opening archives, the chunk listing,
// the one-space box.
#include "meshpull/Unit1.h"

#include <gtest/gtest.h>

#include "meshpull/listing.h"
#include "tests/support/archive_bytes.h"
#include "tests/support/form_driver.h"

using fixture::ArchiveBytes;

namespace {

const std::string kSample = SAMPLES_DIR "/sample.dat";

std::vector<std::string> Items(const TStrings& strings) { return strings.Items(); }

// A one-mesh archive of three chunks, with numbers no sample mesh has.
std::string SmallArchive() {
  ArchiveBytes a;
  a.placement(66, {7, 8, 9, 0, 0, 0}).geometry(fixture::patternBytes(30, 5)).placement(90, {1, 1, 1, 0, 0, 0})
      .name("keel");
  return a.writeTo(fixture::fixturePath("window_small.dat"));
}

}  // namespace

TEST(MeshpullWindow, StartsWithTheGreetingInTheMemo) {
  TForm1 form;
  std::vector<std::string> expected = {Gbk("Z.E.P.H 模型文件提取 ver0.06"), "",
                                       Gbk("现在可以导出平滑组信息了"),
                                       Gbk("然后那个“修正模型坐标”大概可以修正60%的坐标")};
  expected.insert(expected.end(), 13, "");
  for (const char* line : {"PS:", "由于我将要参加“挑战杯”竞赛", "估计没多少时间来完善这个程序了", "0.07遥遥无期~~~~~"}) {
    expected.push_back(Gbk(line));
  }
  EXPECT_EQ(Items(form.Memo1->Lines), expected);
  EXPECT_EQ(form.ListBox1->Items.Count(), 0);
  EXPECT_FALSE(form.CheckBox1->Checked);
  EXPECT_EQ(form.archivePath, "");
}

TEST(MeshpullWindow, OpeningListsTheMeshesAndEmptiesTheMemo) {
  GuiScript script;
  TForm1 form;
  script.Choose(kSample);
  user::Click(*form.Button1);
  EXPECT_EQ(Items(form.ListBox1->Items), (std::vector<std::string>{"hull", "wing", Gbk("炮塔"), "rudder"}));
  ASSERT_EQ(form.meshTable.size(), 4u);
  EXPECT_EQ(form.meshTable[2].name, Gbk("炮塔"));
  EXPECT_EQ(form.Memo1->Lines.Count(), 0);
  EXPECT_EQ(form.archivePath, kSample);
  EXPECT_EQ(form.Edit1->Text, kSample);
  EXPECT_TRUE(script.Messages().empty());
  ASSERT_EQ(script.Dialogs().size(), 1u);
  EXPECT_EQ(script.Dialogs()[0], form.OpenDialog1);
}

TEST(MeshpullWindow, CancellingTheDialogChangesNothing) {
  GuiScript script;
  TForm1 form;
  form.CheckBox1->Checked = true;
  script.Choose(kSample).Cancel();
  user::Click(*form.Button1);
  const std::vector<std::string> memo = Items(form.Memo1->Lines);
  const std::vector<std::string> list = Items(form.ListBox1->Items);
  user::Click(*form.Button1);
  EXPECT_EQ(Items(form.Memo1->Lines), memo);
  EXPECT_EQ(Items(form.ListBox1->Items), list);
  EXPECT_EQ(form.meshTable.size(), 4u);
  EXPECT_EQ(form.Edit1->Text, kSample);
  EXPECT_EQ(form.archivePath, kSample);
}

TEST(MeshpullWindow, ListingAddsOneNumberedLinePerChunk) {
  GuiScript script;
  TForm1 form;
  user::Click(*form.CheckBox1);
  script.Choose(kSample);
  user::Click(*form.Button1);
  ASSERT_EQ(form.Memo1->Lines.Count(), 25);
  EXPECT_EQ(form.Memo1->Lines[0], Gbk("块1\t地址 0000\t0020\t0001\t跳转\t0028"));
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(form.Memo1->Lines[i].rfind(Gbk("块") + std::to_string(i + 1) + "\t", 0), 0u) << form.Memo1->Lines[i];
  }
  EXPECT_EQ(form.ListBox1->Items.Count(), 4);
}

TEST(MeshpullWindow, ReopeningStartsFromEmptyRowsAndRenumbers) {
  GuiScript script;
  TForm1 form;
  form.CheckBox1->Checked = true;
  const std::string small = SmallArchive();
  script.Choose(kSample).Choose(small);
  user::Click(*form.Button1);
  user::Click(*form.Button1);
  EXPECT_EQ(Items(form.ListBox1->Items), (std::vector<std::string>{"keel"}));
  ASSERT_EQ(form.Memo1->Lines.Count(), 4);
  EXPECT_EQ(form.Memo1->Lines[0].rfind(Gbk("块1\t"), 0), 0u);
  EXPECT_EQ(form.Memo1->Lines[3].rfind(Gbk("块4\t"), 0), 0u);
  ASSERT_EQ(form.meshTable.size(), 1u);
  EXPECT_EQ(form.meshTable[0].offsetX, 8);  // 7 + 1, nothing of the sample's first row
  EXPECT_EQ(form.meshTable[0].offsetY, 10);
  EXPECT_EQ(form.meshTable[0].offsetZ, 9);
  EXPECT_EQ(form.Edit1->Text, small);
}

TEST(MeshpullWindow, AnArchiveThatCannotBeOpenedIsReported) {
  GuiScript script("meshpull ver0.06");
  TForm1 form;
  const std::string missing = fixture::fixturePath("missing.dat");
  script.Choose(kSample).Choose(missing);
  user::Click(*form.Button1);
  user::Click(*form.Button1);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, "Cannot open file " + missing + ".");
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
  EXPECT_EQ(script.Messages()[0].caption, "meshpull ver0.06");
  EXPECT_EQ(form.ListBox1->Items.Count(), 0);
  EXPECT_EQ(form.Memo1->Lines.Count(), 0);
  EXPECT_TRUE(form.meshTable.empty());
  EXPECT_EQ(form.Edit1->Text, missing);
  EXPECT_EQ(form.archivePath, missing);
}

TEST(MeshpullWindow, OneSpaceInEdit2SaysOkAndEmptiesTheBox) {
  struct Case {
    const char* typed;
    bool ok;
    const char* left;
  };
  const Case cases[] = {{" ", true, ""}, {"  ", false, "  "}, {"a ", false, "a "}, {" a", false, " a"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "'");
    GuiScript script("meshpull ver0.06");
    TForm1 form;
    user::Type(*form.Edit2, c.typed);
    EXPECT_EQ(form.Edit2->Text, c.left);
    ASSERT_EQ(script.Messages().size(), c.ok ? 1u : 0u);
    if (c.ok) {
      EXPECT_EQ(script.Messages()[0].text, "OK");
      EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Information);
      EXPECT_EQ(script.Messages()[0].caption, "meshpull ver0.06");
    }
  }
}
