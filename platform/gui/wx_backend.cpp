// The wxWidgets backend: a form becomes a frame with a panel and one native
// widget per control. The form's members are the truth; Sync copies them to
// the widgets after every event and before every modal box, and native input
// goes back through user:: so the focus order and the trampoline are the same
// as headless. The programs need only this file; what the window tests and
// the screenshot tool see and do is in wx_inspect.cpp.
#include "platform/gui/wx_backend.h"

#include <wx/wx.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/fontenum.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/exceptions.h"
#include "platform/gui/wx_internal.h"
#include "platform/text_codec.h"

using gui_wx::LabelWidget;

namespace {

// ---- texts ------------------------------------------------------------------

wxString FromGbk(const std::string& gbk) { return wxString::FromUTF8(GbkToUtf8(gbk)); }
wxString FromNative(const std::string& path) { return wxString::FromUTF8(NativeToUtf8(path)); }
std::string ToGbk(const wxString& s) { return Utf8ToGbk(s.utf8_string()); }
std::string ToNative(const wxString& s) { return Utf8ToNative(s.utf8_string()); }

wxString EditText(const TEdit& edit) { return edit.TextIsPath ? FromNative(edit.Text) : FromGbk(edit.Text); }

// ---- fonts and colours --------------------------------------------------------

// Faces that hold Simplified Chinese, in order of preference.
const char* const kChineseFaces[] = {"WenQuanYi Micro Hei", "Noto Sans CJK SC", "Noto Sans SC",
                                     "Source Han Sans SC", "Droid Sans Fallback", "AR PL UMing CN"};

bool HasNonAscii(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The face to use for a font name that may not be installed here: the
// programs name Windows fonts ("MS Sans Serif", "宋体").
wxString ResolveFace(const TFont& font) {
  const wxString name = FromGbk(font.Name);
  if (!name.empty() && wxFontEnumerator::IsValidFacename(name)) return name;
  if (font.Charset == GB2312_CHARSET || HasNonAscii(font.Name)) {
    for (const char* face : kChineseFaces) {
      if (wxFontEnumerator::IsValidFacename(face)) return face;
    }
  }
  return wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName();
}

wxFont MakeFont(const TFont& font) {
  static std::map<std::tuple<std::string, int, int>, wxFont> cache;
  const auto key = std::make_tuple(font.Name, font.Height, static_cast<int>(font.Charset));
  auto at = cache.find(key);
  if (at != cache.end()) return at->second;
  // A negative height is the character height in pixels, a positive one the
  // cell height; the toolkit's pixel size is the character height.
  // (A cell holds the character and its internal leading, about 15% more.)
  const int pixels = std::max(1, font.Height < 0 ? -font.Height : (font.Height * 17 + 10) / 20);
  wxFont made(wxFontInfo(wxSize(0, pixels)).FaceName(ResolveFace(font)));
  cache.emplace(key, made);
  return made;
}

bool ApplyColour(wxWindow* widget, TColor colour) {
  switch (colour) {
    case clBtnFace: return widget->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    case clWindow: return widget->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    case clWindowText: return widget->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    case clDefault: break;
  }
  return false;
}

// The label widget's flags for the label's placing of its text.
int LabelAlignment(const TLabel& label) {
  int flags = 0;
  switch (label.Alignment) {
    case taLeftJustify: flags |= wxALIGN_LEFT; break;
    case taRightJustify: flags |= wxALIGN_RIGHT; break;
    case taCenter: flags |= wxALIGN_CENTER_HORIZONTAL; break;
  }
  switch (label.Layout) {
    case tlTop: flags |= wxALIGN_TOP; break;
    case tlCenter: flags |= wxALIGN_CENTER_VERTICAL; break;
    case tlBottom: flags |= wxALIGN_BOTTOM; break;
  }
  return flags;
}

// ---- the window of one form -------------------------------------------------------

class MeshApp : public wxApp {
 public:
  bool OnInit() override { return true; }
  // Handlers run through the trampoline, so these only catch what escapes the
  // loop itself: shown, and the loop ends.
  bool OnExceptionInMainLoop() override {
    Application->ShowCurrentException();
    return false;
  }
  void OnUnhandledException() override { Application->ShowCurrentException(); }
};

// What was last copied to a widget, so Sync touches only what changed.
struct Peer {
  TControl* control = nullptr;
  wxWindow* widget = nullptr;
  bool fresh = true;  // nothing copied yet
  wxRect rect;
  bool enabled = true, visible = true, readOnly = false, checked = false;
  std::string text;
  std::uint64_t revision = ~std::uint64_t(0);
  int itemIndex = -2;
  TFont font;
};

class FormWindow;
std::vector<FormWindow*> openWindows;

void SyncAll();

// Runs input that came from a widget, then mirrors what the handlers changed.
template <class Action>
void UserAction(Action&& action) {
  action();
  SyncAll();
}

class FormWindow : public wxFrame {
 public:
  explicit FormWindow(TForm& form)
      : wxFrame(nullptr, wxID_ANY, FromGbk(form.Caption), wxPoint(form.Left, form.Top), wxDefaultSize,
                FrameStyle(form)),
        form_(form) {
    form_.Peer = this;
    openWindows.push_back(this);
    panel_ = new wxPanel(this, wxID_ANY, wxPoint(0, 0), wxSize(form.ClientWidth, form.ClientHeight),
                         wxTAB_TRAVERSAL);
    ApplyColour(panel_, form.Color);
    panel_->SetFont(MakeFont(form.Font));
    SetClientSize(form.ClientWidth, form.ClientHeight);
    if (form.BorderStyle != bsSizeable) {
      // A fixed border: the client area keeps its designed size.
      SetMinSize(GetSize());
      SetMaxSize(GetSize());
    }
    // Focusable controls first, in tab order (the toolkit tabs in creation
    // order), then the rest.
    for (TWinControl* control : form.TabOrderList()) CreateWidget(*control);
    for (const auto& component : form.Components()) {
      auto* control = dynamic_cast<TControl*>(component.get());
      if (control != nullptr && dynamic_cast<TWinControl*>(control) == nullptr) CreateWidget(*control);
    }
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      e.Skip();
      Detach();
    });
    Sync();
  }

