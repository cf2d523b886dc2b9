/*
 * A window that shows document and line counts read from a copy or an archive, and turns them into
 * a paper length in kilometres. Four preset boxes of five edits hold the printing parameters. The
 * combo box copies one preset into the read-only parameter fields, which Button1 and Button2 use.
 * Button1 starts a count through the callbacks and polls countRunning every 50 ms, keeping the
 * buttons off until the count ends. Button2 recalculates the length from the shown counts, and
 * Button3 saves the presets. All edits are reached by name through edits_.
 */
#include "tools/Kkilometercounter.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "device/Polish.h"
#include "journal/Papercount.h"
#include "platform/Prompt.h"
#include "tools/Kmparameters.h"
#include "tools/Windowtext.h"

// Starts as null.
TKMCounterForm* KMCounterWindow = nullptr;

namespace {

using toolwindow::Cp;
using toolwindow::Q;

// Shown in red in Label31 when neither the copy nor the archive window is showing.
const char* const kNoSource = "Brak Kopii/Archiwum.";
// The result edits a count starts from "0".
const char* const kResultFields[] = {"Edit3",  "Edit5",  "Edit24", "Edit25",
                                     "Edit23", "Edit26", "Edit27", "Edit33"};

QLabel* AddLabel(QWidget* parent, const char* text) { return new QLabel(Q(text), parent); }

}  // namespace

