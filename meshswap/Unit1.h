// The model replacer's window: choose a source archive and an OBJ file, then
// write a new archive whose first mesh is the OBJ model and whose later
// meshes keep their faces with every vertex at the origin.
#pragma once

#include <memory>

#include "meshswap/obj_reader.h"
#include "platform/gui/forms.h"
#include "preview/preview_form.h"

// In the program's own namespace: the other programs' windows are TForm1 too,
// and the tests and tools link several of them into one executable.
namespace meshswap {

// The replacement model's open dialog: OBJ first (the default), then glTF.
inline constexpr const char* MODEL_FILTER = "OBJ|*.obj|glTF binary (*.glb)|*.glb";

class TForm1 : public TForm {
 public:
  TForm1();

  // ---- controls, in tab order ----------------------------------------------
  TLabel* Label2;  // 原始模型 (source model)
  TEdit* Edit1;    // the source archive's path; disabled, read-only
  TLabel* Label3;  // 替换模型 (replacement model)
  TEdit* Edit2;    // the OBJ file's path; disabled, read-only
  TLabel* Label1;  // By Tamberlo
  TButton* Button2;  // 替换 (replace); holds the focus at start
  TButton* Button3;  // 打开 (open)
  TCheckBox* CheckBox1;      // 按名称逐个替换 (replace mesh by mesh, by name); unchecked at start
  TOpenDialog* OpenDialog2;  // the source archive
  TOpenDialog* OpenDialog1;  // the OBJ file
  TSaveDialog* SaveDialog1;  // the new archive
  TButton* Button4;  // 预览 (preview), under 打开

  // ---- handlers ------------------------------------------------------------
  // Chooses the source archive in OpenDialog2 (into Edit1), then the OBJ file
  // in OpenDialog1 (into Edit2). Cancelling the first changes nothing;
  // cancelling the second leaves Edit2 as it was. While Edit2 names a glTF
  // model CheckBox1 shows checked and disabled (such a model always goes
  // back by name); an OBJ file chosen again gives it back as the user left it.
  void Button3Click();
  // The replace run: nothing while Edit2 is empty or when SaveDialog1 is
  // cancelled; otherwise RunReplace from Edit1's archive and Edit2's OBJ file
  // into SaveDialog1's file, or with CheckBox1 checked RunMeshSwap by name
  // (each object of the OBJ file into the mesh of its name), then "ok". A
  // .glb or .gltf model goes back by name, each moved node's translation
  // becoming its mesh's offset (RunGltfSwap with placements), and the "ok"
  // says so on a second line. A failure goes to the error box with an
  // existing file of the output's name left as it was.
  void Button2Click();
  // Opens the preview of the OBJ file's model as the replace writes it:
  // every face cut into triangles, each with its own three corners; the
  // file is read anew at every press.
  void Button4Click();

  // ---- what the handlers share ---------------------------------------------
  // The OBJ tables, kept for the program's run and refilled by every replace.
  ObjTables objTables;
  // The preview window, made when it is first opened.
  std::unique_ptr<preview::TPreviewForm> Preview;

 private:
  void ShowModelInPreview();
  // CheckBox1 after Edit2 changed: checked and disabled for a glTF model.
  void ShowModelKind();
  // CheckBox1 as the user left it, while a glTF model holds it checked.
  bool userByName_ = false;
};

extern TForm1* Form1;

}  // namespace meshswap
