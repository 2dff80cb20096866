// meshpull's window driven headless: opening archives, the chunk listing,
// the one-space box.
#include "meshpull/Unit1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "fixtures/archive_bytes.h"
#include "gltf/export_gltf.h"
#include "meshpull/export_obj.h"
#include "meshpull/listing.h"
#include "tests/support/form_driver.h"
#include "tests/support/other_name.h"

using fixture::ArchiveBytes;
using meshpull::TForm1;

namespace {

// SAMPLES_DIR has to be a macro for a string literal, because it is joined to the file name at
// compile time. Tests that change or delete an archive work on a copy of this one.
const std::string kSample = SAMPLES_DIR "/sample.dat";

// Returns a copy, so a test can take the lines before an action and compare them with the
// control's lines afterwards.
std::vector<std::string> Items(const TStrings& strings) { return strings.Items(); }

// A one-mesh archive of three chunks, with numbers no sample mesh has.
std::string SmallArchive() {
  // The placement before the geometry is the base and the one after it is added: X is 7 + 1 = 8,
  // and with the last two axes swapped Y is 9 + 1 = 10 and Z is 8 + 1 = 9.
  ArchiveBytes a;
  a.placement(66, {7, 8, 9, 0, 0, 0}).geometry(fixture::patternBytes(30, 5)).placement(90, {1, 1, 1, 0, 0, 0})
      .name("keel");
  // The path is the same on each call, so a call also puts the file back after a test has moved it
  // away.
  return a.writeTo(fixture::fixturePath("window_small.dat"));
}

}  // namespace

