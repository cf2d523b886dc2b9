// Saving the result list in a chosen encoding, loading a text file into it,
// choosing the output file of the next jobs, and copying lines to the
// clipboard.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/Listrows.h"
#include "app/Listtext.h"
#include "app/Outputtexts.h"
#include "app/Takro_main.h"
#include "app/Textedge.h"
#include "app/Texts.h"
#include "app/Userfolders.h"
#include "platform/Prompt.h"

using app::Qs;
namespace text = app::text;

namespace {

// The most lines one clipboard copy may hold.
constexpr int kClipboardLimit = 50000;
// Loading measures the widest line over this many lines at most.
constexpr int kWidestScan = 200;

// A file-dialog filter entry: the description as the user sees it, matching
// the pattern ("*.*" matches every file here, also one without a dot).
QString Filter(const QString& description, QString pattern) {
  // For example, ("Text", "*.txt") gives "Text (*.txt)".
  if (pattern == "*.*") pattern = "*";
  return description + " (" + pattern + ")";
}

// For example, "a/b.txt" gives "b.txt"; a path without '/' is returned whole.
QString FileNamePart(const QString& path) {
  const qsizetype cut = path.lastIndexOf('/');
  return cut < 0 ? path : path.mid(cut + 1);
}

// The directory keeps its trailing '/'; for a path without one the result is empty.
QString DirectoryPart(const QString& path) {
  const qsizetype cut = path.lastIndexOf('/');
  return cut < 0 ? QString() : path.left(cut + 1);
}

std::vector<std::string> AllRows(const app::ListRows& rows) {
  std::vector<std::string> out;
  const int n = rows.Count();
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(rows.Row(i));
  return out;
}

}  // namespace

// Fewer than two rows counts as nothing to save. The job's output name is proposed only while no
// job is running. The encoding chosen is the combo's index, which matches the enum because items
// are added in enum order. The combo is placed in the dialog only when its layout is a grid;
// otherwise index 0 is used. A failed save shows two messages: the general one, then the path with
// the reason.
void TTakroForm::ZapiszClick() {
  app::ListRows& rows = Rows();
  if (rows.Count() < 2) {
    platform::Prompt().Message(text::kNothingToSave, text::kSaveCaption);
    return;
  }
  const QString name = QString::fromStdString(Job().busy ? std::string() : Job().outputName);
  const QString pattern = "*" + name;

  QFileDialog dialog(this, Qs(text::kSaveTitle));
  dialog.setObjectName("SaveTextFileDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("4");
  dialog.setNameFilter(Filter(Qs(text::kSaveFilterName) + pattern + ")", pattern));
  // A loaded file's name is a whole path; any other opens in the user's
  // files folder.
  if (!name.contains('/')) dialog.setDirectory(app::UserFilesFolder());
  dialog.selectFile(name);
  auto* encoding = new QComboBox(&dialog);
  encoding->setObjectName("Encoding");
  for (int e = 0; e < app::kListEncodings; ++e) {
    encoding->addItem(Qs(app::ListEncodingName(static_cast<app::ListEncoding>(e))));
  }
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(Qs(text::kEncodingLabel), &dialog), row, 0);
    grid->addWidget(encoding, row, 1);
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

  const std::string path = dialog.selectedFiles().first().toStdString();
  const auto chosen = static_cast<app::ListEncoding>(encoding->currentIndex());
  std::string reason;
  if (app::SaveListFile(path, AllRows(rows), chosen, &reason)) {
    platform::Prompt().Message(text::kSaveDone, text::kSaveCaption);
  } else {
    platform::Prompt().Message(text::kSaveFailed, text::kSaveCaption, platform::MessageKind::Error);
    platform::Prompt().Message(app::Cp(QString::fromStdString(path + ": " + reason)),
                               text::kSaveCaption, platform::MessageKind::Error);
  }
}

// The whole file is read and decoded before the list is replaced. The widest line is measured over
// at most kWidestScan lines, in bytes of the decoded string. The job's fields change only while no
// job runs, but the label is always updated.
void TTakroForm::Wczytaj1Click() {
  QFileDialog dialog(this);
  dialog.setObjectName("OpenDialog1");
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(Filter(Qs(text::kAllFiles), "*.*"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    platform::Prompt().Message(text::kLoadCancelled, text::kLoadCaption);
    return;
  }
  const QString path = dialog.selectedFiles().first();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    platform::Prompt().Message(app::Cp(path + ": " + f.errorString()), text::kLoadCaption,
                               platform::MessageKind::Error);
    return;
  }
  const QByteArray bytes = f.readAll();
  const std::vector<std::string> lines = app::DecodeListFile(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  Rows().Replace(lines);

  // The widest of the first lines, the first one included.
  std::size_t widest = 0;
  const std::size_t scan = std::min<std::size_t>(lines.size(), kWidestScan);
  for (std::size_t i = 0; i < scan; ++i) widest = std::max(widest, lines[i].size());
  if (!Job().busy) {
    Job().widestLine = static_cast<std::int32_t>(widest);
    Job().outputName = path.toStdString();
  }
  WydrukL->setText(Qs(text::kFileContents) + path + " ");
}

// The shown path is split, and the dialog starts in its directory or, when it has none, in the
// user's files folder. The field shows the name as chosen, while the job gets it with ".txt" added
// when ".TXT" appears nowhere in it: "raport" becomes "raport.txt", but "a.txt.bak" stays as it
// is.
void TTakroForm::KatalogClick() {
  const QString shown = DoPliku->text();
  QFileDialog dialog(this);
  dialog.setObjectName("SaveDialog1");
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({Filter(Qs(text::kTextFile), "*.txt"), Filter(Qs(text::kAnyFile), "*.*")});
  // Nothing chosen yet: the dialog opens where the user keeps documents.
  dialog.setDirectory(DirectoryPart(shown).isEmpty() ? app::UserFilesFolder()
                                                     : DirectoryPart(shown));
  dialog.selectFile(FileNamePart(shown));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;

  const QString chosen = dialog.selectedFiles().first();
  QString path = chosen;
  if (!path.toUpper().contains(".TXT")) path += ".txt";
  DoPliku->setText(chosen);
  ZapisRaportow->setChecked(true);
  if (!Job().busy) {
    Job().outputName = FileNamePart(path).toStdString();
    Job().outputDirectory = DirectoryPart(path).toStdString();
    Job().toFile = true;
  }
}

// Mode 2 copies the selected run; any other mode copies every row. With no rows, last is -1, the
// count is 0, and the clipboard gets empty text. Each line, the last one included, ends with CR
// LF.
void TTakroForm::CopyToClipboard(int mode) {
  app::ListRows& rows = Rows();
  const int n = rows.Count();
  int first = 0;
  int last = n - 1;
  if (mode == 2) {
    if (!rows.AnySelected()) {
      Message(text::kNothingSelectedCopy);
      return;
    }
    rows.SelectedRun(&first, &last);
  }
  if (last - first + 1 > kClipboardLimit) {
    Message(text::kTooMuchToCopy);
    return;
  }
  std::string all;
  for (int i = first; i <= last && i < n; ++i) {
    all += rows.Row(i);
    all += "\r\n";
  }
  QApplication::clipboard()->setText(Qs(all));
}
