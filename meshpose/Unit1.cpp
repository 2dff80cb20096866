/*
 * Edits archive placements through one in-memory table: opening an archive fills the table and the
 * list in the same order, so a list index also serves as a record index. Leaving a box commits its
 * text to the record in memory, and only the modify button writes the table back. The preview
 * window is created on first use and reads the archive again for its geometry. Its links from
 * record to mesh are rebuilt at each load and must exist before any offset is computed.
 */
#include "meshpose/Unit1.h"

#include "meshpose/texts.h"
#include "model/mesh_list.h"
#include "platform/exceptions.h"
#include "preview/archive_meshes.h"
#include "preview/texts.h"

namespace meshpose {

TForm1* Form1 = nullptr;

namespace {

constexpr int BOX_LEFTS[3] = {176, 344, 512};
// Rows step by 32 pixels, except for 56 before the third, which leaves room for the matrix label
// at top 120.
constexpr int ROW_TOPS[5] = {48, 80, 136, 168, 200};
constexpr int BOX_WIDTH = 157, BOX_HEIGHT = 23;
// Each is its box's left plus (157 - 13) / 2 = 72, which centres a 13-pixel label over the box:
// 176 + 72 = 248.
constexpr int HEAD_LEFTS[3] = {248, 416, 584};  // X, Y, Z over the three box columns

// The boxes in display order: EditN shows values[N - 1].
constexpr TEdit* TForm1::*BOXES[PLACEMENT_VALUE_COUNT] = {
    &TForm1::Edit1,  &TForm1::Edit2,  &TForm1::Edit3,  &TForm1::Edit4,  &TForm1::Edit5,
    &TForm1::Edit6,  &TForm1::Edit7,  &TForm1::Edit8,  &TForm1::Edit9,  &TForm1::Edit10,
    &TForm1::Edit11, &TForm1::Edit12, &TForm1::Edit13, &TForm1::Edit14, &TForm1::Edit15};

}  // namespace

// ---- controls -----------------------------------------------------------------

TForm1::TForm1(char decimalSeparator_) : decimalSeparator(decimalSeparator_) {
  using namespace meshpose_text;
  Caption = FORM_CAPTION;
  Left = 220;
  Top = 372;
  ClientWidth = 685;
  ClientHeight = 283;
  BorderStyle = bsSingle;
  BorderIcons = {biSystemMenu, biMinimize};
  Color = clBtnFace;
  Font = {"MS Reference Sans Serif", -11, fcDefault};

  ListBox1 = Add<TListBox>("ListBox1");
  ListBox1->SetBounds(16, 16, 137, 257);
  ListBox1->OnClick = [this] { ListBox1Click(); };

  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) {
    TEdit* box = this->*BOXES[j] = Add<TEdit>("Edit" + std::to_string(j + 1));
    // Filled row by row: j = 7 (Edit8) gives column 1 and row 2, so left 344 and top 136.
    box->SetBounds(BOX_LEFTS[j % 3], ROW_TOPS[j / 3], BOX_WIDTH, BOX_HEIGHT);
    box->AutoSize = false;
    // One handler serves all boxes because it reads the whole grid and need not know which box
    // lost the focus.
    box->OnExit = [this] { Edit9Exit(); };
  }

  Button1 = Add<TButton>("Button1");
  Button1->SetBounds(440, 240, 97, 25);
  Button1->Caption = BUTTON_MODIFY;
  Button1->OnClick = [this] { Button1Click(); };

  Button2 = Add<TButton>("Button2");
  Button2->SetBounds(568, 240, 97, 25);
  Button2->Caption = BUTTON_OPEN;
  Button2->OnClick = [this] { Button2Click(); };

  TLabel** const heads[3] = {&Label1, &Label2, &Label3};
  const char* const headTexts[3] = {"X", "Y", "Z"};
  for (int i = 0; i < 3; ++i) {
    TLabel* head = *heads[i] = Add<TLabel>("Label" + std::to_string(i + 1));
    head->SetBounds(HEAD_LEFTS[i], 16, 13, 25);
    head->Caption = headTexts[i];
    head->Font.Height = -21;
  }

