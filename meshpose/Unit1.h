// The placement editor's window: open an archive, list its meshes, show the
// fifteen placement and matrix numbers of the selected mesh in a grid of edit
// boxes, take edited numbers back when the focus leaves a box, and write
// every listed mesh's numbers back into the archive in place.
#pragma once

#include <array>
#include <memory>

#include "meshpose/placement.h"
#include "model/mesh_list.h"
#include "platform/gui/forms.h"
#include "platform/number_text.h"
#include "preview/preview_form.h"

// In the program's own namespace: the other programs' windows are TForm1 too,
// and the tests and tools link several of them into one executable.
namespace meshpose {

class TForm1 : public TForm {
 public:
  // decimalSeparator: the one the boxes show and take numbers with; the
  // user's setting, read once when the window is created.
  explicit TForm1(char decimalSeparator = DecimalSeparatorFromLocale());

  // ---- controls, in tab order ----------------------------------------------
  TListBox* ListBox1;  // the mesh names, in archive order
  // The grid: rows 1-2 the placement's two triples, rows 3-5 the matrix
  // rows, each row X, Y, Z. EditN shows values[N - 1].
  TEdit* Edit1;
  TEdit* Edit2;
  TEdit* Edit3;
  TEdit* Edit4;
  TEdit* Edit5;
  TEdit* Edit6;
  TEdit* Edit7;
  TEdit* Edit8;
  TEdit* Edit9;
  TEdit* Edit10;
  TEdit* Edit11;
  TEdit* Edit12;
  TEdit* Edit13;
  TEdit* Edit14;
  TEdit* Edit15;
  TButton* Button1;  // 修改 (modify): the write-back
  TButton* Button2;  // 打开 (open)
  TLabel* Label1;    // X
  TLabel* Label2;    // Y
  TLabel* Label3;    // Z
  TLabel* Label4;    // 矩阵 (matrix)
  TLabel* Label5;    // 修改前请做好备份！！ (make a backup before modifying!!)
  TOpenDialog* OpenDialog1;
  TButton* Button3;  // 预览 (preview), right of the matrix label's row

  // ---- handlers ------------------------------------------------------------
  // Opens the archive chosen in OpenDialog1 for reading and writing, lists its
  // meshes and shows the first. Cancelling changes nothing. An archive without
  // meshes leaves the list empty and the boxes with their texts; one that
  // cannot be opened does the same and shows "Cannot open file %s".
  void Button2Click();
  // Shows the selected mesh's numbers (nothing while the list is empty).
  void ListBox1Click();
  // The OnExit of every box: converts the boxes whose text differs from the
  // one ShowRecord put there into the record on show, stopping at the first
  // that does not convert (EConvertError, shown in the error box); a box left
  // as shown keeps the archive's bits, so a "NAN" on show never traps the focus. Nothing while the list is empty. A click on a button
  // or in the list moves the focus first, so the write-back and the change
  // of mesh see the numbers typed.
  void Edit9Exit();
  // Writes every listed record back into the archive in place, then "OK".
  // Nothing (no file touched, no message) while the list is empty; a failure
  // or a changed archive is reported as an error instead of "OK".
  void Button1Click();

  // Fills Edit1 … Edit15 with the Float texts of the selected record.
  void ShowRecord();
  // Opens the preview: every mesh of the archive at its offset, the
  // selected one highlighted; a committed edit of a mesh's first row moves
  // it there before anything is written.
  void Button3Click();

  // ---- what the handlers share ---------------------------------------------
  // Record k is ListBox1's item k; refilled from empty at every open.
  PlacementTable table;
  const char decimalSeparator;
  // The preview window, made when it is first opened; it follows the list.
  std::unique_ptr<preview::TPreviewForm> Preview;

 private:
  // The texts ShowRecord put into the boxes for the record on show.
  PlacementTexts shownTexts;

  std::array<TEdit*, PLACEMENT_VALUE_COUNT> Boxes() const;
  void ShowArchiveInPreview();
  // Where the preview draws record k: its edited first row plus what the
  // archive adds to it (the later placement of meshpull's scan).
  render::Vec3 PreviewOffset(std::size_t k) const;
  // For each record, the mesh of meshpull's scan whose geometry it places
  // (by its placement chunk); -1 for none.
  std::vector<MeshEntry> geometryMeshes;
  std::vector<int> geometryOf;
  // The record at the list's selected index; nullptr while nothing is listed.
  PlacementRecord* RecordOnShow();
};

extern TForm1* Form1;

}  // namespace meshpose
