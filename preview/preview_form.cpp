/*
 * Shows archive meshes in a window and keeps the camera, selection and status line in step with
 * the controls. Handlers change the state and call Changed; the drawing itself happens later in
 * PaintBox1Paint, which gathers the scene, frames it if needed and renders it. Clearing framed_ is
 * how other methods ask for a new framing, which then waits for that paint. Geometry is loaded
 * through Load, reached from SceneShown and ShowStatus, so a mesh is read at its first use and
 * kept in meshes_.
 */
#include "preview/preview_form.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "preview/texts.h"

namespace preview {

namespace {

constexpr int ROW_HEIGHT = 25;  // the row of switches under the picture
constexpr int STATUS_HEIGHT = 18;
constexpr int MARGIN = 6;
// A key press turns the model as a drag of this many pixels does.
constexpr float KEY_TURN_PIXELS = 30;
// Wheel delta that counts as one zoom step.
constexpr int WHEEL_NOTCH = 120;

}  // namespace

// ---- controls -----------------------------------------------------------------

TPreviewForm::TPreviewForm() {
  using namespace preview_text;
  Caption = FORM_CAPTION;
  ClientWidth = 560;
  ClientHeight = 460;
  BorderStyle = bsSizeable;
  BorderIcons = {biSystemMenu, biMinimize, biMaximize};
  Color = clBtnFace;
  Font = {"MS Reference Sans Serif", -11, fcDefault};

  PaintBox1 = Add<TPaintBox>("PaintBox1");
  PaintBox1->OnPaint = [this] { PaintBox1Paint(); };
  PaintBox1->OnMouseDown = [this](TMouseButton b, TShiftState s, int x, int y) { PaintBox1MouseDown(b, s, x, y); };
  PaintBox1->OnMouseMove = [this](TShiftState s, int x, int y) { PaintBox1MouseMove(s, x, y); };
  PaintBox1->OnMouseUp = [this](TMouseButton b, TShiftState s, int x, int y) { PaintBox1MouseUp(b, s, x, y); };
  PaintBox1->OnMouseWheel = [this](int delta, TShiftState s, int x, int y) { PaintBox1MouseWheel(delta, s, x, y); };
  PaintBox1->OnDblClick = [this] { Button1Click(); };
  PaintBox1->OnKeyDown = [this](int key, TShiftState s) { PaintBox1KeyDown(key, s); };

  CheckBox1 = Add<TCheckBox>("CheckBox1");
  CheckBox1->Caption = CHECK_WHOLE_ARCHIVE;
  CheckBox1->OnClick = [this] { CheckBox1Click(); };
  CheckBox2 = Add<TCheckBox>("CheckBox2");
  CheckBox2->Caption = CHECK_WIREFRAME;
  // The paint reads this switch itself, so a repaint is enough; the projection switch below has to
  // be stored in camera_.
  CheckBox2->OnClick = [this] { Changed(); };
  CheckBox3 = Add<TCheckBox>("CheckBox3");
  CheckBox3->Caption = CHECK_ORTHOGRAPHIC;
  CheckBox3->OnClick = [this] {
    camera_.orthographic = CheckBox3->Checked;
    Changed();
  };
  Button1 = Add<TButton>("Button1");
  Button1->Caption = BUTTON_RESET;
  Button1->OnClick = [this] { Button1Click(); };
  Label1 = Add<TLabel>("Label1");
  Label1->AutoSize = false;
  Label1->Layout = tlCenter;

  // Hooked up once every control exists, because FormResize runs Layout, which uses each of them.
  OnResize = [this] { FormResize(); };
  Layout();
}

TPreviewForm::~TPreviewForm() = default;

// Works upward from the bottom edge, and the picture gets what remains. At a client height of 460
// the status line starts at 440, the switch row at 413, and the picture is 407 high.
void TPreviewForm::Layout() {
  const int status = ClientHeight - STATUS_HEIGHT - 2;
  const int row = status - ROW_HEIGHT - 2;
  PaintBox1->SetBounds(0, 0, ClientWidth, std::max(0, row - MARGIN));
  // The switches from the left, without a gap where the whole-archive one
  // is not offered.
  int left = MARGIN;
  CheckBox1->SetBounds(left, row + 4, 120, 17);
  if (CheckBox1->Visible) left += 128;
  CheckBox2->SetBounds(left, row + 4, 60, 17);
  CheckBox3->SetBounds(left + 68, row + 4, 60, 17);
  // Right-aligned while there is room, but never over the switches: with the first switch visible
  // left is 134, so the button stands at 464 in a 560 wide window and stops at 270 in a narrow
  // one.
  Button1->SetBounds(std::max(left + 136, ClientWidth - MARGIN - 90), row, 90, ROW_HEIGHT);
  Label1->SetBounds(MARGIN, status, std::max(0, ClientWidth - 2 * MARGIN), STATUS_HEIGHT);
}

// ---- what the program tells it -----------------------------------------------------

void TPreviewForm::SetMeshes(std::vector<PreviewMesh> meshes, MeshLoader loader, int selected) {
  meshes_ = std::move(meshes);
  loader_ = std::move(loader);
  // Checked against the new list, so it must follow the assignment of meshes_. An index outside it
  // becomes -1: with 3 meshes, 3 selects nothing.
  selected_ = selected >= 0 && static_cast<std::size_t>(selected) < meshes_.size() ? selected : -1;
  framed_ = false;
  ShowStatus();
  Changed();
}

void TPreviewForm::Select(int index) {
  const int selected = index >= 0 && static_cast<std::size_t>(index) < meshes_.size() ? index : -1;
  // Selecting the same mesh again keeps the view the user has turned.
  if (selected == selected_) return;
  selected_ = selected;
  // Alone, the new mesh is framed; in the whole archive only the highlight
  // moves, so the user keeps the view they chose.
  if (!CheckBox1->Checked) framed_ = false;
  ShowStatus();
  Changed();
}

void TPreviewForm::MoveMesh(int index, render::Vec3 offset) {
  if (index < 0 || static_cast<std::size_t>(index) >= meshes_.size()) return;
  // Stored even while one mesh is shown alone, where offsets play no part, so that the
  // whole-archive view finds it later.
  meshes_[static_cast<std::size_t>(index)].offset = offset;
  if (CheckBox1->Checked) Changed();
}

void TPreviewForm::OfferWholeArchive(bool offered) {
  CheckBox1->Visible = offered;
  Layout();
  // A hidden switch cannot be cleared by the user; left checked, it would keep SceneShown on the
  // whole archive.
  if (!offered && CheckBox1->Checked) {
    CheckBox1->Checked = false;
    framed_ = false;
    Changed();
  }
  ShowStatus();
}

void TPreviewForm::PlaceBeside(const TForm& program) {
  // Room for the program window's frame between the two.
  constexpr int FRAME_ROOM = 24;
  Left = program.Left + program.ClientWidth + FRAME_ROOM;
  Top = program.Top;
}

void TPreviewForm::Open() {
  // Must come first: ShowStatus does nothing while the form is not visible.
  Show();
  ShowStatus();
  Changed();
}

// ---- handlers -------------------------------------------------------------------

void TPreviewForm::PaintBox1Paint() {
  using namespace preview_text;
  const int width = PaintBox1->PixelWidth(), height = PaintBox1->PixelHeight();
  if (width <= 0 || height <= 0) return;
  // The scene points into meshes_, so the list must not change until Draw is done. Building it
  // also loads the geometry that Frame measures.
  const render::Scene scene = SceneShown();
  if (!framed_) Frame(false);
  if (!renderer_) renderer_ = std::make_unique<render::Renderer>();
  render::Options options;
  options.width = std::min(width, render::MAX_PICTURE_SIZE);
  options.height = std::min(height, render::MAX_PICTURE_SIZE);
  options.wireframe = CheckBox2->Checked;
  render::Picture picture;
  // The pixel buffer is lent to the renderer and handed back after drawing, so its memory can be
  // reused from one paint to the next.
  picture.rgb = std::move(PaintBox1->Picture.Rgb);
  lastStats_ = renderer_->Draw(scene, camera_, options, picture);
  PaintBox1->Picture = TPicture{picture.width, picture.height, std::move(picture.rgb)};

  std::string message;
  // The load problem is tested first, since a mesh that could not be read has no triangles either
  // and would get the less useful message. In the whole archive a message appears only if bad
  // triangles explain the empty picture: 7 non-finite and 3 with a bad index out of 10 do, while a
  // model merely out of view does not.
  if (!CheckBox1->Checked && selected_ >= 0) {
    const PreviewMesh& shown = meshes_[static_cast<std::size_t>(selected_)];
    if (!shown.problem.empty()) message = Format(MESSAGE_UNREADABLE, shown.problem);
    else if (shown.mesh.triangles.empty()) message = MESSAGE_NO_TRIANGLES;
    else if (lastStats_.nonFinite == lastStats_.triangles) message = MESSAGE_NOT_FINITE;
  } else if (CheckBox1->Checked && lastStats_.triangles > 0 && lastStats_.drawn == 0 &&
             lastStats_.nonFinite + lastStats_.badIndex == lastStats_.triangles) {
    message = MESSAGE_NOTHING_DRAWN;
  }
  // Assigned even when empty, which removes the message of an earlier paint.
  PaintBox1->Message = message;
}

void TPreviewForm::PaintBox1MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  dragging_ = true;
  // Decided at the press and kept for the whole drag, so letting go of Shift midway does not
  // switch from moving to turning.
  panning_ = button != mbLeft || shift.Shift;
  lastX_ = x;
  lastY_ = y;
}