  ~FormWindow() override { Detach(); }

  TForm& Form() { return form_; }
  wxPanel* Panel() { return panel_; }

  Peer* PeerOf(const TControl* control) {
    for (Peer& p : peers_) {
      if (p.control == control) return &p;
    }
    return nullptr;
  }

  // Copies the form's members to the widgets.
  void Sync() {
    if (detached_) return;
    syncing_ = true;
    const wxString caption = FromGbk(form_.Caption);
    if (GetTitle() != caption) SetTitle(caption);
    if (IsEnabled() != form_.Enabled) Enable(form_.Enabled);
    if (form_.FocusRefusals != seenRefusals_) {
      // An exit kept the focus: the widgets show the form again (the pressed
      // check box's mark, the clicked row) and the focus goes back.
      seenRefusals_ = form_.FocusRefusals;
      for (Peer& p : peers_) p.fresh = true;
      lastActive_ = nullptr;
    }
    for (Peer& p : peers_) SyncPeer(p);
    // Focus moved by the program (or chosen before the window showed).
    if (form_.ActiveControl != lastActive_) {
      Peer* p = PeerOf(form_.ActiveControl);
      if (p == nullptr || p->widget->IsShownOnScreen()) {
        lastActive_ = form_.ActiveControl;
        if (p != nullptr) p->widget->SetFocus();
      }
    }
    syncing_ = false;
  }

 private:
  static long FrameStyle(const TForm& form) {
    long style = wxCAPTION | wxCLIP_CHILDREN;
    if (form.BorderIcons.Contains(biSystemMenu)) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (form.BorderIcons.Contains(biMinimize)) style |= wxMINIMIZE_BOX;
    if (form.BorderStyle == bsSizeable) {
      style |= wxRESIZE_BORDER;
      if (form.BorderIcons.Contains(biMaximize)) style |= wxMAXIMIZE_BOX;
    }
    return style;
  }

  void Detach() {
    if (detached_) return;
    detached_ = true;
    form_.Peer = nullptr;
    openWindows.erase(std::remove(openWindows.begin(), openWindows.end(), this), openWindows.end());
  }

  wxRect DesignRect(const TControl& c) const { return wxRect(c.Left, c.Top, c.Width, c.Height); }

