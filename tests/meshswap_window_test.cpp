// meshswap's window driven headless: choosing the files, the replace run,
// and what the window shows when a run fails.
#include "meshswap/Unit1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/archive_bytes.h"
#include "gltf/swap_gltf.h"
#include "meshswap/mesh_swap.h"
#include "meshswap/rewrite.h"
#include "meshswap/texts.h"
#include "platform/strings.h"
#include "tests/support/form_driver.h"

using fixture::Bytes;
using meshswap::TForm1;

namespace {

const char kTitle[] = "meshswap";
const std::string kSample = SAMPLES_DIR "/sample.dat";
const std::string kWing = TESTDATA_DIR "/obj/dialect/wing.obj";
const std::string kThreeMeshes = TESTDATA_DIR "/obj/dialect/three_meshes.obj";

std::string WriteText(const std::string& name, const std::string& text) {
  const std::string path = fixture::fixturePath(name);
  fixture::writeFileBytes(path, Bytes(text.begin(), text.end()));
  return path;
}

// What RunReplace itself writes for these files, for comparison with what the
// window writes.
Bytes Replaced(const std::string& source, const std::string& obj) {
  const std::string path = fixture::fixturePath("window_expected.dat");
  ObjTables tables;
  RunReplace(source, obj, path, tables);
  return fixture::readFileBytes(path);
}

const std::vector<std::string> kOk = {"ok"};

std::vector<std::string> DialogNames(const GuiScript& script) {
  std::vector<std::string> names;
  for (const TOpenDialog* dialog : script.Dialogs()) names.push_back(dialog->Name);
  return names;
}

}  // namespace

// The OBJ file's dialog opens where the archive was chosen, and the save
// dialog beside the source archive even after an OBJ file from elsewhere.
TEST(MeshswapWindow, TheDialogsOpenBesideTheSourceArchive) {
  GuiScript script(kTitle);
  TForm1 form;
  script.Choose(kSample).Choose(kWing).Cancel();
  user::Click(*form.Button3);
  user::Click(*form.Button2);
  const std::string samples = SAMPLES_DIR "/";
  EXPECT_EQ(script.StartFolders(), (std::vector<std::string>{"", samples, samples}));

  script.Forget();  // each dialog again opens at its own last choice
  script.Choose(kSample).Choose(kWing).Cancel();
  user::Click(*form.Button3);
  user::Click(*form.Button2);
  EXPECT_EQ(script.StartFolders(), (std::vector<std::string>{samples, ExtractFilePath(kWing), samples}));
}

// Each row starts from a window whose boxes already show an earlier choice.
TEST(MeshswapWindow, OpenChoosesTheArchiveThenTheObjFile) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;  // empty: cancelled
    std::vector<std::string> dialogs;
    std::string edit1, edit2;
  };
  const Case cases[] = {
      {"both chosen", {"/models/ship.dat", "/models/ship.obj"}, {"OpenDialog2", "OpenDialog1"}, "/models/ship.dat",
       "/models/ship.obj"},
      // The dialogs add their own default extensions.
      {"names without extension", {"/models/ship", "/models/new"}, {"OpenDialog2", "OpenDialog1"},
       "/models/ship.dat", "/models/new.obj"},
      {"archive dialog cancelled", {""}, {"OpenDialog2"}, "/old/a.dat", "/old/a.obj"},
      {"OBJ dialog cancelled", {"/models/ship.dat", ""}, {"OpenDialog2", "OpenDialog1"}, "/models/ship.dat",
       "/old/a.obj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuiScript script(kTitle);
    TForm1 form;
    script.Choose("/old/a.dat").Choose("/old/a.obj");
    user::Click(*form.Button3);
    script.Forget();
    for (const std::string& answer : c.answers) {
      if (answer.empty()) script.Cancel();
      else script.Choose(answer);
    }
    user::Click(*form.Button3);
    EXPECT_EQ(DialogNames(script), c.dialogs);
    EXPECT_EQ(form.Edit1->Text, c.edit1);
    EXPECT_EQ(form.Edit2->Text, c.edit2);
    EXPECT_TRUE(script.Messages().empty());
  }
}

TEST(MeshswapWindow, ReplaceDoesNothingWithoutAnObjFileOrAnOutput) {
  {
    // Edit2 empty: the archive was chosen, the OBJ dialog cancelled.
    GuiScript script(kTitle);
    TForm1 form;
    script.Choose(kSample).Cancel();
    user::Click(*form.Button3);
    script.Forget();
    user::Click(*form.Button2);
    EXPECT_TRUE(script.Dialogs().empty());
    EXPECT_TRUE(script.Messages().empty());
  }
  // The save dialog cancelled after a complete run: its earlier choice is not
  // written again.
  const std::string output = fixture::fixturePath("window_not_again.dat");
  GuiScript script(kTitle);
  TForm1 form;
  script.Choose(kSample).Choose(kWing).Choose(output);
  user::Click(*form.Button3);
  user::Click(*form.Button2);
  ASSERT_EQ(script.MessageTexts(), kOk);
  std::filesystem::remove(output);
  script.Forget();
  script.Cancel();
  user::Click(*form.Button2);
  EXPECT_EQ(DialogNames(script), std::vector<std::string>{"SaveDialog1"});
  EXPECT_TRUE(script.Messages().empty());
  EXPECT_FALSE(std::filesystem::exists(output));
}