void TPreviewForm::PaintBox1MouseMove(TShiftState, int x, int y) {
  if (!dragging_) return;
  const float dx = static_cast<float>(x - lastX_), dy = static_cast<float>(y - lastY_);
  // Each move applies only the distance since the previous one, so the last position advances
  // every time.
  lastX_ = x;
  lastY_ = y;
  if (dx == 0 && dy == 0) return;
  camera_ = panning_ ? render::Pan(camera_, dx, dy, PaintBox1->PixelHeight()) : render::Orbit(camera_, dx, dy);
  Changed();
}

void TPreviewForm::PaintBox1MouseUp(TMouseButton, TShiftState, int, int) { dragging_ = false; }

void TPreviewForm::PaintBox1MouseWheel(int delta, TShiftState, int, int) {
  // Division drops the remainder: 250 gives 2 notches, and 30 gives 0, which the next step raises
  // to 1.
  int notches = delta / WHEEL_NOTCH;
  // A touchpad's smaller steps still zoom.
  if (notches == 0 && delta != 0) notches = delta > 0 ? 1 : -1;
  if (notches == 0) return;
  camera_ = render::Zoom(camera_, notches);
  Changed();
}

void TPreviewForm::PaintBox1KeyDown(int key, TShiftState) {
  switch (key) {
    case 'R':
    // Returns because Button1Click asks for the repaint itself; keys without a meaning return
    // without one.
    case vkHome: Button1Click(); return;
    case vkLeft: camera_ = render::Orbit(camera_, -KEY_TURN_PIXELS, 0); break;
    case vkRight: camera_ = render::Orbit(camera_, KEY_TURN_PIXELS, 0); break;
    case vkUp: camera_ = render::Orbit(camera_, 0, -KEY_TURN_PIXELS); break;
    case vkDown: camera_ = render::Orbit(camera_, 0, KEY_TURN_PIXELS); break;
    case '+':
    case '=': camera_ = render::Zoom(camera_, 1); break;
    case '-': camera_ = render::Zoom(camera_, -1); break;
    default: return;
  }
  Changed();
}