  Label4 = Add<TLabel>("Label4");
  Label4->SetBounds(168, 120, 26, 16);
  Label4->Caption = LABEL_MATRIX;
  Label4->Font.Height = -13;

  Label5 = Add<TLabel>("Label5");
  Label5->SetBounds(160, 237, 265, 25);
  Label5->Caption = LABEL_BACKUP;
  Label5->Font.Height = -23;
  Label5->AutoSize = false;
  Label5->Alignment = taCenter;
  Label5->Layout = tlCenter;

  OpenDialog1 = Add<TOpenDialog>("OpenDialog1");
  OpenDialog1->Options = {ofHideReadOnly, ofFileMustExist, ofEnableSizing};
  OpenDialog1->Title = DIALOG_OPEN_TITLE;

  Button3 = Add<TButton>("Button3");
  Button3->SetBounds(572, 111, 97, 22);
  Button3->Caption = preview_text::BUTTON_OPEN_PREVIEW;
  Button3->OnClick = [this] { Button3Click(); };
}

// ---- handlers -------------------------------------------------------------------

void TForm1::Button2Click() {
  if (!OpenDialog1->Execute()) return;
  ListBox1->Items.Clear();
  // Throws EFOpenError with the table emptied; the list stays empty.
  OpenPlacementArchive(OpenDialog1->FileName, table);
  for (const PlacementRecord& record : table.records) ListBox1->Items.Add(record.name);
  if (ListBox1->Items.Count() > 0) {
    // The index is set first, since ShowRecord finds its record through it.
    ListBox1->ItemIndex = 0;
    ShowRecord();
  }
  // Runs for an archive without meshes too, so the preview does not keep the previous archive's.
  if (Preview) ShowArchiveInPreview();
}

void TForm1::ListBox1Click() {
  if (RecordOnShow() == nullptr) return;
  ShowRecord();
  if (Preview) Preview->Select(ListBox1->ItemIndex);
}

void TForm1::Edit9Exit() {
  PlacementRecord* record = RecordOnShow();
  if (record == nullptr) return;
  PlacementTexts texts;
  const auto boxes = Boxes();
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) texts[j] = boxes[j]->Text;
  // The boxes committed before one that does not convert move the mesh too.
  struct MovePreview {
    TForm1& form;
    // Runs on a normal return and also while a conversion error unwinds, so the preview reads the
    // record after CommitEdits has finished with it either way. Destructors are noexcept by
    // default, so an exception leaving this body would end the program.
    ~MovePreview() {
      const auto k = static_cast<std::size_t>(form.ListBox1->ItemIndex);
      if (form.Preview) form.Preview->MoveMesh(form.ListBox1->ItemIndex, form.PreviewOffset(k));
    }
  } move{*this};
  CommitEdits(texts, decimalSeparator, *record, &shownTexts);
}

void TForm1::Button1Click() {
  if (RecordOnShow() == nullptr) return;
  WriteBackPlacements(table);
  ShowMessage(meshpose_text::MESSAGE_OK);
}

void TForm1::ShowRecord() {
  const PlacementRecord* record = RecordOnShow();
  if (record == nullptr) return;
  // Stored as the baseline Edit9Exit compares with; filling the boxes from the same strings makes
  // an untouched box compare equal.
  shownTexts = RecordTexts(*record, decimalSeparator);
  const auto boxes = Boxes();
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) boxes[j]->Text = shownTexts[j];
}

void TForm1::Button3Click() {
  if (!Preview) {
    Preview = std::make_unique<preview::TPreviewForm>();
    Preview->PlaceBeside(*this);
    Preview->CheckBox1->Checked = true;
    ShowArchiveInPreview();
  }
  Preview->Open();
}

// ---- helpers ----------------------------------------------------------------------

