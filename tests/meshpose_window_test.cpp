// meshpose's window driven headless: opening archives, showing a record,
// and the focus rule that commits a box's edit before a button or the list
// acts.
#include "meshpose/Unit1.h"

#include <gtest/gtest.h>

#include <functional>

#include "archive/byte_order.h"
#include "fixtures/archive_bytes.h"
#include "tests/support/form_driver.h"

using fixture::ArchiveBytes;
using fixture::Bytes;
using meshpose::TForm1;

namespace {

const char kTitle[] = "meshpose";

std::vector<std::string> BoxTexts(const TForm1& form) {
  return {form.Edit1->Text,  form.Edit2->Text,  form.Edit3->Text,  form.Edit4->Text,  form.Edit5->Text,
          form.Edit6->Text,  form.Edit7->Text,  form.Edit8->Text,  form.Edit9->Text,  form.Edit10->Text,
          form.Edit11->Text, form.Edit12->Text, form.Edit13->Text, form.Edit14->Text, form.Edit15->Text};
}

// The sample's first and third meshes (hull, 炮塔) as the boxes show them.
const std::vector<std::string> kHullTexts = {"10", "-2.25", "0.5", "1", "1", "1", "1", "0",
                                             "0",  "0",     "1",   "0", "0", "0", "1"};
const std::vector<std::string> kTurretTexts = {"-1",  "-1", "-1", "2", "2",   "2", "0.5", "0",
                                               "0",   "0",  "0",  "0.5", "0", "0.5", "0"};

std::string CopyOf(const Bytes& bytes, const std::string& name) {
  const std::string path = fixture::fixturePath(name);
  fixture::writeFileBytes(path, bytes);
  return path;
}

std::string SampleCopy(const std::string& name) { return CopyOf(fixture::sampleArchive().bytes(), name); }

// A window with a copy of the sample opened through the dialog, as a user
// opens it: the first mesh shown, the focus on "打开".
struct OpenedSample {
  explicit OpenedSample(const std::string& name, char decimalSeparator = '.')
      : form(decimalSeparator), path(SampleCopy(name)), original(fixture::readFileBytes(path)) {
    script.Choose(path);
    user::Click(*form.Button2);
  }
  // Where a mesh's chunk bodies begin, from the positions the open recorded.
  std::int64_t PlacementBody(std::size_t mesh) const { return form.table.records.at(mesh).placementPos - 26; }
  std::int64_t MatrixBody(std::size_t mesh) const { return form.table.records.at(mesh).matrixPos - 8; }

  GuiScript script{kTitle};
  TForm1 form;
  std::string path;
  Bytes original;
};

Bytes Patched(Bytes bytes, std::int64_t at, float value) {
  archive::storeU32le(&bytes.at(static_cast<std::size_t>(at)), archive::bitsFromFloat(value));
  return bytes;
}

}  // namespace

TEST(MeshposeWindow, OpeningListsTheMeshesAndShowsTheFirst) {
  OpenedSample s("pose_window_open.dat");
  EXPECT_EQ(s.form.ListBox1->Items.Items(), (std::vector<std::string>{"hull", "wing", Gbk("炮塔"), "rudder"}));
  EXPECT_EQ(s.form.ListBox1->ItemIndex, 0);
  EXPECT_EQ(BoxTexts(s.form), kHullTexts);
  user::ClickItem(*s.form.ListBox1, 2);
  EXPECT_EQ(BoxTexts(s.form), kTurretTexts);
  EXPECT_TRUE(s.script.Messages().empty());
  EXPECT_EQ(fixture::readFileBytes(s.path), s.original);
}

TEST(MeshposeWindow, BoxesUseTheSeparatorTheWindowWasGiven) {
  OpenedSample s("pose_window_comma.dat", ',');
  EXPECT_EQ(s.form.Edit2->Text, "-2,25");
  EXPECT_EQ(s.form.Edit3->Text, "0,5");
  user::Type(*s.form.Edit1, "2,5");
  user::Leave(*s.form.Edit1);
  EXPECT_EQ(s.form.table.records[0].values[0], 2.5f);
  EXPECT_TRUE(s.script.Messages().empty());
}

TEST(MeshposeWindow, TheTabKeyWalksTheListTheGridAndTheButtons) {
  TForm1 form('.');
  std::vector<std::string> order;
  user::Focus(*form.ListBox1);
  for (int i = 0; i < 19; ++i) {
    order.push_back(form.ActiveControl->Name);
    user::Leave(*form.ActiveControl);
  }
  // The preview's button, added after the designed controls, comes last.
  std::vector<std::string> expected = {"ListBox1"};
  for (int i = 1; i <= 15; ++i) expected.push_back("Edit" + std::to_string(i));
  expected.insert(expected.end(), {"Button1", "Button2", "Button3"});
  EXPECT_EQ(order, expected);
  EXPECT_EQ(form.ActiveControl, form.ListBox1);
}

