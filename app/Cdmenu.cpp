// The main window's CD menu: staging the list for a CD, writing the disc,
// opening the recorder's disc and showing what is staged.
#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QUrl>

#include "app/Archiwizacja.h"
#include "app/Forms.h"
#include "app/Infocd.h"
#include "app/Listrows.h"
#include "app/Qtbridge.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "archive/Cdburnservice.h"
#include "archive/Savedatawindow.h"
#include "platform/Prompt.h"

namespace {

constexpr const char* kNoName = "Nazwa pliku docelowego nie jest okre\x9Clona.";
constexpr const char* kNoUnique = "Nie jest okre\x9Clony numer unikatowy.";
constexpr const char* kNoDrive = "Dysk do zapisu nie jest okre\x9Clony przez system.";
constexpr const char* kImageTitle = "Zapisz obraz p\xB3yty CD";
constexpr const char* kImageFilter = "Obraz p\xB3yty (*.iso)";

void RefreshInfo() {
  if (TInfoCD* info = InfoCdWindow()) info->Refresh();
}

}  // namespace

void TTakroForm::ConnectCdMenu() {
  cdService_ = std::make_unique<CD_BurnService>(bridge_.get());
  const std::pair<const char*, void (TTakroForm::*)()> items[] = {
      {"Zapiszzawartoscokna1", &TTakroForm::Zapiszzawartoscokna1Click},
      {"Zapiszzawartooknawkatalogu1", &TTakroForm::Zapiszzawartooknawkatalogu1Click},
      {"Wypalenieplytki1", &TTakroForm::Wypalenieplytki1Click},
      {"Pokazoknosystemoweobslugi1", &TTakroForm::Pokazoknosystemoweobslugi1Click},
      {"PokazZawartoscBuforaCD", &TTakroForm::PokazZawartoscBuforaCDClick},
  };
  for (const auto& [name, handler] : items) {
    if (QAction* action = findChild<QAction*>(name))
      connect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });
  }
  // The refresh timer's staging after a job.
  stageFileForCd = [this](const std::string& file, const std::string& name) {
    cdService_->CopyToBurnArea(file, name);
    RefreshInfo();
  };
  stageListForCd = [this] { Zapiszzawartoscokna1Click(); };
}

void TTakroForm::CdMessage() {
  platform::Prompt().Message(SaveErrorText(cdService_->LastResult()), kCdCaption);
}

void TTakroForm::Zapiszzawartoscokna1Click() {
  if (InfoCD == nullptr) return;
  if (job_->busy) {
    Message(app::text::kJobBusy);
    return;
  }
  const int kind = job_->workerKind;
  const bool byPath = kind == 2 || kind == 3 || kind == 5 || kind == 6;
  std::string name = byPath ? job_->outputPath : job_->outputName;
  // A name with folders (a loaded file's whole path) is staged by its file
  // name under the unique number, never under the machine's folders.
  if (const std::size_t cut = name.find_last_of("/\\"); cut != std::string::npos) {
    name.erase(0, cut + 1);
    const std::string unique = ENumerPF->text().toUtf8().toStdString();
    if (!unique.empty()) name = unique + "\\" + name;
  }
  const int r = cdService_->SaveWindowToStaging(name);
  if (r < 0) {
    CdMessage();
  } else {
    RefreshInfo();
  }
}

void TTakroForm::Zapiszzawartooknawkatalogu1Click() {
  if (ArchiwizacjaForm == nullptr || KopiaElektronicznaForm == nullptr) return;
  if (job_->busy) {
    Message(app::text::kJobBusy);
    return;
  }
  const bool byName = !copyDevice_ && !Showing(ArchiwizacjaForm) && !Showing(KopiaElektronicznaForm);
  std::string name = byName ? job_->outputName : job_->outputPath;
  // Only the file's own name goes below the unique number.
  if (const std::size_t cut = name.find_last_of("/\\"); cut != std::string::npos)
    name.erase(0, cut + 1);
  if (name.empty()) {
    Message(kNoName);
    return;
  }
  const std::string unique = app::Cp(ENumerPF->text());
  if (unique.empty()) {
    Message(kNoUnique);
    return;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < Rows().Count(); ++i) lines.push_back(Rows().Row(i));
  // The unique number is the device's text, the name a file-system name.
  const int r = cdService_->SaveWindowToStagingFolder(
      ENumerPF->text().toUtf8().toStdString() + "\\" + name, lines);
  if (r < 0) {
    CdMessage();
  } else {
    RefreshInfo();
  }
}

void TTakroForm::Wypalenieplytki1Click() {
  if (InfoCD == nullptr) return;
  // Without a recorder the staged files can go into an image file. Only a
  // sequence that got as far as asking for a drive and found none asks for
  // the image; any earlier failure is told as it is.
  const bool noDrive = cdService_->Step() == 1 && cdService_->State() == 3 &&
                       !cdService_->HasRecorder() && !cdService_->BurnAreaPath().empty();
  if (noDrive) {
    QFileDialog dialog(this, app::Qs(kImageTitle), QString(), app::Qs(kImageFilter));
    dialog.setObjectName("SaveDialogIso");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("iso");
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    cdService_->SetImagePath(chosen ? dialog.selectedFiles().front().toUtf8().toStdString()
                                    : std::string());
  }
  const int r = cdService_->Burn();
  if (r < 0) {
    CdMessage();
  } else {
    RefreshInfo();
  }
}

void TTakroForm::Pokazoknosystemoweobslugi1Click() {
  const std::string drive = cdService_->RecorderDrive();
  if (drive.empty()) {
    platform::Prompt().Message(kNoDrive, kCdCaption);
    return;
  }
  // The disc where it is mounted, else what waits to be written.
  std::string place = cdService_->RecorderMountPoint();
  if (place.empty()) place = cdService_->BurnAreaPath();
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromUtf8(place.c_str())));
}

void TTakroForm::PokazZawartoscBuforaCDClick() {
  TInfoCD* info = InfoCdWindow();
  if (info == nullptr) return;
  info->SetBurnService(cdService_.get());
  info->SetFonts(font());
  info->show();
  info->Refresh();
}