TKMCounterForm::TKMCounterForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("KMCounterForm");
  setWindowTitle(Q(journal::kCounterCaption));
  QFont f("Tahoma");
  f.setPointSize(8);
  setFont(f);

  // The controls stand in grids, so every caption keeps its room in any font;
  // the window is never smaller than designed.
  const QFontMetrics fm(font());
  // The part of a default edit's width not taken by 17 'x' characters, treated as its frame and
  // margins.
  const int editFrame = QLineEdit().sizeHint().width() - 17 * fm.horizontalAdvance(QLatin1Char('x'));
  // A field as wide as its design or as its longest value, whichever is more.
  auto widthFor = [&](int design, const char* sample) {
    // Example: if "99999999" takes 48 px and editFrame is 10, the width is max(56, 60) = 60.
    return std::max(design, fm.horizontalAdvance(QString::fromLatin1(sample)) + editFrame + 2);
  };
  // Every edit is registered in edits_ under its object name; Edit, Text and SetText find it
  // there. Read-only result edits are right-aligned.
  auto edit = [this](QWidget* parent, const char* name, int w, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedWidth(w);
    e->setReadOnly(readOnly);
    if (readOnly) e->setAlignment(Qt::AlignRight);
    edits_[name] = e;
    return e;
  };

  // Results.
  auto* results = new QGroupBox(this);
  auto* resultGrid = new QGridLayout(results);
  resultGrid->setVerticalSpacing(2);
  resultGrid->addWidget(AddLabel(results, "Numer Unikatowy:"), 0, 0);
  Label31 = new QLabel(results);
  Label31->setObjectName("Label31");
  resultGrid->addWidget(Label31, 0, 1, 1, 2);
  const struct {
    const char* name;
    const char* label;
  } rows[] = {{"Edit3", "Ilo\x9C\xE6 dokument\xF3w w kopii:"},
              {"Edit5", "Ilo\x9C\xE6 wierszy w kopii:"},
              {"Edit24", "Ilo\x9C\xE6 paragon\xF3w:"},
              {"Edit25", "Ilo\x9C\xE6 faktur:"},
              {"Edit33", "Ilo\x9C\xE6 raport\xF3w:"},
              {"Edit26", "Ilo\x9C\xE6 dokument\xF3w (+ faktury):"},
              {"Edit27", "Ilo\x9C\xE6 wierszy(+ faktury):"}};
  // Seven rows, while kResultFields has eight names: Edit23, the length, sits in GroupBox7.
  for (int i = 0; i < 7; ++i) {
    resultGrid->addWidget(AddLabel(results, rows[i].label), i + 1, 0, 1, 2);
    resultGrid->addWidget(edit(results, rows[i].name, widthFor(56, "99999999"), true), i + 1, 2);
  }
  resultGrid->setColumnStretch(1, 1);

  // Printing parameters in use and the result of the formula.
  GroupBox8 = new QGroupBox(Q("Parametry wydruku:"), this);
  GroupBox8->setObjectName("GroupBox8");
  auto* parameterGrid = new QGridLayout(GroupBox8);
  parameterGrid->setVerticalSpacing(2);
  // The first four parameters are in millimetres, the fifth in metres.
  const char* const units[] = {"mm", "mm", "mm", "mm", "m"};
  for (int i = 0; i < 5; ++i) {
    const auto at = static_cast<std::size_t>(i);
    parameterGrid->addWidget(AddLabel(GroupBox8, journal::kParameterLabels[at]), i, 0);
    parameterGrid->addWidget(edit(GroupBox8, journal::kParameterFields[at], widthFor(34, "99,99"), true), i, 1);
    parameterGrid->addWidget(AddLabel(GroupBox8, units[i]), i, 2);
  }
  parameterGrid->setColumnStretch(0, 1);
  GroupBox7 = new QGroupBox(Q("D\xB3ugo\x9C\xE6 wydruku"), this);
  GroupBox7->setObjectName("GroupBox7");
  auto* lengthRow = new QHBoxLayout(GroupBox7);
  QLineEdit* result = edit(GroupBox7, "Edit23", 180, true);
  QFont big = result->font();
  big.setBold(true);
  result->setFont(big);
  // Up to 15 significant digits and the decimal comma.
  result->setFixedWidth(std::max(180, QFontMetrics(big).horizontalAdvance(QStringLiteral("0,00000000000000")) +
                                          editFrame + 2));
  lengthRow->addWidget(result, 1);
  lengthRow->addWidget(AddLabel(GroupBox7, "[km]"));
  auto* rightColumn = new QVBoxLayout;
  rightColumn->addWidget(GroupBox8);
  rightColumn->addWidget(GroupBox7);

  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setFixedHeight(10);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setTextVisible(false);
  ProgressBar2 = new QProgressBar(this);
  ProgressBar2->setObjectName("ProgressBar2");
  ProgressBar2->setFixedHeight(10);
  ProgressBar2->setRange(0, journal::kPassBarMaximum);
  ProgressBar2->setTextVisible(false);

  // Presets.
  GroupBox1 = new QGroupBox(Q("Ustawienia:"), this);
  GroupBox1->setObjectName("GroupBox1");
  auto* presetGrid = new QGridLayout(GroupBox1);
  const char* const short_rows[] = {"Wiersz [mm]", "Podw. wiersz [mm]", "Odst\xEAp [mm]",
                                    "Wysuw [mm]", "Dodatkowo* [m]"};
  auto* rowCaptions = new QVBoxLayout;
  rowCaptions->setSpacing(0);
  // Starts at zero height; after layout it is resized to push the captions down to the first
  // preset edit.
  auto* lead = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
  rowCaptions->addSpacerItem(lead);
  QLabel* firstCaption = nullptr;
  for (const char* caption : short_rows) {
    QLabel* l = AddLabel(GroupBox1, caption);
    // Each caption is as tall as an edit, and both columns have zero spacing, so the captions step
    // down in line with the edits.
    l->setFixedHeight(QLineEdit().sizeHint().height());
    rowCaptions->addWidget(l);
    if (firstCaption == nullptr) firstCaption = l;
  }
  rowCaptions->addStretch(1);
  presetGrid->addLayout(rowCaptions, 0, 0);
  for (std::size_t g = 0; g < 4; ++g) {
    auto* box = new QGroupBox(Q(kmcounter::kPresetNames[g]), GroupBox1);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(0);
    column->setContentsMargins(6, 4, 6, 4);
    for (std::size_t i = 0; i < 5; ++i) {
      // Preset g, parameter i is field g * 5 + i. The filter lets Edit18KeyPress refuse keys in
      // every preset edit.
      QLineEdit* e = edit(box, kmcounter::kPresetFields[g * 5 + i], 70, false);
      e->setText(Q(kmcounter::DesignValues()[g * 5 + i]));
      e->installEventFilter(this);
      column->addWidget(e);
    }
    presetGrid->addWidget(box, 0, static_cast<int>(g) + 1);
  }
  Label12 = new QLabel(
      Q("(*kody kreskowe, logo, raporty okresowe, kopie paragon\xF3w, trzepak itp.)"), GroupBox1);
  Label12->setObjectName("Label12");
  presetGrid->addWidget(Label12, 1, 0, 1, 5);

  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  for (const char* name : kmcounter::kPresetNames) ComboBox1->addItem(Q(name));
  ComboBox1->setCurrentIndex(0);
  ComboBox1->setMinimumWidth(110);
  // Choosing a preset copies its five texts into the parameter fields.
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });

  Button1 = new QPushButton(Q("Analizuj KOPI\xCA / ARCHIWUM"), this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton(Q("Przelicz"), this);
  Button2->setObjectName("Button2");
  Button3 = new QPushButton(Q("Zapisz parametry"), this);
  Button3->setObjectName("Button3");
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(ComboBox1);
  for (QPushButton* b : {Button1, Button2, Button3}) {
    b->setMinimumHeight(28);
    buttonRow->addWidget(b, 1);
  }

  auto* top = new QHBoxLayout;
  top->addWidget(results, 1);
  top->addLayout(rightColumn, 1);
  auto* window = new QVBoxLayout(this);
  window->setContentsMargins(8, 4, 8, 8);
  window->setSpacing(4);
  window->addLayout(top);
  window->addWidget(ProgressBar1);
  window->addWidget(ProgressBar2);
  window->addWidget(GroupBox1);
  window->addLayout(buttonRow);
  // The row captions line up with the preset fields.
  window->activate();
  GroupBox1->layout()->activate();
  QLineEdit* firstPreset = Edit(kmcounter::kPresetFields[0]);
  firstPreset->parentWidget()->layout()->activate();
  const int offset = firstPreset->mapTo(GroupBox1, QPoint(0, 0)).y() - firstCaption->y();
  lead->changeSize(0, std::max(0, offset), QSizePolicy::Minimum, QSizePolicy::Fixed);
  rowCaptions->invalidate();
  window->activate();
  // The window is fixed at its laid-out size, and at least 496 x 449.
  setFixedSize(window->sizeHint().expandedTo(QSize(496, 449)));
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

  watch_ = new QTimer(this);
  watch_->setInterval(50);
  connect(watch_, &QTimer::timeout, this, [this] { WatchCount(); });

  // Zeroes the results, then fills the parameter fields from preset 0.
  for (const char* name : kResultFields) SetText(name, "0");
  ComboBox1Change();
}