TEST(MeshpullWindow, StartsWithTheGreetingInTheMemo) {
  TForm1 form;
  std::vector<std::string> expected = {Gbk("Z.E.P.H 模型文件提取 ver0.06"), "",
                                       Gbk("现在可以导出平滑组信息了"),
                                       Gbk("然后那个“修正模型坐标”大概可以修正60%的坐标")};
  // Thirteen empty lines separate the 4 lines above from the 4 below, 21 in all.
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
  // Answers are queued before the click that opens the dialog, since the click runs the whole
  // handler before it returns. Dialogs take the answers in the order they were queued.
  script.Choose(kSample);
  user::Click(*form.Button1);
  EXPECT_EQ(Items(form.ListBox1->Items), (std::vector<std::string>{"hull", "wing", Gbk("炮塔"), "rudder"}));
  // List and table share one order: item 2 of the list is row 2 of the table. The size is asserted
  // because that row is read next.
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
  // With the box checked the first open fills the memo with chunk lines, so a cancelled dialog
  // that emptied the memo would be noticed.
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
  // A click turns the box on because it starts unchecked. It has to be on before the archive is
  // opened, as the lines are written during the open.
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
  // One line for each chunk of the small archive: placement, geometry, placement, name. The 25
  // lines of the sample must be gone, and the numbering must start over at 1 instead of going on
  // at 26.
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
  // The good archive comes first so that there are rows to lose. After the failed open the list,
  // the memo and the table are empty, while Edit1 and archivePath already hold the name that could
  // not be opened.
  script.Choose(kSample).Choose(missing);
  user::Click(*form.Button1);
  user::Click(*form.Button1);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, "Cannot open file " + missing + ".");
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
  // The caption is expected to equal the string given to GuiScript above.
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
  // The text must be exactly one space: two spaces, or a space beside a letter, bring no message
  // and stay in the box.
  const Case cases[] = {{" ", true, ""}, {"  ", false, "  "}, {"a ", false, "a "}, {" a", false, " a"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.typed + "'");
    // A new script and form for each case, so the message count starts from zero.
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

TEST(MeshpullWindow, ClickingAMeshShowsItsLayout) {
  GuiScript script;
  TForm1 form;
  script.Choose(kSample);
  user::Click(*form.Button1);
  user::ClickItem(*form.ListBox1, 2);  // 炮塔: one triangle, TMAP, no NORM 6F bytes after the code
  // Sizes are shown in hexadecimal and then in decimal: 99 is 9 * 16 + 9 = 153, and 24 is 2 * 16 +
  // 4 = 36. The single-space entries are lines of their own and count towards the 14 checked
  // below.
  EXPECT_EQ(Items(form.Memo1->Lines),
            (std::vector<std::string>{Gbk("块大小=99(153)"), " ", Gbk("顶点块？3"), Gbk("块大小=24(36)"), " ",
                                      Gbk("面块 1"), Gbk("块大小=D(13)"), " ", Gbk("贴图坐标块 3"),
                                      Gbk("块大小=18(24)"), " ", Gbk("TMAP（这是啥？）"), Gbk("TMAP块大小=6(6)"),
                                      " "}));
  // No item selected: the memo keeps what it shows.
  form.ListBox1->ItemIndex = -1;
  // The handler is called directly, because a simulated click on an item would select one again.
  form.ListBox1Click();
  EXPECT_EQ(form.Memo1->Lines.Count(), 14);
  EXPECT_TRUE(script.Messages().empty());
}

TEST(MeshpullWindow, SaveProposesTheArchiveNamePlusObj) {
  GuiScript script;
  TForm1 form;
  script.Cancel();
  user::Click(*form.Button2);
  EXPECT_EQ(form.SaveDialog1->FileName, ".obj");  // before any archive was opened
  // The open takes the first answer and the save after it the second. With the save cancelled
  // above, that makes three dialogs, hence three entries in StartFolders below.
  script.Choose(kSample).Cancel();
  user::Click(*form.Button1);
  user::Click(*form.Button2);
  EXPECT_EQ(form.SaveDialog1->FileName, "sample.dat.obj");
  // This is the caption the form starts with. An export that succeeds, fails or finds no meshes
  // leaves "meshpull 0.06", without the "v", so the two strings tell whether a save went past its
  // dialog.
  EXPECT_EQ(form.Caption, Gbk("meshpull v0.06"));  // a cancelled save changes nothing
  EXPECT_TRUE(script.Messages().empty());
  // The save dialog opens where the archive was opened from; nothing is
  // remembered before the first choice.
  EXPECT_EQ(script.StartFolders(), (std::vector<std::string>{"", "", SAMPLES_DIR "/"}));

  // Taken as proposed before any open, the name stays ".obj" (nothing is
  // listed, so nothing is written).
  TForm1 fresh;
  const std::string proposed = fixture::fixturePath(".obj");
  script.Choose(proposed);
  user::Click(*fresh.Button2);
  EXPECT_EQ(fresh.SaveDialog1->FileName, proposed);
  // The script is shared with the first form, so a single "OK" also shows that the two cancelled
  // saves brought no message.
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{"OK"});
}

TEST(MeshpullWindow, ExportWritesTheFileAndShowsProgressOrTheFile) {
  for (bool showData : {false, true}) {
    SCOPED_TRACE(showData ? "CheckBox1 checked" : "CheckBox1 unchecked");
    GuiScript script("meshpull ver0.06");
    TForm1 form;
    const std::string out = fixture::fixturePath("window_export.obj");
    script.Choose(kSample).Choose(out);
    user::Click(*form.Button1);
    // Set after the open, so that no chunk lines are in the memo when the export starts. During
    // the export the same box decides between progress lines and the text of the written file.
    form.CheckBox1->Checked = showData;
    form.CheckBox2->Checked = true;
    user::Click(*form.Button2);

    const std::string expected = fixture::fixturePath("window_export_expected.obj");
    // The expected file comes from the same exporter called without the window. Its true argument
    // has to agree with CheckBox2, which was checked above, or the bytes could differ for a reason
    // that has nothing to do with the window.
    ExportObjToFile(kSample, form.meshTable, true, expected);
    EXPECT_EQ(fixture::readFileBytes(out), fixture::readFileBytes(expected));
    if (showData) {
      TStringList lines;
      lines.LoadFromFile(expected);
      EXPECT_EQ(Items(form.Memo1->Lines), lines.Items());
    } else {
      // hull: TMAP and NORM at the first probe; the largest group so far after each mesh.
      const std::vector<std::string> first = {Gbk("顶点 OK"), Gbk("面 OK"), Gbk("贴图坐标 OK"), "TMAP OK",
                                              Gbk("法向量1 OK"), "1"};
      const auto memo = Items(form.Memo1->Lines);
      // Guards the range below, which reads six entries from the start of the memo.
      ASSERT_GE(memo.size(), first.size());
      EXPECT_EQ(std::vector<std::string>(memo.begin(), memo.begin() + 6), first);
      // The number is a running maximum: 1 after hull, 255 once the last mesh is written.
      EXPECT_EQ(memo.back(), "255");
    }
    EXPECT_EQ(form.Caption, "meshpull 0.06");
    EXPECT_TRUE(form.Enabled);
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].text, "OK");
  }
}

