/*
 * Runs the signature window: two buttons feed Run, one asking for verification and the other for
 * saving the day's data. Run refuses a second run while one is going, may start the daily-data job
 * from the copy window, then, if the archive window is showing, waits for that job and calls
 * ArchiveRoad. ArchiveRoad holds the job's work files under a busy guard and computes the day's
 * signature. It fills the fields, may save the signed data, compares the typed signature, and
 * removes the work files on each path once computing has run.
 */
#include "tools/Verification_signature.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <filesystem>

#include "device/Helpers.h"
#include "device/Polish.h"
#include "jobs/Copyreports.h"
#include "jobs/Copytoolfields.h"
#include "jobs/Jobrecord.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/UiBridge.h"
#include "tools/Signaturecheck.h"
#include "tools/Windowtext.h"

// Set by the constructor; the destructor clears it only while it still points at that window.
TSignature_form* SignatureWindow = nullptr;

namespace {

using toolwindow::Q;
using toolwindow::Cp;

const char* const kCaption = kSignatureWindowCaption;
const char kChooseFirst[] = "Najpierw wybierz plik/raport.";
const char kBusy[] = "Pr\xF3" "ba otwarcia juz otwartego w\xB9tku.";
const char kSame[] =
    "Wprowadzona sygnatura jest identyczna\n z sygnatur\xB9 obliczon\xB9 z danych dobowych!";
const char kDiffers[] =
    "Wprowadzona sygnatura r\xF3\xBFni si\xEA od\n sygnatury obliczonej z danych dobowych!";
const char kResultCaption[] = "Wynik weryfikacji sygnatury.";

// Places the label at `top` and the edit 18 px below it, read-only; callers that need typing must
// unset that afterwards.
QLineEdit* Field(QWidget* parent, const char* name, const char* label, int top) {
  auto* l = new QLabel(Q(label), parent);
  l->setGeometry(10, top, 330, 18);
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  e->setReadOnly(true);
  e->setGeometry(10, top + 18, 330, 24);
  return e;
}

}  // namespace

TSignature_form::TSignature_form(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Signature_form");
  setWindowTitle(Q(kCaption));
  resize(350, 290);
  Edit3 = Field(this, "Edit3", "Numer Raportu Dobowego:", 8);
  Edit1 = Field(this, "Edit1", "Numer pliku:", 52);
  Edit6 = Field(this, "Edit6", "Sygnatura do weryfikacji:", 96);
  // The only field the user types into, capped at 40 characters, the digest's hexadecimal length.
  Edit6->setReadOnly(false);
  Edit6->setMaxLength(40);
  Edit4 = Field(this, "Edit4", "Sygnatura obliczona z danych dobowych:", 140);
  Edit2 = Field(this, "Edit2", "Sygnatura odczytana z raportu dobowego:", 184);
  Button5 = new QPushButton(QStringLiteral("WERYFIKUJ"), this);
  Button5->setObjectName("Button5");
  Button5->setGeometry(10, 240, 150, 30);
  Button3 = new QPushButton(QStringLiteral("Zapisz Dane Dobowe"), this);
  Button3->setObjectName("Button3");
  Button3->setGeometry(190, 240, 150, 30);
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  SignatureWindow = this;
}

TSignature_form::~TSignature_form() {
  if (SignatureWindow == this) SignatureWindow = nullptr;
}

void TSignature_form::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  FormShow();
}

void TSignature_form::FormShow() {
  // Every show starts with empty fields, then centres the window horizontally and a quarter down:
  // on a 1920x1080 screen a 350x290 window moves to (785, 197).
  for (QLineEdit* e : {Edit6, Edit4, Edit2, Edit3, Edit1}) e->clear();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    move((r.width() - width()) / 2, (r.height() - height()) / 4);
  }
}

void TSignature_form::Button5Click() { Run(true, false); }
void TSignature_form::Button3Click() { Run(false, true); }

void TSignature_form::Message(const std::string& text, const std::string& caption) {
  platform::Prompt().Message(text, caption.empty() ? std::string(kCaption) : caption);
}

void TSignature_form::Run(bool verify, bool save) {
  if (running_) {
    Message(kBusy);
    return;
  }
  running_ = true;
  SignatureVerifyRequested = verify ? 1 : 0;
  SignatureSaveRequested = save ? 1 : 0;
  bool jobStarted = false;
  if (copyWindowShowing && copyWindowShowing()) {
    if (Edit3->text().isEmpty()) {
      Message(kChooseFirst);
      // Each early return must reset the flag, or every later click would get the busy message.
      running_ = false;
      return;
    }
    // The job starts only for a report number that parses to more than zero; otherwise jobStarted
    // stays false and the archive road does not wait.
    if (ParseInt64Lenient(Cp(Edit3->text())) > 0 && startDailyDataJob) jobStarted = startDailyDataJob();
  }
  if (archiveWindowShowing && archiveWindowShowing()) {
    // The daily-data job uses the same work files: the archive road waits
    // for it to end.
    while (jobStarted && job != nullptr && job->busy) {
      platform::PumpPendingEvents();
      platform::Clock::Sleep(20);
    }
    ArchiveRoad(verify, save);
  }
  running_ = false;
}

void TSignature_form::ArchiveRoad(bool verify, bool save) {
  const std::string path = selectedArchiveFile ? selectedArchiveFile() : std::string();
  std::error_code ec;
  // No file, a path that is not a regular file or no job ends the road silently.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec) || job == nullptr) return;
  // The guard takes the job's busy state for the whole road, so the work files are not shared with
  // a running job.
  JobBusyGuard busy(*job);
  if (!busy.Taken()) {
    Message(kBusy);
    return;
  }
  const WorkFilesType& files = job->workFiles;
  const DaySignatureType day = ArchiveDaySignature(path, files);
  if (day.empty) {
    Edit3->clear();
    RemoveSignatureWorkFiles(files);
    return;
  }
  if (!day.failure.empty()) {
    RemoveSignatureWorkFiles(files);
    Edit2->clear();
    Edit4->clear();
    Edit3->clear();
    Message(day.failure);
    return;
  }
  Edit2->setText(Q(day.printed));
  Edit4->setText(Q(day.digest));
  if (save) {
    // The proposed name comes from the report number, for example "0042" gives "RD_0042.txt".
    std::string name = "RD_" + day.reportNumber + ".txt";
    bool chosen = false;
    if (auto self = platform::FindWindow(objectName().toStdString())) {
      chosen = self->RunFileDialog("SaveDialog1", name);
    } else {
      const QString picked = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(name));
      chosen = !picked.isEmpty();
      name = picked.toStdString();
    }
    // A cancelled dialog or a name without ".txt" saves nothing, and an existing file is never
    // overwritten.
    if (chosen && name.find(".txt") != std::string::npos) {
      if (std::filesystem::exists(name, ec)) {
        Message(kSignatureFileExists);
      } else if (!SaveDailyDataCopy(files, name)) {
        Message(kSignatureWorkFile);
      }
    }
  }
  // An empty typed signature skips the comparison and its message.
  if (verify && !Edit6->text().isEmpty()) {
    const bool same = SignatureMatches(Cp(Edit6->text()), day.digest);
    Message(same ? kSame : kDiffers, kResultCaption);
  }
  RemoveSignatureWorkFiles(files);
  Edit3->setText(Q(day.reportNumber));
}
