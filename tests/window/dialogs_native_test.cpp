// The programs' file dialogs as the window backend shows them: each says
// what it asks for, and meshpull's save dialog, before any archive was
// opened, proposes the name the program gives it.
#include <gtest/gtest.h>

#include "meshpose/Unit1.h"
#include "meshpull/Unit1.h"
#include "meshswap/Unit1.h"
#include "platform/gui/widget_view.h"
#include "tests/window/shown_form.h"

TEST(ProgramDialogs, EachSaysWhatItAsksFor) {
  Shown<meshpull::TForm1> pull;
  Shown<meshpose::TForm1> pose;
  Shown<meshswap::TForm1> swap;
  struct Case {
    TOpenDialog* dialog;
    const char* title;
  };
  const Case cases[] = {
      {pull.form.OpenDialog1, "选择要导出的模型文件"},
      {pull.form.SaveDialog1, "保存为OBJ文件"},
      {pose.form.OpenDialog1, "选择要修改坐标的模型文件"},
      {swap.form.OpenDialog2, "选择原始模型"},
      {swap.form.OpenDialog1, "选择替换模型"},
      {swap.form.SaveDialog1, "保存替换后的模型"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const gui_inspect::DialogView view = gui_inspect::InspectDialogShownBy([&c] { c.dialog->Execute(); });
    ASSERT_TRUE(view.shown);
    EXPECT_EQ(view.title, c.title);
  }
}

TEST(ProgramDialogs, MeshpullSavingBeforeAnOpenProposesDotObj) {
  Shown<meshpull::TForm1> shown;
  const gui_inspect::DialogView view = gui_inspect::InspectDialogShownBy([&shown] {
    gui_inspect::NativeClick(*shown.form.Button2);
    gui_inspect::ProcessEvents();
  });
  ASSERT_TRUE(view.shown);
  EXPECT_EQ(view.title, "保存为OBJ文件");
  EXPECT_EQ(view.proposedName, ".obj");
}