// The export shows itself while it runs: the window is repainted once it is
// disabled with the caption "Saving", then after each mesh, with that mesh's
// progress lines added to the memo (each ends in the largest group so far).
// Paced, the first repaint and the one after the last mesh still come.
TEST(MeshpullWindow, ExportRepaintsTheWindowAsEachMeshIsWritten) {
  struct Seen {
    std::string caption;
    bool enabled;
    std::vector<std::string> memo;
  };
  // The callback set below refers to locals of this test, while Application lives on after them,
  // so the callback must not stay installed.
  const RepaintHookRestored hook;
  // An interval of zero lets each repaint through. An hour is far longer than the export takes, so
  // the repaints between the first and the last are held back.
  for (const auto interval : {std::chrono::milliseconds(0), std::chrono::milliseconds(std::chrono::hours(1))}) {
    SCOPED_TRACE(interval.count());
    std::vector<Seen> seen;
    GuiScript script("meshpull ver0.06");
    TForm1 form;
    Application->RepaintInterval = interval;
    Application->OnRepaint = [&] { seen.push_back({form.Caption, form.Enabled, Items(form.Memo1->Lines)}); };
    script.Choose(kSample).Choose(fixture::fixturePath("window_repaint.obj"));
    user::Click(*form.Button1);
    EXPECT_TRUE(seen.empty());  // opening is quick and repaints nothing
    user::Click(*form.Button2);

    // For the sample's four meshes that is 1 + 4 = 5 repaints without pacing, and 2 with it.
    ASSERT_EQ(seen.size(), interval.count() == 0 ? 1 + form.meshTable.size() : 2u);
    const std::vector<std::string> progress = Items(form.Memo1->Lines);
    for (std::size_t k = 0; k < seen.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(seen[k].caption, "Saving");
      EXPECT_FALSE(seen[k].enabled);
      // The first repaint comes before a mesh is written, so there is no progress to check yet.
      if (k == 0) continue;
      const std::vector<std::string>& memo = seen[k].memo;
      // Must hold before std::equal runs, which would otherwise read past the end of progress. The
      // comparison itself shows that lines are only added at the end: each snapshot is a prefix of
      // the final memo.
      ASSERT_LE(memo.size(), progress.size());
      EXPECT_TRUE(std::equal(memo.begin(), memo.end(), progress.begin()));
      // A line of digits alone closes the progress of one mesh, so counting such lines counts the
      // meshes written so far.
      const auto maxima = std::count_if(memo.begin(), memo.end(), [](const std::string& line) {
        return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
      });
      // Without pacing, repaint k follows mesh k. With pacing, the second and last repaint already
      // shows four meshes, so the last one is compared with the table size instead of k.
      EXPECT_EQ(maxima, static_cast<long>(k == seen.size() - 1 ? form.meshTable.size() : k));
    }
    EXPECT_EQ(seen.back().memo, progress);
    EXPECT_EQ(form.Caption, "meshpull 0.06");
    EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{"OK"});
  }
}