// Two runs in one window: the tables it keeps are refilled, so the second
// (a smaller model, over the first run's output) writes what a fresh run
// writes.
TEST(MeshswapWindow, ReplaceWritesTheNewArchiveThenSaysOk) {
  const std::string output = fixture::fixturePath("window_out.dat");
  std::filesystem::remove(output);
  const Bytes sample = fixture::readFileBytes(kSample);
  GuiScript script(kTitle);
  TForm1 form;
  for (const std::string& obj : {kThreeMeshes, kWing}) {
    SCOPED_TRACE(obj);
    script.Forget();
    script.Choose(kSample).Choose(obj).Choose(output);
    user::Click(*form.Button3);
    user::Click(*form.Button2);
    EXPECT_EQ(DialogNames(script), (std::vector<std::string>{"OpenDialog2", "OpenDialog1", "SaveDialog1"}));
    EXPECT_EQ(fixture::readFileBytes(output), Replaced(kSample, obj));
    EXPECT_EQ(script.MessageTexts(), kOk);
    EXPECT_EQ(script.Messages().at(0).kind, TMessageKind::Information);
    EXPECT_EQ(script.Messages().at(0).caption, kTitle);
  }
  EXPECT_EQ(fixture::readFileBytes(kSample), sample);
}

// A failed run shows its message in the error box, not "ok", and leaves an
// existing file of the output's name as it was; the window stays usable.
TEST(MeshswapWindow, AFailedReplaceShowsTheErrorAndKeepsTheOldOutput) {
  const std::string source = fixture::fixturePath("window_source.dat");
  const std::string output = fixture::fixturePath("window_kept.dat");
  const std::string missing = fixture::fixturePath("window_missing.dat");
  const std::string noTexture = WriteText("window_no_texture.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  const std::string badNumber = WriteText("window_bad_number.obj", "v 0 0 0\nv 1,5 0 0\n");
  const Bytes old{'o', 'l', 'd'};
  struct Case {
    const char* what;
    std::string source, obj, output;
    std::string message;
  };
  const Case cases[] = {
      // A message ending in ")" gets no full stop; any other gets one.
      {"a face corner without a texture number", source, noTexture, output, "List index out of bounds (1)"},
      {"a number with a comma", source, badNumber, output, "'1,5' is not a valid floating point value."},
      {"an OBJ file that is not there", source, missing, output, "Cannot open file " + missing + "."},
      {"an archive that is not there", missing, kWing, output, "Cannot open file " + missing + "."},
      {"the output is the source", source, kWing, source, "The output is the source archive itself: " + source + "."},
      {"the output is the OBJ file", source, output, output, "The output is the OBJ file itself: " + output + "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::writeFileBytes(source, fixture::readFileBytes(kSample));
    fixture::writeFileBytes(output, old);
    GuiScript script(kTitle);
    TForm1 form;
    script.Choose(c.source).Choose(c.obj).Choose(c.output);
    user::Click(*form.Button3);
    user::Click(*form.Button2);
    EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(script.Messages().at(0).kind, TMessageKind::Error);
    EXPECT_EQ(script.Messages().at(0).caption, kTitle);
    EXPECT_EQ(fixture::readFileBytes(output), old);
    EXPECT_EQ(fixture::readFileBytes(source), fixture::readFileBytes(kSample));

    // The next run from the same window goes through.
    script.Forget();
    script.Choose(kSample).Choose(kWing).Choose(output);
    user::Click(*form.Button3);
    user::Click(*form.Button2);
    EXPECT_EQ(script.MessageTexts(), kOk);
    EXPECT_EQ(fixture::readFileBytes(output), Replaced(kSample, kWing));
  }
}

// The check box: unchecked at start; checked, replace puts each object of the
// OBJ file into the mesh of its name (with the by-name refusals in the error
// box); unchecked again, replace is the replace run as before.
TEST(MeshswapWindow, CheckedReplacePutsMeshesBackByName) {
  const std::string output = fixture::fixturePath("window_by_name.dat");
  const std::string expected = fixture::fixturePath("window_by_name_expected.dat");
  const std::string renamed = WriteText("window_renamed.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\no wing.001\nf 1/1 2/1 3/1\n");
  GuiScript script(kTitle);
  TForm1 form;
  EXPECT_FALSE(form.CheckBox1->Checked);
  EXPECT_EQ(form.CheckBox1->Caption, meshswap_text::CHECK_BY_NAME);
  user::Click(*form.CheckBox1);
  ASSERT_TRUE(form.CheckBox1->Checked);

  script.Choose(kSample).Choose(kWing).Choose(output);
  user::Click(*form.Button3);
  user::Click(*form.Button2);
  EXPECT_EQ(script.MessageTexts(), kOk);
  ObjTables tables;
  RunMeshSwap(kSample, kWing, expected, tables, MeshSwapRequest{true, 0, false});
  EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(expected));
  EXPECT_NE(fixture::readFileBytes(output), Replaced(kSample, kWing));

  script.Forget();
  const Bytes before = fixture::readFileBytes(output);
  script.Choose(kSample).Choose(renamed).Choose(output);
  user::Click(*form.Button3);
  user::Click(*form.Button2);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(script.Messages()[0].kind, TMessageKind::Error);
  EXPECT_EQ(script.Messages()[0].text.rfind("Line 5 of the OBJ file: 'wing.001' names no mesh of the archive", 0), 0u);
  EXPECT_EQ(fixture::readFileBytes(output), before);

  script.Forget();
  user::Click(*form.CheckBox1);
  script.Choose(kSample).Choose(kWing).Choose(output);
  user::Click(*form.Button3);
  user::Click(*form.Button2);
  EXPECT_EQ(script.MessageTexts(), kOk);
  EXPECT_EQ(fixture::readFileBytes(output), Replaced(kSample, kWing));
}

// The model's open dialog offers glTF beside OBJ, OBJ first; a .glb goes back
// by name with its moved nodes' placements, whatever the check box says.
TEST(MeshswapWindow, AGltfModelGoesBackByNameWithItsPlacements) {
  const std::string model = TESTDATA_DIR "/gltf/sample-edited.glb";
  const std::string output = fixture::fixturePath("window_gltf.dat");
  const std::string expected = fixture::fixturePath("window_gltf_expected.dat");
  GuiScript script(kTitle);
  TForm1 form;
  EXPECT_EQ(form.OpenDialog1->Filter, "OBJ|*.obj|glTF binary (*.glb)|*.glb");
  EXPECT_EQ(form.OpenDialog1->FilterIndex, 1);
  script.Choose(kSample).Choose(model).Choose(output);
  user::Click(*form.Button3);
  EXPECT_TRUE(form.CheckBox1->Checked);
  EXPECT_FALSE(form.CheckBox1->Enabled);
  user::Click(*form.Button2);
  EXPECT_EQ(script.MessageTexts(), std::vector<std::string>{std::string("ok\n") + meshswap_text::MESSAGE_GLTF_BY_NAME});
  EXPECT_EQ(script.Messages().at(0).kind, TMessageKind::Information);
  gltf::GltfSwapRequest request;
  request.byName = true;
  request.placements = true;
  gltf::RunGltfSwap(kSample, model, expected, request);
  EXPECT_EQ(fixture::readFileBytes(output), fixture::readFileBytes(expected));
  EXPECT_NE(fixture::readFileBytes(output), fixture::readFileBytes(kSample));
}

// While a glTF model is chosen the check box shows the by-name run it gets,
// checked and out of reach; an OBJ file chosen again gives the box back as
// the user left it, and a cancelled model dialog changes nothing.
TEST(MeshswapWindow, TheCheckBoxShowsThatAGltfModelGoesBackByName) {
  const std::string glb = TESTDATA_DIR "/gltf/sample-edited.glb";
  struct Step {
    const char* model;  // nullptr: the model dialog cancelled
    bool checked, enabled;
  };
  struct Case {
    const char* what;
    bool userChecked;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"unchecked, glb then OBJ", false, {{glb.c_str(), true, false}, {kWing.c_str(), false, true}}},
      {"checked, glb then OBJ", true, {{glb.c_str(), true, false}, {kWing.c_str(), true, true}}},
      {"glb twice, then OBJ",
       false,
       {{glb.c_str(), true, false}, {glb.c_str(), true, false}, {kWing.c_str(), false, true}}},
      {"glb, cancelled, then OBJ",
       false,
       {{glb.c_str(), true, false}, {nullptr, true, false}, {kWing.c_str(), false, true}}},
      {"OBJ only", true, {{kWing.c_str(), true, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuiScript script(kTitle);
    TForm1 form;
    if (c.userChecked) user::Click(*form.CheckBox1);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.model ? step.model : "cancelled");
      script.Forget();
      script.Choose(kSample);
      if (step.model) script.Choose(step.model);
      else script.Cancel();
      user::Click(*form.Button3);
      EXPECT_EQ(form.CheckBox1->Checked, step.checked);
      EXPECT_EQ(form.CheckBox1->Enabled, step.enabled);
    }
  }
}
