// The preview window ("预览"), which every program opens beside its own: the
// model drawn by our renderer (render/), turned with the mouse. It shows
// the selected mesh alone, or, with "显示全部模型" checked, every mesh at its
// placement offset with the selected one highlighted.
//
// It draws nothing until it is shown, and loads a mesh's geometry only when
// it is to be drawn (MeshLoader), so a program whose user never opens it
// pays nothing. Closing it hides it; the program shows it again as it was.
//
// The mouse: the left button drags to turn the model, with Shift (or the
// right or middle button) to move it; the wheel zooms; a double click,
// "复位视图" or the key R (or Home) puts the view back. The arrow keys turn
// it by steps, + and - zoom.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/forms.h"
#include "preview/archive_meshes.h"
#include "render/render.h"

namespace preview {

class TPreviewForm : public TForm {
 public:
  TPreviewForm();
  ~TPreviewForm() override;

  // ---- controls, in tab order ----------------------------------------------
  TPaintBox* PaintBox1;    // the picture
  TCheckBox* CheckBox1;    // 显示全部模型 (every mesh at its offset)
  TCheckBox* CheckBox2;    // 线框 (wireframe)
  TCheckBox* CheckBox3;    // 正交 (orthographic)
  TButton* Button1;        // 复位视图 (reset the view)
  TLabel* Label1;          // the status line: name, vertex and triangle counts

  // ---- what the program tells it ----------------------------------------------
  // The meshes to show, none loaded yet (an archive opened anew): the view
  // is framed afresh. selected: the mesh shown alone (-1: none).
  void SetMeshes(std::vector<PreviewMesh> meshes, MeshLoader loader, int selected);
  // Another mesh selected in the program's list: shown alone (framed on
  // it), or highlighted in the whole archive (the view stays).
  void Select(int index);
  // A mesh moved (meshpose's edited offset): the whole-archive view draws it
  // there from now on.
  void MoveMesh(int index, render::Vec3 offset);
  // Whether the whole-archive switch is offered (meshswap shows one model).
  void OfferWholeArchive(bool offered);
  // Asks for the window's place right of the program's window, level with
  // it (the backend keeps it on the screen).
  void PlaceBeside(const TForm& program);
  // Shows the window and brings it in front (it may be behind the
  // program's own, opened before).
  void Open();

  // ---- handlers ------------------------------------------------------------
  void PaintBox1Paint();
  void PaintBox1MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void PaintBox1MouseMove(TShiftState shift, int x, int y);
  void PaintBox1MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void PaintBox1MouseWheel(int delta, TShiftState shift, int x, int y);
  void PaintBox1KeyDown(int key, TShiftState shift);
  void CheckBox1Click();  // the whole archive on or off: framed afresh
  void Button1Click();    // reset
  void FormResize();

  // ---- what the handlers share (tests look at it) --------------------------
  const render::Camera& Camera() const { return camera_; }
  int Selected() const { return selected_; }
  const std::vector<PreviewMesh>& Meshes() const { return meshes_; }
  // What the last paint drew.
  const render::Stats& LastStats() const { return lastStats_; }

 private:
  void Layout();
  // The scene of what is shown now, its meshes loaded.
  render::Scene SceneShown();
  void Load(std::size_t index);
  // Frames the camera on what is shown (keeping yaw and pitch), or resets it.
  void Frame(bool reset);
  void ShowStatus();
  void Changed();  // the picture is out of date

  std::vector<PreviewMesh> meshes_;
  MeshLoader loader_;
  int selected_ = -1;
  render::Camera camera_;
  bool framed_ = false;  // camera_ frames what is shown at the picture's size
  // The drag in progress: the button held and where the pointer was last.
  bool dragging_ = false;
  bool panning_ = false;
  int lastX_ = 0, lastY_ = 0;
  std::unique_ptr<render::Renderer> renderer_;  // made at the first paint
  render::Stats lastStats_;
};

}  // namespace preview