TEST(MeshpullWindow, FailedExportKeepsTheOldFileAndGivesTheWindowBack) {
  GuiScript script("meshpull ver0.06");
  TForm1 form;
  // A mesh whose vertex count runs past its chunk.
  fixture::Bytes body = fixture::geometryBody(fixture::unweldedMesh(
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 1, 2}}, {0}, {{0, 0}, {1, 0}, {0, 1}}));
  // Overwrites four bytes of the finished body, so the count says 1000 while the body keeps the
  // length it had with three vertices.
  archive::storeU32le(&body[9], 1000);
  const std::string broken =
      ArchiveBytes().geometry(body).placement(90, {}).name("bad").writeTo(fixture::fixturePath("window_broken.dat"));
  const std::string out = fixture::fixturePath("window_keep.obj");
  fixture::writeFileBytes(out, {'o', 'l', 'd'});
  script.Choose(broken).Choose(out);
  user::Click(*form.Button1);
  user::Click(*form.Button2);
  // One message for two clicks: the archive opens without complaint and the broken mesh is found
  // during the export, whose error names it.
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
  EXPECT_NE(script.Messages()[0].text.find("'bad'"), std::string::npos) << script.Messages()[0].text;
  EXPECT_EQ(fixture::readFileBytes(out), (fixture::Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(form.Caption, "meshpull 0.06");
  EXPECT_TRUE(form.Enabled);
}

// Saving over the archive that the window reads from (by its name or by
// another) is refused before the file is touched; the window stays usable.
TEST(MeshpullWindow, SavingOverTheOpenArchiveIsRefused) {
  const std::string archive = fixture::fixturePath("window_own.dat");
  const std::string otherName = fixture::fixturePath("window_own_link.dat");
  fixture::writeFileBytes(archive, fixture::readFileBytes(kSample));
  // Made once, before the loop: both names lead to the same file, so comparing path strings would
  // not be enough to refuse the second one.
  LinkOtherName(archive, otherName);
  for (const std::string& output : {archive, otherName}) {
    SCOPED_TRACE(output);
    GuiScript script("meshpull ver0.06");
    TForm1 form;
    script.Choose(archive).Choose(output);
    user::Click(*form.Button1);
    user::Click(*form.Button2);
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
    EXPECT_EQ(script.Messages()[0].text, "The output is the archive itself: " + output + ".");
    // Compared with the sample it was copied from, so even a partial write to the archive would
    // show.
    EXPECT_EQ(fixture::readFileBytes(archive), fixture::readFileBytes(kSample));
    EXPECT_EQ(form.ListBox1->Items.Count(), 4);
    EXPECT_TRUE(form.Enabled);
  }
}

// An archive replaced (saved anew by another program) or written into since
// it was opened no longer holds the meshes the list shows where the list
// says: the save says so, and writes nothing, rather than blaming the file.
TEST(MeshpullWindow, SavingAnArchiveChangedSinceItWasOpenedSaysSo) {
  const std::string archive = fixture::fixturePath("window_changed.dat");
  const std::string out = fixture::fixturePath("window_changed.obj");
  const std::string replacement = SmallArchive();
  struct Case {
    const char* label;
    std::function<void()> change;
  };
  // The two cases differ in kind: the rename puts another file under the same name, while the
  // write changes bytes within the file that was opened. Both have to be noticed.
  const Case cases[] = {
      {"replaced", [&] { std::filesystem::rename(replacement, archive); }},
      {"written into", [&] {
         File file = File::Open(archive, File::Mode::ReadWrite);
         // A failed ASSERT in here returns from the lambda, not from the test, which then goes on
         // to the save.
         ASSERT_TRUE(file.WriteAt(20, "\xFF\xFF\xFF\xFF", 4));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case spoils the archive, so it is written afresh. The rename also takes the replacement
    // away, which the next call restores.
    fixture::writeFileBytes(archive, fixture::readFileBytes(kSample));
    SmallArchive();
    // A file left by an earlier run would make the check that nothing was written fail.
    std::remove(out.c_str());
    GuiScript script("meshpull ver0.06");
    TForm1 form;
    script.Choose(archive).Choose(out);
    user::Click(*form.Button1);
    // The change has to fall between the open, which fills the list, and the save, which reads the
    // archive again.
    c.change();
    user::Click(*form.Button2);
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
    EXPECT_EQ(script.Messages()[0].text,
              "The archive " + archive + " has changed since it was opened; open it again.");
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_TRUE(form.Enabled);
  }
}

TEST(MeshpullWindow, ExportWithNoMeshesTouchesNothingAndSaysOk) {
  GuiScript script("meshpull ver0.06");
  TForm1 form;
  const std::string out = fixture::fixturePath("window_nothing.obj");
  fixture::writeFileBytes(out, {'o', 'l', 'd'});
  const std::vector<std::string> memo = Items(form.Memo1->Lines);
  // The only dialog here is the save dialog. No archive was opened, so the table is empty and the
  // file chosen keeps its old content, yet the user still gets "OK".
  script.Choose(out);
  user::Click(*form.Button2);
  EXPECT_EQ(fixture::readFileBytes(out), (fixture::Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(Items(form.Memo1->Lines), memo);
  EXPECT_EQ(form.Caption, "meshpull 0.06");
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].text, "OK");
}

// An archive that can no longer be read: the error shows over an empty memo,
// not beside the lines of the mesh shown before.
TEST(MeshpullWindow, AnInspectorErrorLeavesTheMemoEmpty) {
  GuiScript script("meshpull ver0.06");
  TForm1 form;
  const std::string copy = fixture::fixturePath("window_vanishing.dat");
  fixture::writeFileBytes(copy, fixture::readFileBytes(kSample));
  script.Choose(copy);
  user::Click(*form.Button1);
  user::ClickItem(*form.ListBox1, 0);
  // The memo must hold lines at this point, or finding it empty at the end would prove nothing.
  ASSERT_GT(form.Memo1->Lines.Count(), 0);
  std::remove(copy.c_str());
  // The error shows that a click on a mesh opens the archive again by its path instead of using
  // data kept from the first open.
  user::ClickItem(*form.ListBox1, 1);
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{"Cannot open file " + copy + "."});
  EXPECT_EQ(form.Memo1->Lines.Count(), 0);
}

// A good mesh, then one whose vertex count runs past its chunk: the memo
// keeps the progress lines written before the failure.
TEST(MeshpullWindow, AFailedExportShowsTheProgressUpToTheFailure) {
  GuiScript script("meshpull ver0.06");
  TForm1 form;
  const fixture::Bytes good = fixture::geometryBody(fixture::unweldedMesh(
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 1, 2}}, {0}, {{0, 0}, {1, 0}, {0, 1}}));
  fixture::Bytes bad = good;
  archive::storeU32le(&bad[9], 1000);
  const std::string archive = ArchiveBytes()
                                  .geometry(good).placement(90, {}).name("good")
                                  .geometry(bad).placement(90, {}).name("bad")
                                  .writeTo(fixture::fixturePath("window_half_broken.dat"));
  script.Choose(archive).Choose(fixture::fixturePath("window_half.obj"));
  user::Click(*form.Button1);
  // Both meshes are listed: the scan does not object to the vertex count, so the failure is left
  // to the export.
  ASSERT_EQ(form.ListBox1->Items.Count(), 2);
  user::Click(*form.Button2);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
  // The good mesh goes first and leaves its lines, ending with its largest group. The broken one
  // adds none after that, so the last line still belongs to the good mesh.
  const auto memo = Items(form.Memo1->Lines);
  ASSERT_FALSE(memo.empty());
  EXPECT_EQ(memo.front(), Gbk("顶点 OK"));
  EXPECT_EQ(memo.back(), "0");  // the good mesh's largest smoothing group
}