QLineEdit* TKMCounterForm::Edit(const std::string& name) const {
  const auto it = edits_.find(name);
  return it == edits_.end() ? nullptr : it->second;
}

// The name must be one registered through the edit lambda; Edit gives null for any other.
std::string TKMCounterForm::Text(const std::string& edit) const { return Cp(Edit(edit)->text()); }

void TKMCounterForm::SetText(const std::string& edit, const std::string& text) {
  Edit(edit)->setText(Q(text));
}

void TKMCounterForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Show events sent by the window system skip FormShow. Only a show requested by the program
  // recentres the window and reloads the presets.
  if (!e->spontaneous()) FormShow();
}

bool TKMCounterForm::eventFilter(QObject* watched, QEvent* e) {
  // Only key presses in line edits are filtered. Returning true when Edit18KeyPress rejects a
  // character swallows the key.
  if (e->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched) != nullptr) {
    const QString typed = static_cast<QKeyEvent*>(e)->text();
    // Keys without a character (arrows, Delete, Home) move and edit as usual.
    if (!typed.isEmpty() && !Edit18KeyPress(typed.at(0).unicode())) return true;
  }
  return QWidget::eventFilter(watched, e);
}

bool TKMCounterForm::Edit18KeyPress(char16_t key) { return kmcounter::KeepPresetKey(key); }

void TKMCounterForm::SetLabel31(const std::string& text, bool red) {
  Label31->setText(Q(text));
  QPalette p = Label31->palette();
  // Red marks a message; black marks a unique number.
  p.setColor(QPalette::WindowText, red ? QColor(Qt::red) : QColor(Qt::black));
  Label31->setPalette(p);
}

void TKMCounterForm::Message(const std::string& text) {
  platform::Prompt().Message(text, journal::kCounterCaption, platform::MessageKind::Warning);
}

void TKMCounterForm::EnableButtons(bool on) {
  for (QPushButton* b : {Button1, Button2, Button3}) b->setEnabled(on);
}

void TKMCounterForm::FormShow() {
  if (const QScreen* screen = this->screen()) {
    const QRect s = screen->geometry();
    // The window is centred across and placed a quarter of the way down the screen.
    move((s.width() - width()) / 2, (s.height() - height()) / 4);
  }
  // While a count runs, its results stay on screen.
  if (!counting_) {
    for (const char* name : kResultFields) SetText(name, "0");
    SetText("Edit23", "0,00");
  }
  const std::string number = uniqueNumber ? uniqueNumber() : std::string();
  const bool copy = copyWindowShowing && copyWindowShowing();
  const bool archive = archiveWindowShowing && archiveWindowShowing();
  // The unique number is shown only when a copy or archive window is open to count from.
  if (copy || archive) {
    SetLabel31(number, false);
  } else {
    SetLabel31(kNoSource, true);
  }
  kmcounter::PresetTexts values;
  bool fromFile = false;
  std::string reason;
  // If loading fails, the message names the file and the reason, and the fields keep their texts.
  // They are also kept when nothing came from the file.
  if (!kmcounter::LoadParameters(values, &fromFile, &reason)) {
    Message("Nie mo\xBFna odczyta\xE6 ani zapisa\xE6 pliku " +
            kmcounter::ParametersPath().string() + ": " + reason);
  } else if (fromFile) {
    for (std::size_t i = 0; i < values.size(); ++i) SetText(kmcounter::kPresetFields[i], values[i]);
  }
  // Refreshes the parameter fields, since the preset texts may just have been replaced.
  ComboBox1Change();
}

