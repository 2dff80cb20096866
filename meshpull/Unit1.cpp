/*
 * Builds the main window and runs its buttons: opening an archive, inspecting a listed mesh,
 * saving the listed meshes as one OBJ or GLB file, exporting a whole folder, and showing meshes in
 * a preview window. Button1Click fills archivePath, archiveStamp and meshTable, which inspection,
 * saving and the preview then read; the folder export works without them. List item k is entry k
 * of meshTable, so list indexes and counts apply directly to the table. Long exports run inside
 * their handlers, which repaint the window themselves. A failed save leaves as an exception, once
 * Saving has enabled the window again.
 */
#include "meshpull/Unit1.h"

#include <algorithm>
#include <string_view>
#include <thread>

#include "batch/archive_batch.h"
#include "gltf/export_gltf.h"
#include "meshpull/export_obj.h"
#include "meshpull/layout_lines.h"
#include "meshpull/listing.h"
#include "meshpull/messages.h"
#include "meshpull/texts.h"
#include "platform/exceptions.h"
#include "platform/file.h"
#include "platform/text_codec.h"
#include "preview/archive_meshes.h"
#include "preview/texts.h"

namespace meshpull {

TForm1* Form1 = nullptr;

namespace {

// The window while it saves: disabled, captioned "Saving" (shown at once, not
// when the handler is done), and whatever ends the run, enabled again with
// its caption after a save.
class Saving {
 public:
  explicit Saving(TForm1& form) : form_(form) {
    form_.Enabled = false;
    form_.Caption = meshpull_text::CAPTION_SAVING;
    Application->Repaint();
  }
  // Also runs when an export throws, so the after-save caption appears after a failed run or an
  // empty list too.
  ~Saving() {
    form_.Caption = meshpull_text::CAPTION_AFTER_SAVE;
    form_.Enabled = true;
  }
  // A copy's destructor would enable the window while the first one's save was still running.
  Saving(const Saving&) = delete;
  Saving& operator=(const Saving&) = delete;