  void CreateWidget(TControl& control) {
    const wxPoint pos(control.Left, control.Top);
    const wxSize size(control.Width, control.Height);
    wxWindow* widget = nullptr;
    if (auto* button = dynamic_cast<TButton*>(&control)) {
      auto* w = new wxButton(panel_, wxID_ANY, FromGbk(button->Caption), pos, size);
      w->Bind(wxEVT_BUTTON, [button](wxCommandEvent&) { UserAction([&] { user::Click(*button); }); });
      widget = w;
    } else if (auto* box = dynamic_cast<TCheckBox*>(&control)) {
      auto* w = new wxCheckBox(panel_, wxID_ANY, FromGbk(box->Caption), pos, size);
      w->Bind(wxEVT_CHECKBOX, [box, w](wxCommandEvent&) {
        UserAction([&] {
          if (box->Checked != w->GetValue()) user::Click(*box);
        });
      });
      widget = w;
    } else if (auto* edit = dynamic_cast<TEdit*>(&control)) {
      long style = edit->BorderStyle == bsNone ? wxBORDER_NONE : wxBORDER_DEFAULT;
      auto* w = new wxTextCtrl(panel_, wxID_ANY, EditText(*edit), pos, size, style);
      w->Bind(wxEVT_TEXT, [this, edit, w](wxCommandEvent&) {
        if (syncing_) return;
        UserAction([&] {
          user::Type(*edit, edit->TextIsPath ? ToNative(w->GetValue()) : ToGbk(w->GetValue()));
        });
        // What the user typed is what the widget shows.
        if (Peer* p = PeerOf(edit)) p->text = edit->Text;
      });
      widget = w;
    } else if (auto* memo = dynamic_cast<TMemo*>(&control)) {
      long style = wxTE_MULTILINE | (memo->WordWrap ? wxTE_WORDWRAP : wxTE_DONTWRAP);
      if (memo->ScrollBars == ssVertical || memo->ScrollBars == ssBoth) style |= wxVSCROLL | wxTE_RICH2;
      if (memo->ScrollBars == ssHorizontal || memo->ScrollBars == ssBoth) style |= wxHSCROLL;
      auto* w = new wxTextCtrl(panel_, wxID_ANY, wxString(), pos, size, style);
      w->Bind(wxEVT_TEXT, [this, memo, w](wxCommandEvent&) {
        if (syncing_) return;
        UserAction([&] {
          user::Focus(*memo);
          std::vector<std::string> lines;
          wxStringTokenizer split(w->GetValue(), "\n", wxTOKEN_RET_EMPTY_ALL);
          while (split.HasMoreTokens()) lines.push_back(ToGbk(split.GetNextToken()));
          memo->Lines.Assign(std::move(lines));
          if (Peer* p = PeerOf(memo)) p->revision = memo->Lines.Revision();
        });
      });
      widget = w;
    } else if (auto* list = dynamic_cast<TListBox*>(&control)) {
      auto* w = new wxListBox(panel_, wxID_ANY, pos, size, 0, nullptr, wxLB_SINGLE);
      w->Bind(wxEVT_LISTBOX, [this, list](wxCommandEvent& e) {
        if (syncing_) return;
        const int index = e.GetInt();
        // After the focus change the same press queued, so the box that loses
        // the focus exits before the selection changes. When that exit keeps
        // the focus, the press is over: no second exit, no selection.
        const unsigned refusals = list->Owner()->FocusRefusals;
        CallAfter([list, index, refusals] {
          if (list->Owner()->FocusRefusals != refusals) return;
          UserAction([&] { user::ClickItem(*list, index); });
        });
      });
      widget = w;
    } else if (auto* label = dynamic_cast<TLabel*>(&control)) {
      widget = new LabelWidget(panel_, *label);
    }
    if (widget == nullptr) return;

    if (!ApplyColour(widget, control.Color) && dynamic_cast<TLabel*>(&control) != nullptr) {
      widget->SetBackgroundColour(panel_->GetBackgroundColour());
    }
    if (auto* focusable = dynamic_cast<TWinControl*>(&control)) {
      widget->Bind(wxEVT_SET_FOCUS, [this, focusable](wxFocusEvent& e) {
        e.Skip();
        if (syncing_) return;
        // A press on a button, check box or list moves the focus before the
        // click or selection arrives; that event moves it in our model
        // itself, the exit first, so an exit that keeps the focus is asked
        // once per press.
        const bool pressing = wxGetMouseState().LeftIsDown() && (dynamic_cast<TButton*>(focusable) != nullptr ||
                                                                   dynamic_cast<TCheckBox*>(focusable) != nullptr ||
                                                                   dynamic_cast<TListBox*>(focusable) != nullptr);
        if (pressing) return;
        CallAfter([focusable] {
          if (focusable->Focused()) return;
          UserAction([&] { user::Focus(*focusable); });
        });
      });
    }
    Peer peer;
    peer.control = &control;
    peer.widget = widget;
    peers_.push_back(peer);
  }