void TKMCounterForm::ComboBox1Change() {
  // An index of -1 (no item) counts as preset 0. Example: preset 2, parameter 3 reads field 13.
  const int preset = ComboBox1->currentIndex() < 0 ? 0 : ComboBox1->currentIndex();
  for (std::size_t i = 0; i < journal::kParameterFields.size(); ++i) {
    SetText(journal::kParameterFields[i],
            Text(kmcounter::kPresetFields[static_cast<std::size_t>(preset) * 5 + i]));
  }
}

void TKMCounterForm::Button1Click() {
  // A second press while counting does nothing.
  if (counting_) return;
  EnableButtons(false);
  const bool copy = copyWindowShowing && copyWindowShowing();
  // The copy takes precedence: the archive is counted only when no copy window is showing.
  const bool archive = !copy && archiveWindowShowing && archiveWindowShowing();
  if (!copy && !archive) {
    for (const char* name : kResultFields) SetText(name, "0");
    SetLabel31(kNoSource, true);
    EnableButtons(true);
    return;
  }
  // The length needs the parameters in use: no count without them.
  std::array<std::string, 5> parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    parameters[i] = Text(journal::kParameterFields[i]);
  journal::PaperParameters p;
  int bad = 0;
  // On failure `bad` is the index of the unreadable parameter, used to name its label.
  if (!journal::ReadPaperParameters(parameters, p, &bad)) {
    Message(journal::UnreadableFieldText(journal::kParameterLabels[static_cast<std::size_t>(bad)]));
    EnableButtons(true);
    return;
  }
  // The results and Label31 are saved so a refused start can restore them exactly.
  std::map<std::string, QString> before;
  for (const char* name : kResultFields) before[name] = Edit(name)->text();
  const QString labelBefore = Label31->text();
  const QPalette paletteBefore = Label31->palette();
  for (const char* name : kResultFields) SetText(name, "0");
  // Paints the zeroed length at once, before the count starts.
  Edit("Edit23")->repaint();
  SetLabel31(uniqueNumber ? uniqueNumber() : std::string(), false);
  ProgressBar1->setRange(0, 100);
  ProgressBar1->setValue(10);
  ProgressBar2->setRange(0, journal::kPassBarMaximum);
  ProgressBar2->setValue(0);
  // A missing callback counts as a refused start.
  const bool started =
      copy ? (startCopyCount && startCopyCount()) : (startArchiveCount && startArchiveCount());
  if (!started) {
    // Refused (a job runs): the window stays as it was.
    for (const auto& [name, text] : before) Edit(name)->setText(text);
    Label31->setText(labelBefore);
    Label31->setPalette(paletteBefore);
    ProgressBar1->setValue(0);
    EnableButtons(true);
    return;
  }
  // The buttons come back when the count has ended, not before: a second
  // press would start a second count on the same port and work file.
  counting_ = true;
  watch_->start();
  // Checked once at once, so a count that has already ended gives the buttons back without waiting
  // 50 ms.
  WatchCount();
}

void TKMCounterForm::WatchCount() {
  // A missing countRunning counts as a finished count.
  if (countRunning && countRunning()) return;
  watch_->stop();
  counting_ = false;
  EnableButtons(true);
}

void TKMCounterForm::Button2Click() {
  EnableButtons(false);
  // Reloads the parameter fields from the selected preset, so changes typed into the preset apply.
  ComboBox1Change();
  std::array<std::string, 5> counts;
  for (std::size_t i = 0; i < counts.size(); ++i) counts[i] = Text(kmcounter::kCountFields[i]);
  std::array<std::string, 5> parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    parameters[i] = Text(journal::kParameterFields[i]);
  const kmcounter::Recalculation r = kmcounter::Recalculate(counts, parameters);
  if (r.ok) {
    SetText("Edit23", "0,000");
    // The length is formatted by PaperNumberText; on failure, the message names the unreadable
    // field.
    SetText("Edit23", journal::PaperNumberText(r.km));
  } else {
    Message(journal::UnreadableFieldText(r.badLabel));
  }
  // Buttons stay off while a count started by Button1 still runs.
  EnableButtons(!counting_);
}

void TKMCounterForm::Button3Click() {
  EnableButtons(false);
  kmcounter::PresetTexts values;
  // Every preset edit is saved as typed.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = Text(kmcounter::kPresetFields[i]);
  std::string reason;
  // On failure, the message names the file path and the reason.
  if (!kmcounter::SaveParameters(values, &reason)) {
    Message("Nie mo\xBFna zapisa\xE6 pliku " + kmcounter::ParametersPath().string() + ": " +
            reason);
  }
  EnableButtons(!counting_);
}