// 导出文件夹…: every archive of the folder chosen, subfolders included,
// beside itself, a memo line per file as it goes (the window repainted,
// disabled and "Saving"), then the summary and every failure; "OK" only when
// nothing failed. Cancelling the folder dialog changes nothing.
TEST(MeshpullWindow, ExportFolderExportsEveryArchiveBesideItself) {
  const std::string folder = fixture::fixturePath("window_folder");
  // Outputs left by an earlier run would be counted as already there and change the summary.
  std::filesystem::remove_all(fixture::pathOf(folder));
  std::filesystem::create_directories(fixture::pathOf(folder + "/sub"));
  const fixture::Bytes sample = fixture::readFileBytes(kSample);
  fixture::writeFileBytes(folder + "/a.dat", sample);
  fixture::writeFileBytes(folder + "/sub/b.dat", sample);
  fixture::writeFileBytes(folder + "/notes.txt", {'h', 'i'});
  const std::string expectedObj = fixture::fixturePath("window_folder_single.obj");
  {
    File file = File::Open(kSample, File::Mode::Read);
    // CheckBox2 is not touched in this test, so the expected file is made with false, unlike in
    // the single-file export test.
    ExportObjToFile(kSample, ScanArchive(file).meshes, false, expectedObj);
  }
  // Puts the earlier callback back when the test ends, also when an ASSERT returns early. The
  // callback set below refers to form and linesSeen, which are gone by then.
  struct Hook {
    TNotifyEvent before = Application->OnRepaint;
    ~Hook() { Application->OnRepaint = before; }
  } hook;
  GuiScript script("meshpull ver0.06");
  TForm1 form;
  const std::vector<std::string> greeting = Items(form.Memo1->Lines);
  script.Cancel();
  user::Click(*form.Button4);
  EXPECT_EQ(Items(form.Memo1->Lines), greeting);
  EXPECT_TRUE(script.Messages().empty());

  std::vector<std::size_t> linesSeen;
  // These checks run inside the export, at each repaint, so they see the window in its disabled
  // state.
  Application->OnRepaint = [&] {
    EXPECT_EQ(form.Caption, "Saving");
    EXPECT_FALSE(form.Enabled);
    linesSeen.push_back(form.Memo1->Lines.Count());
  };
  script.Choose(folder);
  user::Click(*form.Button4);
  for (const char* name : {"/a.dat.obj", "/sub/b.dat.obj"})
    EXPECT_EQ(fixture::readFileBytes(folder + name), fixture::readFileBytes(expectedObj)) << name;
  const std::vector<std::string> memo = Items(form.Memo1->Lines);
  // Two exported archives and the summary. The text file takes number 2 of 3 but gets no line,
  // which is why the numbers go from [1/3] to [3/3].
  ASSERT_EQ(memo.size(), 3u);
  EXPECT_EQ(memo[0].rfind("[1/3] " + folder + "/a.dat: 4 meshes, 23 vertices, 9 faces, ", 0), 0u) << memo[0];
  EXPECT_EQ(memo[1].rfind("[3/3] " + folder + "/sub/b.dat: 4 meshes", 0), 0u) << memo[1];
  EXPECT_EQ(memo[2], "3 file(s): 2 exported, 1 skipped (1 not model archives, 0 without meshes, 0 with an output "
                     "already there), 0 failed");
  ASSERT_FALSE(linesSeen.empty());
  EXPECT_EQ(linesSeen.front(), 0u);  // the memo emptied, shown before the first file
  EXPECT_EQ(form.Caption, "meshpull 0.06");
  EXPECT_TRUE(form.Enabled);
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{"OK"});
  EXPECT_EQ(Application->LastDialogFolder, folder);

  // Again: the outputs are there, kept; an archive whose mesh runs past its
  // chunk fails, and the error box says so.
  script.Forget();
  fixture::Bytes body = fixture::geometryBody(fixture::unweldedMesh(
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{0, 1, 2}}, {0}, {{0, 0}, {1, 0}, {0, 1}}));
  archive::storeU32le(&body[9], 1000);
  ArchiveBytes().geometry(body).placement(90, {}).name("bad").writeTo(folder + "/sub/broken.dat");
  script.Choose(folder);
  user::Click(*form.Button4);
  const std::vector<std::string> again = Items(form.Memo1->Lines);
  // Six files now: a.dat, b.dat and broken.dat, the text file, and the two .obj files of the first
  // run. The text file and the .obj files are the 3 that are not archives, a.dat and b.dat have
  // their outputs, and broken.dat fails: 0 + 5 + 1 = 6.
  const std::string summary = "6 file(s): 0 exported, 5 skipped (3 not model archives, 0 without meshes, 2 with an "
                              "output already there), 1 failed";
  ASSERT_GE(again.size(), 2u);
  // The failures follow the summary, so with one failure the summary is the line before the last.
  EXPECT_EQ(again[again.size() - 2], summary);
  EXPECT_EQ(again.back().rfind(folder + "/sub/broken.dat: ", 0), 0u) << again.back();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
  EXPECT_EQ(script.Messages()[0].text, summary + ".");
  EXPECT_FALSE(std::filesystem::exists(fixture::pathOf(folder + "/sub/broken.dat.obj")));
}