 private:
  TForm1& form_;
};

}  // namespace

// ---- controls -----------------------------------------------------------------

TForm1::TForm1() {
  using namespace meshpull_text;
  Caption = FORM_CAPTION;
  Left = 221;
  Top = 334;
  ClientWidth = 786;
  ClientHeight = 408;
  BorderStyle = bsDialog;
  BorderIcons = {biSystemMenu, biMinimize};
  Color = clBtnFace;
  Font = {"MS Reference Sans Serif", -11, fcAnsi};
  const TFont buttonFont{BUTTON_FONT, -12, fcGB2312};

  Memo1 = Add<TMemo>("Memo1");
  Memo1->SetBounds(176, 24, 497, 369);
  Memo1->ScrollBars = ssVertical;
  for (const char* line : {MEMO_TITLE, "", MEMO_SMOOTHING, MEMO_CORRECTION}) Memo1->Lines.Add(line);
  // Four lines, thirteen blank ones and four more make 21, which stay until the memo is first
  // cleared.
  for (int i = 0; i < 13; ++i) Memo1->Lines.Add("");
  for (const char* line : {MEMO_PS, MEMO_CONTEST, MEMO_NO_TIME, MEMO_NEXT}) Memo1->Lines.Add(line);

  Button1 = Add<TButton>("Button1");
  Button1->SetBounds(696, 8, 81, 25);
  Button1->Caption = BUTTON_OPEN;
  Button1->Font = buttonFont;
  // The handlers capture this, so the form must stay at its address for as long as its controls
  // can raise events.
  Button1->OnClick = [this] { Button1Click(); };

  ListBox1 = Add<TListBox>("ListBox1");
  ListBox1->SetBounds(8, 24, 161, 369);
  ListBox1->ItemHeight = 15;
  ListBox1->OnClick = [this] { ListBox1Click(); };

  Button2 = Add<TButton>("Button2");
  Button2->SetBounds(696, 48, 81, 25);
  Button2->Caption = BUTTON_SAVE;
  Button2->Font = buttonFont;
  Button2->OnClick = [this] { Button2Click(); };

  Edit1 = Add<TEdit>("Edit1");
  Edit1->SetBounds(8, 0, 401, 21);
  Edit1->BorderStyle = bsNone;
  Edit1->Color = clBtnFace;
  Edit1->Enabled = false;
  Edit1->TextIsPath = true;

  Edit2 = Add<TEdit>("Edit2");
  Edit2->SetBounds(712, 256, 49, 21);
  // Without a border and in the form's own colour, the box blends into the background; Edit2Change
  // reacts to what is typed there.
  Edit2->BorderStyle = bsNone;
  Edit2->Color = clBtnFace;
  Edit2->OnChange = [this] { Edit2Change(); };

  CheckBox1 = Add<TCheckBox>("CheckBox1");
  CheckBox1->SetBounds(688, 80, 97, 17);
  CheckBox1->Caption = CHECK_SHOW_DATA;

  CheckBox2 = Add<TCheckBox>("CheckBox2");
  CheckBox2->SetBounds(689, 128, 97, 17);
  CheckBox2->Caption = CHECK_CORRECT;

  Label1 = Add<TLabel>("Label1");
  Label1->SetBounds(688, 352, 88, 15);
  Label1->Caption = LABEL_AUTHOR;

  Label2 = Add<TLabel>("Label2");
  Label2->SetBounds(728, 376, 48, 15);
  Label2->Caption = LABEL_VERSION;

  Label3 = Add<TLabel>("Label3");
  Label3->SetBounds(712, 96, 60, 15);
  Label3->Caption = LABEL_SLOW;
  Label3->Alignment = taCenter;

  OpenDialog1 = Add<TOpenDialog>("OpenDialog1");
  OpenDialog1->DefaultExt = ".dat";
  OpenDialog1->Filter = "*.dat|*.dat";
  OpenDialog1->Title = DIALOG_OPEN_TITLE;

  SaveDialog1 = Add<TSaveDialog>("SaveDialog1");
  SaveDialog1->DefaultExt = ".obj";
  // The position of the GLB entry in this filter must agree with SAVE_FILTER_GLB, which ChosenSave
  // compares with the dialog's FilterIndex.
  SaveDialog1->Filter = SAVE_FILTER;
  SaveDialog1->Title = DIALOG_SAVE_TITLE;

  Button3 = Add<TButton>("Button3");
  Button3->SetBounds(696, 168, 81, 25);
  Button3->Caption = preview_text::BUTTON_OPEN_PREVIEW;
  Button3->Font = buttonFont;
  Button3->OnClick = [this] { Button3Click(); };
  ListBox1->OnDblClick = [this] { Button3Click(); };

  // In the free part of the right-hand column, below Button3.
  Button4 = Add<TButton>("Button4");
  Button4->SetBounds(696, 208, 81, 25);
  Button4->Caption = BUTTON_EXPORT_FOLDER;
  Button4->Font = buttonFont;
  Button4->OnClick = [this] { Button4Click(); };

  FolderDialog1 = Add<TFolderDialog>("FolderDialog1");
  FolderDialog1->Title = DIALOG_FOLDER_TITLE;
}

// ---- handlers -------------------------------------------------------------------

void TForm1::Button1Click() {
  if (!OpenDialog1->Execute()) return;
  // Table and list are emptied together before the open, so an archive that fails to open leaves
  // no old meshes to click or export under the new path.
  meshTable.clear();
  Memo1->Lines.Clear();
  ListBox1->Items.Clear();
  archivePath = OpenDialog1->FileName;
  Edit1->Text = archivePath;

  File file = archive::openArchive(archivePath, File::Mode::Read);
  // Taken before the scan, so that a change made while the scan runs also counts when ExportToFile
  // compares the stamp.
  archiveStamp = file.StampBeforeRead();
  // The box is read per chunk, as the listing asks "checked at that moment".
  MeshScan scan = ScanArchive(file, [this](const archive::ChunkVisit& visit) {
    if (CheckBox1->Checked) Memo1->Lines.Add(ChunkListingLine(visit));
  });
  meshTable = std::move(scan.meshes);
  for (const MeshEntry& mesh : meshTable) ListBox1->Items.Add(mesh.name);
  // A preview not yet created needs nothing here: Button3Click loads the current archive when it
  // creates one.
  if (Preview) ShowArchiveInPreview();
}

void TForm1::ListBox1Click() {
  const int index = ListBox1->ItemIndex;
  // The index is negative while nothing is selected, and the cast below would turn that into a
  // huge subscript.
  if (ListBox1->Items.Count() == 0 || index < 0) return;
  if (Preview) Preview->Select(index);
  // Cleared first: an archive that can no longer be read leaves no other
  // mesh's lines beside its error.
  Memo1->Lines.Clear();
  const std::vector<std::string> lines = InspectMesh(archivePath, meshTable[static_cast<std::size_t>(index)]);
  for (const std::string& line : lines) Memo1->Lines.Add(line);
}

// A .glb ending decides for GLB whatever the filter; otherwise the filter decides. With the GLB
// filter, "a.dat.obj" becomes "a.dat.glb" and "a" becomes "a.glb"; with another filter both names
// stay as they are and OBJ is written.
SaveChoice ChosenSave(const std::string& fileName, int filterIndex) {
  auto endsWith = [&](std::string_view ext) {
    // The sizes are unsigned, so without this test a name shorter than the ending would wrap the
    // subtraction below.
    if (fileName.size() < ext.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
      const char c = fileName[fileName.size() - ext.size() + i];
      // Only the name's letters are folded, and only A to Z, so ext must be given in lower case.
      if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ext[i]) return false;
    }
    return true;
  };
  if (endsWith(".glb")) return {true, fileName};
  if (filterIndex != SAVE_FILTER_GLB) return {false, fileName};
  if (endsWith(".obj")) return {true, fileName.substr(0, fileName.size() - 4) + ".glb"};
  return {true, fileName + ".glb"};
}

void TForm1::Button2Click() { ExportObj(); }