void TPreviewForm::CheckBox1Click() {
  framed_ = false;
  ShowStatus();
  Changed();
}

void TPreviewForm::Button1Click() {
  SceneShown();
  // Frames at once and sets framed_, so the next paint keeps this camera.
  Frame(true);
  Changed();
}

void TPreviewForm::FormResize() {
  Layout();
  Changed();
}

// ---- helpers ----------------------------------------------------------------------

void TPreviewForm::Load(std::size_t index) {
  PreviewMesh& mesh = meshes_[index];
  if (mesh.loaded) return;
  if (loader_) loader_(index, mesh);
  // Set here too, in case there is no loader or it leaves the flag alone. Each mesh is thus tried
  // once, and a failed one is not read again until SetMeshes brings a new list.
  mesh.loaded = true;
}

render::Scene TPreviewForm::SceneShown() {
  render::Scene scene;
  if (CheckBox1->Checked) {
    for (std::size_t i = 0; i < meshes_.size(); ++i) {
      Load(i);
      const PreviewMesh& mesh = meshes_[i];
      // Meshes with a problem are left out, so one unreadable mesh does not stop the others from
      // being drawn.
      if (mesh.problem.empty())
        scene.items.push_back(render::Item{&mesh.mesh, mesh.offset, static_cast<int>(i) == selected_});
    }
  } else if (selected_ >= 0) {
    Load(static_cast<std::size_t>(selected_));
    const PreviewMesh& mesh = meshes_[static_cast<std::size_t>(selected_)];
    // Alone, a mesh is drawn at the origin without highlight, whatever its placement offset.
    if (mesh.problem.empty()) scene.items.push_back(render::Item{&mesh.mesh, {}, false});
  }
  return scene;
}

