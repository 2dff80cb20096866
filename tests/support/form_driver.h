// Drives forms headless in tests: a script answers the file dialogs and
// records every message box, and user:: (platform/gui/forms.h) acts as the
// user's mouse and keyboard.
//
//   GuiScript script;                       // installed until it goes out of scope
//   script.Choose(SAMPLES_DIR "/sample.dat");
//   user::Click(*form->Button1);            // the dialog takes the scripted answer
//   EXPECT_EQ(script.Messages().size(), 0u);
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/gui/backend_rules.h"
#include "platform/gui/forms.h"
#include "platform/text_codec.h"

// GBK bytes for a UTF-8 literal, so tests read as the window shows them.
inline std::string Gbk(std::string_view utf8) { return Utf8ToGbk(utf8); }

// Puts the application's repaint hook and pacing back as they were when the
// scope ends, for tests that watch the repaints.
struct RepaintHookRestored {
  TNotifyEvent before = Application->OnRepaint;
  std::chrono::milliseconds interval = Application->RepaintInterval;
  ~RepaintHookRestored() {
    Application->OnRepaint = before;
    Application->RepaintInterval = interval;
  }
};

class GuiScript : public TGuiHost {
 public:
  struct Shown {
    std::string text;  // GBK
    TMessageKind kind;
    std::string caption;  // GBK
  };

  // Installs the script and sets the application title (restored after);
  // no folder is remembered from earlier dialogs while it runs.
  explicit GuiScript(std::string title = "test app")
      : savedTitle_(Application->Title), savedFolder_(std::exchange(Application->LastDialogFolder, {})) {
    previous_ = SetGuiHost(this);
    Application->Title = std::move(title);
  }
  ~GuiScript() override {
    SetGuiHost(previous_);
    Application->Title = savedTitle_;
    Application->LastDialogFolder = savedFolder_;
    EXPECT_TRUE(answers_.empty()) << answers_.size() << " scripted dialog answer(s) left unused";
  }
  GuiScript(const GuiScript&) = delete;
  GuiScript& operator=(const GuiScript&) = delete;

  // The next dialog chooses nativePath (the default extension is added as the
  // dialog would) / is cancelled.
  GuiScript& Choose(std::string nativePath) {
    answers_.push_back(std::move(nativePath));
    return *this;
  }
  GuiScript& Cancel() {
    answers_.push_back(std::nullopt);
    return *this;
  }
  // Every dialog from now on is the native one of the host it replaced (a
  // window backend's, which the test drives); message boxes stay here.
  GuiScript& NativeDialogs() {
    nativeDialogs_ = true;
    return *this;
  }

  const std::vector<Shown>& Messages() const { return messages_; }
  // The texts of the boxes shown, in order.
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const Shown& shown : messages_) texts.push_back(shown.text);
    return texts;
  }
  // The dialogs executed, in order, and the folder each opened in.
  const std::vector<const TOpenDialog*>& Dialogs() const { return dialogs_; }
  const std::vector<std::string>& StartFolders() const { return startFolders_; }
  void Forget() {
    messages_.clear();
    dialogs_.clear();
    startFolders_.clear();
  }

  bool ExecuteDialog(TOpenDialog& dialog) override {
    dialogs_.push_back(&dialog);
    startFolders_.push_back(gui_rules::StartOf(dialog).folder);
    if (nativeDialogs_ && previous_ != nullptr) return previous_->ExecuteDialog(dialog);
    if (answers_.empty()) {
      ADD_FAILURE() << "dialog " << dialog.Name << " executed without a scripted answer";
      return false;
    }
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    if (!answer) return false;
    dialog.FileName = WithDefaultExt(*answer, dialog.DefaultExt);
    return true;
  }
  void ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) override {
    messages_.push_back({text, kind, caption});
  }
  // Second forms' windows are the host's it replaced (a window backend's,
  // in the window tests).
  void FormShown(TForm& form) override {
    if (previous_ != nullptr) previous_->FormShown(form);
  }
  void FormHidden(TForm& form) override {
    if (previous_ != nullptr) previous_->FormHidden(form);
  }
  void FormDestroyed(TForm& form) override {
    if (previous_ != nullptr) previous_->FormDestroyed(form);
  }

 private:
  TGuiHost* previous_ = nullptr;
  bool nativeDialogs_ = false;
  std::string savedTitle_;
  std::string savedFolder_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<Shown> messages_;
  std::vector<const TOpenDialog*> dialogs_;
  std::vector<std::string> startFolders_;
};
