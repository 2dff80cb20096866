#include "meshswap/Unit1.h"

#include "gltf/gltf_file.h"
#include "gltf/swap_gltf.h"
#include "meshswap/mesh_swap.h"
#include "meshswap/messages.h"
#include "meshswap/obj_preview.h"
#include "meshswap/rewrite.h"
#include "meshswap/texts.h"
#include "platform/exceptions.h"
#include "platform/strings.h"
#include "platform/text_codec.h"
#include "preview/texts.h"

namespace meshswap {

TForm1* Form1 = nullptr;

namespace {

// A label that names the box beside it: its text centred in a fixed area.
void Centred(TLabel* label) {
  // An auto-sizing label would shrink to its caption, leaving no area for the centring to work in.
  label->AutoSize = false;
  label->Alignment = taCenter;
  label->Layout = tlCenter;
}

// A box that only shows a chosen file's path.
void PathBox(TEdit* edit) {
  // With typing shut out, the boxes hold only what Button3Click puts there, so Button2Click can
  // use their text as paths.
  edit->Enabled = false;
  edit->ReadOnly = true;
  edit->AutoSize = false;
  edit->TextIsPath = true;
}

}  // namespace

// ---- controls -----------------------------------------------------------------

TForm1::TForm1() {
  using namespace meshswap_text;
  Caption = APP_TITLE;
  Left = 191;
  Top = 197;
  ClientWidth = 508;
  ClientHeight = 139;
  BorderStyle = bsSingle;
  BorderIcons = {biSystemMenu, biMinimize};
  Color = clBtnFace;
  Font = {"MS Sans Serif", -11, fcDefault};
  const TFont controlFont{"MS Reference Sans Serif", -11, fcDefault};

  Label2 = Add<TLabel>("Label2");
  Label2->SetBounds(8, 8, 57, 23);
  Label2->Caption = LABEL_SOURCE;
  Label2->Font = controlFont;
  Centred(Label2);

  Edit1 = Add<TEdit>("Edit1");
  Edit1->SetBounds(72, 8, 409, 23);
  Edit1->Font = controlFont;
  PathBox(Edit1);

  Label3 = Add<TLabel>("Label3");
  Label3->SetBounds(8, 40, 57, 23);
  Label3->Caption = LABEL_REPLACEMENT;
  Label3->Font = controlFont;
  Centred(Label3);

  Edit2 = Add<TEdit>("Edit2");
  Edit2->SetBounds(72, 40, 409, 23);
  Edit2->Font = controlFont;
  PathBox(Edit2);

  Label1 = Add<TLabel>("Label1");
  Label1->SetBounds(24, 80, 54, 13);
  Label1->Caption = LABEL_AUTHOR;

  Button2 = Add<TButton>("Button2");
  Button2->SetBounds(264, 72, 89, 25);
  Button2->Caption = BUTTON_REPLACE;
  Button2->Font = controlFont;
  Button2->OnClick = [this] { Button2Click(); };

  Button3 = Add<TButton>("Button3");
  Button3->SetBounds(400, 72, 81, 25);
  Button3->Caption = BUTTON_OPEN;
  Button3->Font = controlFont;
  Button3->OnClick = [this] { Button3Click(); };

  // After the designed controls in tab order, so that the window starts with
  // the focus on 替换 as designed, not on the check box (where the first
  // Space would switch the mode unseen).
  CheckBox1 = Add<TCheckBox>("CheckBox1");
  CheckBox1->SetBounds(112, 76, 145, 17);
  CheckBox1->Caption = CHECK_BY_NAME;
  CheckBox1->Font = controlFont;

  OpenDialog2 = Add<TOpenDialog>("OpenDialog2");
  OpenDialog2->Filter = "DAT|*.dat";
  OpenDialog2->DefaultExt = "*.dat";
  OpenDialog2->Title = DIALOG_SOURCE_TITLE;

  OpenDialog1 = Add<TOpenDialog>("OpenDialog1");
  OpenDialog1->Filter = MODEL_FILTER;
  OpenDialog1->DefaultExt = "*.obj";
  OpenDialog1->Title = DIALOG_REPLACEMENT_TITLE;

  SaveDialog1 = Add<TSaveDialog>("SaveDialog1");
  SaveDialog1->Filter = "DAT|*.dat";
  SaveDialog1->DefaultExt = "*.dat";
  SaveDialog1->Title = DIALOG_SAVE_TITLE;

  Button4 = Add<TButton>("Button4");
  Button4->SetBounds(400, 104, 81, 25);
  Button4->Caption = preview_text::BUTTON_OPEN_PREVIEW;
  Button4->Font = controlFont;
  Button4->OnClick = [this] { Button4Click(); };
}

// ---- handlers -------------------------------------------------------------------

void TForm1::Button3Click() {
  if (!OpenDialog2->Execute()) return;
  Edit1->Text = OpenDialog2->FileName;
  // The new archive is proposed beside its source, whichever folder the OBJ
  // file comes from.
  SaveDialog1->InitialDir = ExtractFilePath(OpenDialog2->FileName);
  if (OpenDialog1->Execute()) Edit2->Text = OpenDialog1->FileName;
  ShowModelKind();
  if (Preview) ShowModelInPreview();
}

void TForm1::ShowModelKind() {
  const bool gltfModel = gltf::IsGltfPath(Edit2->Text);
  if (gltfModel != CheckBox1->Enabled) return;  // already shown
  if (gltfModel) userByName_ = CheckBox1->Checked;
  CheckBox1->Checked = gltfModel || userByName_;
  CheckBox1->Enabled = !gltfModel;
}

void TForm1::Button2Click() {
  // Edit1 is not looked at: Button3Click fills Edit2 only after Edit1.
  if (Edit2->Text.empty()) return;
  if (!SaveDialog1->Execute()) return;
  if (gltf::IsGltfPath(Edit2->Text)) {
    gltf::GltfSwapRequest byName;
    byName.byName = true;
    byName.placements = true;
    gltf::RunGltfSwap(Edit1->Text, Edit2->Text, SaveDialog1->FileName, byName);
    ShowMessage(std::string(meshswap_text::MESSAGE_OK) + "\n" + meshswap_text::MESSAGE_GLTF_BY_NAME);
    return;
  }
  if (CheckBox1->Checked) {
    MeshSwapRequest byName;
    byName.byName = true;
    RunMeshSwap(Edit1->Text, Edit2->Text, SaveDialog1->FileName, objTables, byName);
  } else {
    RunReplace(Edit1->Text, Edit2->Text, SaveDialog1->FileName, objTables);
  }
  ShowMessage(meshswap_text::MESSAGE_OK);
}

void TForm1::Button4Click() {
  if (!Preview) {
    Preview = std::make_unique<preview::TPreviewForm>();
    Preview->PlaceBeside(*this);
    Preview->OfferWholeArchive(false);
  }
  // Read anew at every press: the file may have been saved again since.
  ShowModelInPreview();
  Preview->Open();
}

void TForm1::ShowModelInPreview() {
  std::vector<preview::PreviewMesh> model;
  if (!Edit2->Text.empty()) {
    model.emplace_back();
    model.back().name = NativeToGbk(ExtractFileName(Edit2->Text));
  }
  // Read when it is first drawn, with the limits of the run the check box
  // asks for.
  preview::MeshLoader loader = [path = Edit2->Text, bySections = CheckBox1->Checked](std::size_t,
                                                                                     preview::PreviewMesh& shown) {
    shown.loaded = true;
    ObjTables tables;
    tables.recordSections = bySections;
    try {
      if (gltf::IsGltfPath(path)) gltf::GltfModelTables(gltf::ReadGltfFile(path), tables);
      else ReadObjFile(path, tables);
    } catch (const Exception& e) {
      shown.problem = tables.lineNumber > 0 ? Format(meshswap_msg::kObjLine, tables.lineNumber, e.Message()) : e.Message();
      return;
    }
    shown.mesh = PreviewOfModel(tables);
  };
  Preview->SetMeshes(std::move(model), std::move(loader), Edit2->Text.empty() ? -1 : 0);
}

}  // namespace meshswap