void TPreviewForm::Frame(bool reset) {
  // Unlike the paint, a reset can arrive while the picture has no area, so both sizes are kept at
  // 1 or more.
  const int width = std::max(1, PaintBox1->PixelWidth()), height = std::max(1, PaintBox1->PixelHeight());
  const render::Bounds bounds = render::SceneBounds(SceneShown());
  camera_ = reset ? render::ResetCamera(camera_, bounds, width, height)
                  : render::FrameCamera(camera_, bounds, width, height);
  framed_ = true;
}

void TPreviewForm::ShowStatus() {
  using namespace preview_text;
  // Hidden, it reads nothing: the status follows when it opens.
  if (!Visible) return;
  if (CheckBox1->Checked) {
    std::size_t vertices = 0, triangles = 0;
    // The totals need every mesh's geometry, so this loads the whole archive. The mesh count
    // includes those that could not be read.
    for (std::size_t i = 0; i < meshes_.size(); ++i) Load(i);
    for (const PreviewMesh& mesh : meshes_) {
      vertices += mesh.mesh.positions.size();
      triangles += mesh.mesh.triangles.size();
    }
    std::string status = Format(STATUS_WHOLE_ARCHIVE, meshes_.size(), vertices, triangles);
    if (selected_ >= 0) status += Format(STATUS_SELECTED, meshes_[static_cast<std::size_t>(selected_)].name);
    Label1->Caption = status;
  } else if (selected_ >= 0) {
    Load(static_cast<std::size_t>(selected_));
    const PreviewMesh& mesh = meshes_[static_cast<std::size_t>(selected_)];
    Label1->Caption = Format(STATUS_ONE_MESH, mesh.name, mesh.mesh.positions.size(), mesh.mesh.triangles.size());
  } else {
    Label1->Caption = meshes_.empty() ? STATUS_NOTHING : STATUS_CHOOSE;
  }
}

void TPreviewForm::Changed() { PaintBox1->Invalidate(); }

}  // namespace preview