// The save dialog offers glTF binary beside OBJ, which stays the default;
// chosen, the meshes go into a .glb, the proposed name's ".obj" becoming
// ".glb", and the memo keeps its text.
TEST(MeshpullWindow, SavesAGltfBinaryWhenItsFilterIsChosen) {
  GuiScript script("meshpull ver0.06");
  TForm1 form;
  EXPECT_EQ(form.SaveDialog1->Filter, "*.obj|*.obj|glTF binary (*.glb)|*.glb");
  EXPECT_EQ(form.SaveDialog1->FilterIndex, 1);
  const std::string obj = fixture::fixturePath("window_gltf.dat.obj");
  script.Choose(kSample).Choose(obj);
  user::Click(*form.Button1);
  // Taken after the open, which has emptied the memo. Unlike an OBJ export, a glTF export adds no
  // progress lines to it.
  const std::vector<std::string> memo = Items(form.Memo1->Lines);
  form.SaveDialog1->FilterIndex = meshpull::SAVE_FILTER_GLB;  // as the dialog reports the user's choice
  user::Click(*form.Button2);
  const std::string expected = fixture::fixturePath("window_gltf_expected.glb");
  gltf::ExportGltfToFile(kSample, form.meshTable, expected, gltf::Container::Binary);
  EXPECT_EQ(fixture::readFileBytes(fixture::fixturePath("window_gltf.dat.glb")), fixture::readFileBytes(expected));
  // The name chosen ended in ".obj"; no file may appear under it beside the .glb.
  EXPECT_FALSE(std::filesystem::exists(fixture::pathOf(obj)));
  EXPECT_EQ(Items(form.Memo1->Lines), memo);
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{"OK"});
  EXPECT_EQ(form.Caption, "meshpull 0.06");
}

TEST(MeshpullWindow, TheSaveChoiceNamesTheFormatAndTheFile) {
  struct Case {
    const char* name;
    int filter;
    bool glb;
    const char* path;
  };
  // A name ending in .glb, in either case, selects glTF even under filter 1. Filter 2 selects it
  // for the other names too: a final ".obj" is replaced, so plane.dat.obj becomes plane.dat.glb,
  // another ending is kept and extended, so plane.txt becomes plane.txt.glb, and a name already
  // ending in .glb stays as it is.
  const Case cases[] = {
      {"/m/plane.dat.obj", 1, false, "/m/plane.dat.obj"}, {"/m/plane.glb", 1, true, "/m/plane.glb"},
      {"/m/plane.GLB", 1, true, "/m/plane.GLB"},          {"/m/plane.dat.obj", 2, true, "/m/plane.dat.glb"},
      {"/m/plane.txt", 2, true, "/m/plane.txt.glb"},      {"/m/plane.glb", 2, true, "/m/plane.glb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.filter));
    const meshpull::SaveChoice choice = meshpull::ChosenSave(c.name, c.filter);
    EXPECT_EQ(choice.glb, c.glb);
    EXPECT_EQ(choice.path, c.path);
  }
}