  // The place a widget takes: the design rectangle, grown where an auto-sized
  // label's text or an auto-sized edit box's font needs more room.
  wxRect PlaceOf(const Peer& p) {
    wxRect r = DesignRect(*p.control);
    if (auto* label = dynamic_cast<TLabel*>(p.control); label != nullptr && label->AutoSize) {
      wxClientDC dc(p.widget);
      dc.SetFont(p.widget->GetFont());
      const wxSize text = dc.GetMultiLineTextExtent(FromGbk(label->Caption));
      r.width = std::max(r.width, text.x);
      r.height = std::max(r.height, text.y);
    }
    return r;
  }

  void SyncPeer(Peer& p) {
    TControl& c = *p.control;
    const TFont font = form_.EffectiveFont(c);
    if (!(font == p.font)) {
      p.font = font;
      p.widget->SetFont(MakeFont(font));
      p.rect = wxRect();  // an auto-sized label measures anew
    }
    if (auto* button = dynamic_cast<TButton*>(&c)) {
      SyncLabel(p, button->Caption);
    } else if (auto* box = dynamic_cast<TCheckBox*>(&c)) {
      SyncLabel(p, box->Caption);
      if (p.fresh || p.checked != box->Checked) {
        p.checked = box->Checked;
        static_cast<wxCheckBox*>(p.widget)->SetValue(box->Checked);
      }
    } else if (auto* edit = dynamic_cast<TEdit*>(&c)) {
      auto* w = static_cast<wxTextCtrl*>(p.widget);
      if (p.fresh || p.text != edit->Text) {
        p.text = edit->Text;
        w->ChangeValue(EditText(*edit));
      }
      if (p.fresh || p.readOnly != edit->ReadOnly) {
        p.readOnly = edit->ReadOnly;
        w->SetEditable(!edit->ReadOnly);
      }
    } else if (auto* memo = dynamic_cast<TMemo*>(&c)) {
      auto* w = static_cast<wxTextCtrl*>(p.widget);
      if (p.revision != memo->Lines.Revision()) {
        p.revision = memo->Lines.Revision();
        wxString all;
        for (int i = 0; i < memo->Lines.Count(); ++i) {
          if (i > 0) all += '\n';
          all += FromGbk(memo->Lines[i]);
        }
        w->ChangeValue(all);
      }
      if (p.fresh || p.readOnly != memo->ReadOnly) {
        p.readOnly = memo->ReadOnly;
        w->SetEditable(!memo->ReadOnly);
      }
    } else if (auto* list = dynamic_cast<TListBox*>(&c)) {
      auto* w = static_cast<wxListBox*>(p.widget);
      bool reselect = p.fresh || p.itemIndex != list->ItemIndex;
      if (p.revision != list->Items.Revision()) {
        p.revision = list->Items.Revision();
        wxArrayString items;
        for (const std::string& item : list->Items) items.Add(FromGbk(item));
        w->Set(items);
        reselect = true;
      }
      if (reselect) {
        p.itemIndex = list->ItemIndex;
        if (list->ItemIndex >= 0 && list->ItemIndex < static_cast<int>(w->GetCount())) {
          w->SetSelection(list->ItemIndex);
        } else {
          w->SetSelection(wxNOT_FOUND);
        }
      }
    } else if (auto* label = dynamic_cast<TLabel*>(&c)) {
      auto* w = static_cast<LabelWidget*>(p.widget);
      const wxString text = FromGbk(label->Caption);
      if (w->Text() != text) {
        w->SetText(text, LabelAlignment(*label));
        p.rect = wxRect();
      }
    }
    const wxRect place = PlaceOf(p);
    if (place != p.rect) {
      p.rect = place;
      p.widget->SetSize(place);
    }
    if (p.fresh || p.enabled != c.Enabled) {
      p.enabled = c.Enabled;
      p.widget->Enable(c.Enabled);
    }
    if (p.fresh || p.visible != c.Visible) {
      p.visible = c.Visible;
      p.widget->Show(c.Visible);
    }
    p.fresh = false;
  }