// Typing 5 into Edit2 and then doing something else with the mouse: the
// edit reaches the record on show first, so a write-back afterwards (which
// reads no box) puts it at placement body offset 34 of the first mesh.
TEST(MeshposeWindow, AClickElsewhereCommitsTheEditFirst) {
  struct Case {
    const char* what;
    std::function<void(OpenedSample&)> act;
  };
  const Case cases[] = {
      {"修改", [](OpenedSample&) {}},
      {"打开, cancelled",
       [](OpenedSample& s) {
         s.script.Cancel();
         user::Click(*s.form.Button2);
       }},
      {"another mesh in the list",
       [](OpenedSample& s) {
         user::ClickItem(*s.form.ListBox1, 2);
         EXPECT_EQ(BoxTexts(s.form), kTurretTexts);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenedSample s("pose_window_commit.dat");
    user::Type(*s.form.Edit2, "5");
    c.act(s);
    user::Click(*s.form.Button1);
    const Bytes written = fixture::readFileBytes(s.path);
    const auto at = written.begin() + s.PlacementBody(0);
    EXPECT_EQ(Bytes(at + 34, at + 38), (Bytes{0x00, 0x00, 0xA0, 0x40}));
    EXPECT_EQ(written, Patched(s.original, s.PlacementBody(0) + 34, 5.0f));  // and nothing else
    EXPECT_EQ(s.script.MessageTexts(), std::vector<std::string>{"OK"});
    EXPECT_EQ(s.script.Messages().at(0).kind, TMessageKind::Information);
    EXPECT_EQ(s.script.Messages().at(0).caption, kTitle);
  }
}

TEST(MeshposeWindow, EditsOfTwoMeshesAreWrittenByOneWriteBack) {
  OpenedSample s("pose_window_two.dat");
  user::Type(*s.form.Edit2, "5");
  user::ClickItem(*s.form.ListBox1, 2);
  user::Type(*s.form.Edit12, "0.25");
  user::Click(*s.form.Button1);
  const Bytes expected =
      Patched(Patched(s.original, s.PlacementBody(0) + 34, 5.0f), s.MatrixBody(2) + 28, 0.25f);
  EXPECT_EQ(fixture::readFileBytes(s.path), expected);
  EXPECT_EQ(s.script.MessageTexts(), std::vector<std::string>{"OK"});
}

// Leaving a box converts all fifteen into the record on show and stops at the
// first that does not convert; Edit1 and Edit5 hold new numbers around it.
TEST(MeshposeWindow, ABoxThatDoesNotConvertStopsTheCommitThere) {
  struct Case {
    char separator;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {'.', "1,5", "'1,5' is not a valid floating point value."},
      {'.', "", "'' is not a valid floating point value."},
      {'.', "INF", "'INF' is not a valid floating point value."},
      {',', "1.5", "'1.5' is not a valid floating point value."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    OpenedSample s("pose_window_bad.dat", c.separator);
    s.form.Edit1->Text = "7";
    s.form.Edit3->Text = c.text;
    s.form.Edit5->Text = "9";
    user::Focus(*s.form.Edit3);
    user::Leave(*s.form.Edit3);
    ASSERT_EQ(s.script.Messages().size(), 1u);
    EXPECT_EQ(s.script.Messages()[0].text, c.message);
    EXPECT_EQ(s.script.Messages()[0].kind, TMessageKind::Error);
    EXPECT_EQ(s.script.Messages()[0].caption, kTitle);
    const PlacementValues& v = s.form.table.records[0].values;
    EXPECT_EQ(v[0], 7.0f);      // Edit1, committed
    EXPECT_EQ(v[1], -2.25f);    // Edit2, its own text committed
    EXPECT_EQ(v[2], 0.5f);      // Edit3, the faulty box: kept
    EXPECT_EQ(v[4], 1.0f);      // Edit5, after it: kept
    EXPECT_EQ(s.form.Edit3->Text, c.text);
  }
}

// A bad number keeps the focus in its box: a click on "修改" or on another
// mesh shows the error and does nothing else, so no half-committed mesh is
// written and the record on show does not change.
TEST(MeshposeWindow, ABadNumberStopsTheClickThatWouldLeaveIt) {
  OpenedSample s("pose_window_keep.dat");
  user::Type(*s.form.Edit1, "7");
  user::Type(*s.form.Edit3, "1,5");
  user::Click(*s.form.Button1);
  user::ClickItem(*s.form.ListBox1, 1);
  EXPECT_EQ(s.script.MessageTexts(), (std::vector<std::string>{"'1,5' is not a valid floating point value.",
                                                                  "'1,5' is not a valid floating point value."}));
  EXPECT_EQ(fixture::readFileBytes(s.path), s.original);
  EXPECT_EQ(s.form.ListBox1->ItemIndex, 0);
  EXPECT_EQ(s.form.ActiveControl, s.form.Edit3);
  // Mended, the same click writes the mesh and says OK.
  user::Type(*s.form.Edit3, "1.5");
  user::Click(*s.form.Button1);
  EXPECT_EQ(s.script.Messages().back().text, "OK");
  EXPECT_EQ(fixture::readFileBytes(s.path), Patched(Patched(s.original, s.PlacementBody(0) + 26, 7), s.PlacementBody(0) + 30, 1.5f));
}

// While nothing is listed, leaving a box and "修改" do nothing: at start, and
// after opening an archive without meshes (the boxes keep the texts of the
// archive shown before).
TEST(MeshposeWindow, WithAnEmptyListBoxesAndModifyDoNothing) {
  GuiScript script(kTitle);
  TForm1 fresh('.');
  user::Type(*fresh.Edit1, "5");
  user::Leave(*fresh.Edit1);
  user::Click(*fresh.Button1);
  EXPECT_TRUE(script.Messages().empty());
  EXPECT_TRUE(script.Dialogs().empty());

  OpenedSample s("pose_window_empty_first.dat");
  const Bytes noMeshes = ArchiveBytes().other(0x20, 1, 10).placement(90, {1, 2, 3, 4, 5, 6}).name("x").bytes();
  const std::string empty = CopyOf(noMeshes, "pose_window_no_meshes.dat");
  s.script.Choose(empty);
  user::Click(*s.form.Button2);
  EXPECT_EQ(s.form.ListBox1->Items.Count(), 0);
  EXPECT_EQ(BoxTexts(s.form), kHullTexts);
  user::Type(*s.form.Edit1, "5");
  user::Leave(*s.form.Edit1);
  user::Click(*s.form.Button1);
  EXPECT_TRUE(s.script.Messages().empty());
  EXPECT_EQ(fixture::readFileBytes(empty), noMeshes);
  EXPECT_EQ(fixture::readFileBytes(s.path), s.original);
}

TEST(MeshposeWindow, CancellingTheDialogChangesNothing) {
  OpenedSample s("pose_window_cancel.dat");
  user::ClickItem(*s.form.ListBox1, 2);
  const PlacementTable before = s.form.table;
  s.script.Cancel();
  user::Click(*s.form.Button2);
  EXPECT_EQ(s.form.ListBox1->Items.Count(), 4);
  EXPECT_EQ(s.form.ListBox1->ItemIndex, 2);
  EXPECT_EQ(BoxTexts(s.form), kTurretTexts);
  ASSERT_EQ(s.form.table.records.size(), before.records.size());
  for (std::size_t i = 0; i < before.records.size(); ++i) {
    EXPECT_EQ(s.form.table.records[i].values, before.records[i].values);
  }
  EXPECT_EQ(s.form.table.archivePath, s.path);
  EXPECT_TRUE(s.script.Messages().empty());
}

// A second archive replaces the first, pending edits of the first included,
// which stays untouched.
TEST(MeshposeWindow, ASecondArchiveWithFewerMeshesListsOnlyItsOwn) {
  OpenedSample s("pose_window_first.dat");
  const Bytes keel =
      ArchiveBytes().placement(66, {7, 8, 9, 0.5f, 0, 0}).matrix({1, 2, 3, 4, 5, 6, 7, 8, 9}).name("keel").bytes();
  const std::string second = CopyOf(keel, "pose_window_second.dat");
  user::ClickItem(*s.form.ListBox1, 3);
  user::Type(*s.form.Edit2, "5");
  s.script.Choose(second);
  user::Click(*s.form.Button2);
  EXPECT_EQ(s.form.ListBox1->Items.Items(), std::vector<std::string>{"keel"});
  EXPECT_EQ(s.form.ListBox1->ItemIndex, 0);
  EXPECT_EQ(BoxTexts(s.form), (std::vector<std::string>{"7", "9", "8", "0.5", "0", "0", "1", "3", "2", "4", "6",
                                                        "5", "7", "9", "8"}));
  user::Click(*s.form.Button1);
  EXPECT_EQ(fixture::readFileBytes(s.path), s.original);
  EXPECT_EQ(fixture::readFileBytes(second), keel);
  EXPECT_EQ(s.script.MessageTexts(), std::vector<std::string>{"OK"});
}

TEST(MeshposeWindow, AnArchiveThatCannotBeOpenedIsReportedWithTheListEmptied) {
  OpenedSample s("pose_window_then_missing.dat");
  const std::string missing = fixture::fixturePath("pose_window_missing.dat");
  s.script.Choose(missing);
  user::Click(*s.form.Button2);
  ASSERT_EQ(s.script.Messages().size(), 1u);
  EXPECT_EQ(s.script.Messages()[0].text, "Cannot open file " + missing + ".");
  EXPECT_EQ(s.script.Messages()[0].kind, TMessageKind::Error);
  EXPECT_EQ(s.script.Messages()[0].caption, kTitle);
  EXPECT_EQ(s.form.ListBox1->Items.Count(), 0);
  EXPECT_EQ(BoxTexts(s.form), kHullTexts);
  user::Click(*s.form.Button1);
  EXPECT_EQ(s.script.Messages().size(), 1u);
  EXPECT_EQ(fixture::readFileBytes(s.path), s.original);
}

TEST(MeshposeWindow, AnArchiveChangedSinceItsOpenIsRefusedAndKept) {
  OpenedSample s("pose_window_changed.dat");
  user::Type(*s.form.Edit2, "5");
  // Another program rewrote the archive with one more chunk at its front.
  const Bytes changed = [&] {
    Bytes b = ArchiveBytes().other(0x20, 1, 4).bytes();
    b.insert(b.end(), s.original.begin(), s.original.end());
    return b;
  }();
  fixture::writeFileBytes(s.path, changed);
  user::Click(*s.form.Button1);
  EXPECT_EQ(s.script.MessageTexts(),
            std::vector<std::string>{"The archive " + s.path + " has changed since it was opened; open it again."});
  EXPECT_EQ(s.script.Messages().at(0).kind, TMessageKind::Error);
  EXPECT_EQ(fixture::readFileBytes(s.path), changed);
}

// Numbers the boxes cannot show as they are stored: NaNs with payloads, an
// infinity and a negative zero in the second mesh. With the focus in its
// "NAN" box, a click on another mesh goes on (the box was not changed), and
// the write-back puts the stored bits back unchanged beside the edit of the
// third mesh. A box the user changed to "NAN" is still refused.
TEST(MeshposeWindow, BoxesLeftAsShownKeepTheArchivesBits) {
  OpenedSample s("pose_window_nan.dat");
  struct Stored {
    std::int64_t at;
    std::uint32_t bits;
  };
  const Stored stored[] = {
      {s.PlacementBody(1) + 26, 0x7FC12345u},  // Edit1: quiet NaN with a payload
      {s.PlacementBody(1) + 34, 0x80000000u},  // Edit2: -0
      {s.PlacementBody(1) + 30, 0xFF800000u},  // Edit3: -INF
      {s.MatrixBody(1) + 8, 0x7F800001u},      // Edit7: signalling NaN
      {s.MatrixBody(1) + 16, 0xFFFFFFFFu},     // Edit8: negative NaN, full payload
  };
  Bytes odd = s.original;
  for (const Stored& v : stored) archive::storeU32le(&odd.at(static_cast<std::size_t>(v.at)), v.bits);
  fixture::writeFileBytes(s.path, odd);
  s.script.Choose(s.path);
  user::Click(*s.form.Button2);
  user::ClickItem(*s.form.ListBox1, 1);
  EXPECT_EQ(s.form.Edit1->Text, "NAN");
  EXPECT_EQ(s.form.Edit2->Text, "0");
  EXPECT_EQ(s.form.Edit3->Text, "-INF");

  user::Focus(*s.form.Edit1);
  user::Leave(*s.form.Edit1);
  EXPECT_EQ(s.form.ActiveControl, s.form.Edit2);
  EXPECT_TRUE(user::ClickItem(*s.form.ListBox1, 2));
  EXPECT_EQ(BoxTexts(s.form), kTurretTexts);
  user::Type(*s.form.Edit12, "0.25");
  user::Click(*s.form.Button1);
  EXPECT_EQ(s.script.MessageTexts(), std::vector<std::string>{"OK"});
  EXPECT_EQ(fixture::readFileBytes(s.path), Patched(odd, s.MatrixBody(2) + 28, 0.25f));

  // Typed back in, the same text is taken as shown; any other text converts.
  user::ClickItem(*s.form.ListBox1, 1);
  user::Type(*s.form.Edit3, "1");
  user::Type(*s.form.Edit3, "-INF");
  user::Type(*s.form.Edit1, "nan");
  EXPECT_FALSE(user::ClickItem(*s.form.ListBox1, 0));
  EXPECT_EQ(s.script.MessageTexts().back(), "'nan' is not a valid floating point value.");
  EXPECT_EQ(s.form.ListBox1->ItemIndex, 1);
}
