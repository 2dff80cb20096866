// The exporter's window: open an archive, list its meshes (and, on request,
// every chunk in the memo), inspect a mesh, export all meshes to OBJ.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/mesh_list.h"
#include "platform/file_stamp.h"
#include "platform/gui/forms.h"
#include "preview/preview_form.h"

// In the program's own namespace: the other programs' windows are TForm1 too,
// and the tests and tools link several of them into one executable.
namespace meshpull {

// The save dialog's filters: the OBJ file first (the default), then glTF.
inline constexpr const char* SAVE_FILTER = "*.obj|*.obj|glTF binary (*.glb)|*.glb";
inline constexpr int SAVE_FILTER_GLB = 2;

// What a choice in the save dialog writes: a .glb when its filter is
// "glTF binary (*.glb)" or the name ends in ".glb" (any case), its name then
// ending in ".glb" in place of the ".obj" proposed (or added); else the OBJ
// file at the name as chosen.
struct SaveChoice {
  bool glb = false;
  std::string path;
};
SaveChoice ChosenSave(const std::string& fileName, int filterIndex);

class TForm1 : public TForm {
 public:
  TForm1();

  // ---- controls, in tab order ----------------------------------------------
  TMemo* Memo1;
  TButton* Button1;  // 打开 (open)
  TListBox* ListBox1;
  TButton* Button2;  // 保存 (save)
  TEdit* Edit1;      // shows archivePath
  TEdit* Edit2;
  TCheckBox* CheckBox1;  // list every chunk in the memo while scanning
  TCheckBox* CheckBox2;  // correct the model coordinates on export
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TOpenDialog* OpenDialog1;
  TSaveDialog* SaveDialog1;
  TButton* Button3;  // 预览 (preview), in the free part of the right-hand column
  TButton* Button4;  // 导出文件夹… (export a folder), below it
  TFolderDialog* FolderDialog1;

  // ---- handlers ------------------------------------------------------------
  // Opens an archive chosen in OpenDialog1, lists its meshes in ListBox1 and,
  // while CheckBox1 is checked, every chunk in Memo1. Cancelling changes
  // nothing. An archive that cannot be opened shows "Cannot open file %s"
  // with the list and the memo emptied and the path in Edit1.
  void Button1Click();
  // Shows in Memo1 how the clicked mesh's geometry is laid out; nothing when
  // the list is empty or no item is selected. The memo is emptied before the
  // archive is read, so a failure leaves it empty.
  void ListBox1Click();
  // Runs ExportObj.
  void Button2Click();
  // A single space typed into Edit2 shows "OK" and empties the box.
  void Edit2Change();
  // Runs ExportFolder.
  void Button4Click();
  // Opens the preview of the archive's meshes, showing the selected one
  // (also a double click on a mesh in the list).
  void Button3Click();

  // The OBJ export of every listed mesh into the file chosen in SaveDialog1
  // (proposed: the archive's file name plus ".obj"). The window is disabled
  // with the caption "Saving" while it runs and always comes back enabled
  // with the caption "meshpull 0.06"; "OK" confirms a complete run. The memo
  // shows the progress lines, or with CheckBox1 checked the file's lines. The
  // window is repainted (Application->Repaint) once it shows "Saving", after
  // each mesh as paced and after the last one, so the caption and the
  // progress show while it runs. A
  // failure leaves any existing file of that name untouched and shows in the
  // error box instead of "OK". With no mesh listed no file is touched and the
  // memo keeps its text. Chosen as glTF binary (ChosenSave), the meshes go
  // into a .glb instead (gltf::ExportGltfToFile); the memo keeps its text.
  void ExportObj();

  // Every model archive of the folder chosen in FolderDialog1, its
  // subfolders included, exported beside itself (NAME.obj) as meshtool's
  // batch does, several files at once, with CheckBox2's shift; outputs
  // already there are kept. The window is disabled with the caption "Saving"
  // while it runs and comes back as after ExportObj; the memo shows a line
  // per file as it is done (repainted as it goes), then the summary and
  // every failure. "OK" when nothing failed, else the error box with the
  // summary. Cancelling changes nothing.
  void ExportFolder();

  // ---- what the handlers share ---------------------------------------------
  // Row i is the mesh of ListBox1's item i; refilled from empty at every open.
  std::vector<MeshEntry> meshTable;
  // The archive opened last (native path); empty until the first open.
  std::string archivePath;
  // That archive as the open found it: a save refuses one changed since.
  FileStamp archiveStamp;
  // The preview window, made when it is first opened; it follows the list.
  std::unique_ptr<preview::TPreviewForm> Preview;

 private:
  void ExportToFile(const SaveChoice& choice);
  void ShowArchiveInPreview();
};

extern TForm1* Form1;

}  // namespace meshpull