  void SyncLabel(Peer& p, const std::string& caption) {
    if (!p.fresh && p.text == caption) return;
    p.text = caption;
    p.widget->SetLabel(FromGbk(caption));
  }

  TForm& form_;
  wxPanel* panel_ = nullptr;
  std::vector<Peer> peers_;
  TWinControl* lastActive_ = nullptr;
  unsigned seenRefusals_ = 0;
  bool syncing_ = false;
  bool detached_ = false;
};

void SyncAll() {
  const std::vector<FormWindow*> windows = openWindows;
  for (FormWindow* w : windows) w->Sync();
}

FormWindow* WindowOf(const TForm& form) { return static_cast<FormWindow*>(form.Peer); }

wxWindow* TopWindowForDialogs() {
  for (FormWindow* w : openWindows) {
    if (w->IsShown()) return w;
  }
  return nullptr;
}

// ---- dialogs and message boxes ---------------------------------------------------

bool toolkitRunning = false;

class WxHost : public TGuiHost {
 public:
  bool ExecuteDialog(TOpenDialog& dialog) override {
    if (!toolkitRunning) return false;
    SyncAll();
    long style = dialog.IsSaveDialog() ? wxFD_SAVE : wxFD_OPEN;
    if (dialog.Options.Contains(ofFileMustExist) && !dialog.IsSaveDialog()) style |= wxFD_FILE_MUST_EXIST;
    if (dialog.Options.Contains(ofOverwritePrompt) && dialog.IsSaveDialog()) style |= wxFD_OVERWRITE_PROMPT;
    const wxString initial = FromNative(dialog.FileName);
    wxString dir = FromNative(dialog.InitialDir);
    wxString name;
    if (!initial.empty()) {
      const int slash = initial.Find('/', true);
      if (dir.empty() && slash != wxNOT_FOUND) dir = initial.Left(static_cast<size_t>(slash));
      name = slash == wxNOT_FOUND ? initial : initial.Mid(static_cast<size_t>(slash) + 1);
    }
    const wxString title = dialog.Title.empty() ? wxString(wxFileSelectorPromptStr) : FromGbk(dialog.Title);
    wxFileDialog native(TopWindowForDialogs(), title, dir, name,
                        wxString::FromUTF8(gui_wx::WildcardFromFilter(GbkToUtf8(dialog.Filter))), style);
    if (dialog.FilterIndex > 0) native.SetFilterIndex(dialog.FilterIndex - 1);
    if (native.ShowModal() != wxID_OK) return false;
    dialog.FileName = WithDefaultExt(ToNative(native.GetPath()), dialog.DefaultExt);
    dialog.FilterIndex = native.GetFilterIndex() + 1;
    return true;
  }

  void ShowMessageBox(const std::string& text, TMessageKind kind, const std::string& caption) override {
    if (!toolkitRunning) {
      if (!caption.empty()) std::fprintf(stderr, "%s: ", GbkToUtf8(caption).c_str());
      std::fprintf(stderr, "%s\n", GbkToUtf8(text).c_str());
      return;
    }
    SyncAll();
    const long icon = kind == TMessageKind::Error ? wxICON_ERROR : wxICON_INFORMATION;
    wxMessageDialog box(TopWindowForDialogs(), FromGbk(text), FromGbk(caption), wxOK | icon);
    box.ShowModal();
  }
};

WxHost wxHost;

}  // namespace

// ---- the application ---------------------------------------------------------------

void TApplication::Initialize() {
  SetGuiHost(&wxHost);
  if (!gui_wx::StartToolkit()) throw Exception(gui_msg::kCannotOpenDisplay);
}