void TForm1::ShowArchiveInPreview() {
  const std::string& path = OpenDialog1->FileName;
  geometryMeshes.clear();
  // Every link starts at -1, so none survives from an earlier archive and a failed scan leaves all
  // records without geometry.
  geometryOf.assign(table.records.size(), -1);
  std::string problem;
  if (!table.records.empty()) {
    try {
      File file = archive::openArchive(path, File::Mode::Read);
      geometryMeshes = ScanArchive(file).meshes;
    } catch (const Exception& e) {
      // The failure is kept instead of passed on: the names still reach the preview, and the
      // loader below reports this text for each mesh.
      problem = e.Message();
    }
  }
  // A record places the mesh whose base offset comes from the same chunk.
  for (std::size_t k = 0; k < table.records.size(); ++k) {
    for (std::size_t j = 0; j < geometryMeshes.size(); ++j) {
      const MeshEntry& mesh = geometryMeshes[j];
      // The negative test comes first so that a mesh without a placement cannot match by its sum.
      // The search goes on after a match, so the last matching mesh wins.
      if (mesh.placementOffset >= 0 && mesh.placementOffset + archive::PLACEMENT_TRIPLES_OFFSET == table.records[k].placementPos)
        geometryOf[k] = static_cast<int>(j);
    }
  }
  std::vector<preview::PreviewMesh> meshes(table.records.size());
  for (std::size_t k = 0; k < meshes.size(); ++k) {
    meshes[k].name = table.records[k].name;
    meshes[k].offset = PreviewOffset(k);
  }
  preview::MeshLoader fromArchive = preview::ArchiveMeshLoader(path, geometryMeshes);
  // Translates the preview's record index into a scan index: with geometryOf = {2, -1}, record 0
  // loads mesh 2 and record 1 gets the no-geometry message. The locals are captured by copy
  // because they end with this call; the captured form must outlive the loader.
  preview::MeshLoader loader = [this, fromArchive, problem](std::size_t k, preview::PreviewMesh& mesh) {
    mesh.loaded = true;
    // Tested before the link, because after a failed scan every link is -1 and the real cause
    // would be hidden.
    if (!problem.empty()) mesh.problem = problem;
    else if (k >= geometryOf.size() || geometryOf[k] < 0) mesh.problem = preview_text::MESSAGE_NO_GEOMETRY;
    else fromArchive(static_cast<std::size_t>(geometryOf[k]), mesh);
  };
  Preview->SetMeshes(std::move(meshes), std::move(loader), ListBox1->ItemIndex);
}

render::Vec3 TForm1::PreviewOffset(std::size_t k) const {
  if (k >= table.records.size()) return {};
  const PlacementValues& v = table.records[k].values;
  archive::Triple later;
  if (k < geometryOf.size() && geometryOf[k] >= 0) later = geometryMeshes[static_cast<std::size_t>(geometryOf[k])].laterOffset;
  // Only the first row moves the mesh: values 10, 0, -4 with a later offset of 1, 2, 3 give 11, 2,
  // -1.
  return render::Vec3{v[0] + later.x, v[1] + later.y, v[2] + later.z};
}

std::array<TEdit*, PLACEMENT_VALUE_COUNT> TForm1::Boxes() const {
  std::array<TEdit*, PLACEMENT_VALUE_COUNT> boxes{};
  for (std::size_t j = 0; j < PLACEMENT_VALUE_COUNT; ++j) boxes[j] = this->*BOXES[j];
  return boxes;
}

// The pointer refers into table.records, so it must not be kept across an open, which refills
// them.
PlacementRecord* TForm1::RecordOnShow() {
  const int index = ListBox1->ItemIndex;
  // The list holds one item per record, so its count is the number of valid
  // records; a selection outside them (none yet) shows nothing.
  if (ListBox1->Items.Count() == 0 || index < 0 || static_cast<std::size_t>(index) >= table.records.size())
    return nullptr;
  return &table.records[static_cast<std::size_t>(index)];
}

}  // namespace meshpose