void TForm1::ExportObj() {
  // The archive's own extension stays in the suggestion: "a.dat" gives "a.dat.obj".
  SaveDialog1->FileName = ExtractFileName(OpenDialog1->FileName) + ".obj";
  if (!SaveDialog1->Execute()) return;
  {
    // The inner block ends the saving state before the message appears, so the window is enabled
    // again by then; an exception skips the message.
    const Saving saving(*this);
    ExportToFile(ChosenSave(SaveDialog1->FileName, SaveDialog1->FilterIndex));
  }
  ShowMessage(meshpull_text::MESSAGE_OK);
}

void TForm1::ExportToFile(const SaveChoice& choice) {
  const auto count = static_cast<std::size_t>(ListBox1->Items.Count());
  if (count == 0) return;  // the memo keeps its content and no file is touched
  // The listed meshes' positions are those of the archive as it was opened.
  if (!archive::openArchive(archivePath, File::Mode::Read).UnchangedSince(archiveStamp))
    throw EDataError(Format(meshpull_msg::kArchiveChanged, NativeToGbk(archivePath)));
  const std::string& outputPath = choice.path;
  if (choice.glb) {
    ExportEvents paced;
    // With three meshes the argument is true, true, then false, so the last repaint is not paced.
    // The memo is left alone on this path.
    paced.meshDone = [](std::size_t done, std::size_t of) { Application->Repaint(done < of); };
    gltf::ExportGltfToFile(archivePath, std::span<const MeshEntry>(meshTable.data(), count), outputPath,
                           gltf::Container::Binary, paced);
    return;
  }
  // Cleared only after the stamp check, so a changed archive leaves the memo as it was.
  Memo1->Lines.Clear();
  ExportEvents events;
  events.progressLine = [this](const std::string& line) { Memo1->Lines.Add(line); };
  // Each mesh's progress lines show as soon as it is written, paced; all of
  // them once the file is written, before the memo may be filled with it.
  events.meshDone = [](std::size_t done, std::size_t of) { Application->Repaint(done < of); };
  const ExportSummary summary =
      ExportObjToFile(archivePath, std::span<const MeshEntry>(meshTable.data(), count), CheckBox2->Checked, outputPath,
                      events, ObjOptions{.jobs = MachineJobs()});
  // A device or FIFO written directly has nothing to read back.
  if (CheckBox1->Checked && !summary.writtenDirectly) {
    // The memo shows exactly the file's lines, read back once it is complete,
    // piece by piece with the window painted between them.
    Memo1->Lines.LoadFromFile(outputPath);
  }
}

void TForm1::Button4Click() { ExportFolder(); }

void TForm1::ExportFolder() {
  if (!FolderDialog1->Execute()) return;
  // Declared outside the block because the outcome is reported after Saving has ended.
  batch::BatchSummary summary;
  {
    Memo1->Lines.Clear();
    const Saving saving(*this);
    batch::BatchRequest request;
    request.inputs = {FolderDialog1->FileName};
    request.recursive = true;
    // hardware_concurrency may return 0 when the number is unknown; at least one job is requested
    // then.
    request.jobs = std::max(1u, std::thread::hardware_concurrency());
    batch::BatchEvents events;
    events.tick = [](const batch::BatchProgress&) { Application->Repaint(); };
    events.fileDone = [this](const batch::BatchFile& file, const batch::FileResult& result,
                             const batch::BatchProgress& progress) {
      if (const std::string line = batch::FileLine(file, result, progress); !line.empty()) Memo1->Lines.Add(line);
      Application->Repaint();
    };
    // The name must be one that FindExportFormat knows, since the result is dereferenced at once.
    const batch::ExportFormat& format = *batch::FindExportFormat("obj");
    summary = batch::RunBatch(request, batch::ExportOperation(format, CheckBox2->Checked, {}), events);
    Memo1->Lines.Add(batch::SummaryLine(summary));
    for (const std::string& failure : summary.failures) Memo1->Lines.Add(failure);
  }
  // Failed files are counted in the summary and listed in the memo, so one closing message covers
  // them all.
  if (summary.failed > 0) Application->ShowException(batch::SummaryLine(summary));
  else ShowMessage(meshpull_text::MESSAGE_OK);
}

void TForm1::Button3Click() {
  // Created on first use and kept; from then on Button1Click and ListBox1Click pass new archives
  // and selections to it.
  if (!Preview) {
    Preview = std::make_unique<preview::TPreviewForm>();
    Preview->PlaceBeside(*this);
    ShowArchiveInPreview();
  }
  Preview->Open();
}

void TForm1::ShowArchiveInPreview() {
  Preview->SetMeshes(preview::ArchivePreviewMeshes(meshTable), preview::ArchiveMeshLoader(archivePath, meshTable),
                     ListBox1->ItemIndex);
}

void TForm1::Edit2Change() {
  // Only a text of exactly one blank passes. Should clearing the box raise the change event again,
  // the empty text stops here.
  if (Edit2->Text != " ") return;
  ShowMessage(meshpull_text::MESSAGE_OK);
  Edit2->Text = "";
}

}  // namespace meshpull