void TApplication::Run() {
  if (!gui_wx::StartToolkit()) throw Exception(gui_msg::kCannotOpenDisplay);
  TForm* main = MainForm();
  if (main != nullptr) {
    gui_wx::ShowForm(*main);
    wxTheApp->SetExitOnFrameDelete(true);
    wxTheApp->OnRun();
  }
  DestroyForms();
  gui_wx::StopToolkit();
}

namespace gui_wx {

bool StartToolkit() {
  if (toolkitRunning) return true;
  static int argc = 1;
  static char program[] = "mesh";
  static char* argv[] = {program, nullptr};
  wxApp::SetInstance(new MeshApp);
  if (!wxEntryStart(argc, argv)) return false;
  if (!wxTheApp->CallOnInit()) {
    wxEntryCleanup();
    return false;
  }
  toolkitRunning = true;
  return true;
}

void StopToolkit() {
  if (!toolkitRunning) return;
  toolkitRunning = false;
  wxTheApp->OnExit();
  wxEntryCleanup();
}

void ShowForm(TForm& form) {
  FormWindow* window = WindowOf(form);
  if (window == nullptr) window = new FormWindow(form);
  window->Show();
  window->Raise();
  ProcessEvents();
  window->Sync();
}

void CloseForm(TForm& form) {
  if (FormWindow* window = WindowOf(form)) {
    window->Destroy();
    ProcessEvents();
  }
}

void ProcessEvents() {
  if (!toolkitRunning) return;
  // A few rounds: handling deferred input can queue more.
  for (int round = 0; round < 4; ++round) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
  }
  wxTheApp->ProcessPendingEvents();
}

wxFrame* FrameOf(const TForm& form) { return WindowOf(form); }

wxWindow* ClientAreaOf(const TForm& form) {
  FormWindow* w = WindowOf(form);
  return w == nullptr ? nullptr : w->Panel();
}

wxWindow* WidgetOf(const TControl& control) {
  if (control.Owner() == nullptr) return nullptr;
  FormWindow* w = WindowOf(*control.Owner());
  if (w == nullptr) return nullptr;
  Peer* p = w->PeerOf(&control);
  return p == nullptr ? nullptr : p->widget;
}

// ---- the label: text placed both ways in a fixed area ---------------------------

LabelWidget::LabelWidget(wxWindow* parent, const TLabel& label)
    : wxWindow(parent, wxID_ANY, wxPoint(label.Left, label.Top), wxSize(label.Width, label.Height),
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE) {
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &LabelWidget::OnPaint, this);
}

void LabelWidget::SetText(const wxString& text, int alignment) {
  text_ = text;
  alignment_ = alignment;
  Refresh();
}

void LabelWidget::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  dc.SetBackground(wxBrush(GetBackgroundColour()));
  dc.Clear();
  dc.SetFont(GetFont());
  dc.SetTextForeground(IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                   : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  dc.DrawLabel(text_, wxNullBitmap, GetClientRect(), alignment_, -1, &drawn_);
}

// ---- pure helpers -------------------------------------------------------------------

std::string WildcardFromFilter(std::string_view filter) {
  if (filter.empty()) return "*";
  auto split = [](std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
      const std::size_t at = text.find(separator, start);
      parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
      if (at == std::string_view::npos) return parts;
      start = at + 1;
    }
  };
  std::vector<std::string_view> fields = split(filter, '|');
  // A last pattern without its description describes itself.
  if (fields.size() % 2 == 1) fields.push_back(fields.back());
  std::string out;
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    if (i > 0) out += '|';
    out.append(fields[i]);
    out += '|';
    // Each pattern as given (the dialog takes the extension it adds from the
    // first one) and, where the toolkit matches case-sensitively and the
    // pattern holds letters, a twin that matches either case.
    std::string patterns;
    for (std::string_view pattern : split(fields[i + 1], ';')) {
      if (!patterns.empty()) patterns += ';';
      patterns.append(pattern);
#ifdef __WXGTK__
      std::string folded;
      bool letters = false;
      for (char c : pattern) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80 && std::isalpha(u)) {
          letters = true;
          folded += '[';
          folded += static_cast<char>(std::tolower(u));
          folded += static_cast<char>(std::toupper(u));
          folded += ']';
        } else {
          folded += c;
        }
      }
      if (letters) {
        patterns += ';';
        patterns += folded;
      }
#endif
    }
    out += patterns;
  }
  return out;
}

}  // namespace gui_wx
