/*
 * Describes the form for each document type, the types each device model offers, and what one
 * keystroke does in the item grid. LayoutFor hands out one of four static layouts for types 1 to
 * 4. TypesFor marks the types a model offers. GridKey updates a GridKeyState and raises flags that
 * the window acts on after the call.
 */
#include "tools/Documentlayout.h"

#include "tools/Documentrequest.h"
#include "tools/Documenttexts.h"

namespace doccheck {

namespace {

using F = Field;

// Receipts and invoices share this list. The report list adds the document number, report number
// and receipt count, and drops SumaPtu.
const std::vector<Field> kReceiptFields = {F::kDate, F::kGrid,         F::kSumaPtu, F::kTotal,
                                           F::kTime, F::kControlLabel, F::kControl, F::kUnique};
const std::vector<Field> kReportFields = {
    F::kDocumentNumber, F::kDate, F::kReportNumber, F::kGrid,    F::kTotal,
    F::kReceiptCount,   F::kTime, F::kControlLabel, F::kControl, F::kUnique};

const std::vector<const char*> kRates = {"SPRZED. OPODATK. PTU A", "SPRZED. OPODATK. PTU B",
                                         "SPRZED. OPODATK. PTU C", "SPRZED. OPODATK. PTU D",
                                         "SPRZED. OPODATK. PTU E", "SPRZED. OPODATK. PTU F",
                                         "SPRZED. OPODATK. PTU G"};

// A plain report gets seven rate rows plus the exempt row, which makes 8 rows. With invoices it
// gets 7 + 7 + 1 + 1 = 16 rows. These counts match the itemCount of the report examples.
std::vector<const char*> ReportRows(bool invoices) {
  std::vector<const char*> rows = kRates;
  if (invoices) {
    for (const char* r :
         {"SPRZED. OPODATK. PTU AFV", "SPRZED. OPODATK. PTU BFV", "SPRZED. OPODATK. PTU CFV",
          "SPRZED. OPODATK. PTU DFV", "SPRZED. OPODATK. PTU EFV", "SPRZED. OPODATK. PTU FFV",
          "SPRZED. OPODATK. PTU GFV"})
      rows.push_back(r);
  }
  rows.push_back(text::kExempt);
  if (invoices) rows.push_back(text::kExemptFV);
  return rows;
}

}  // namespace

const DocumentLayout* LayoutFor(int type) {
  using namespace text;
  // The array is a function-local static, so it is built once, on the first call. ReportRows also
  // runs only then.
  static const DocumentLayout kLayouts[4] = {
      {kReceiptFields, kDate1, kSuma1, kTotal1, 2, {kHeadName, kHeadLetter}, {}, 200, kHintP},
      {kReceiptFields, kDate2, kSuma2, kTotal2, 2, {kHeadName, kHeadLetter}, {}, 200, kHintF},
      {kReportFields,
       kDate3,
       nullptr,
       kTotal3,
       9,
       {kHeadReport, kHeadAmount},
       ReportRows(false),
       240,
       kHintR},
      {kReportFields,
       kDate3,
       nullptr,
       kTotal3,
       17,
       {kHeadReport, kHeadAmount},
       ReportRows(true),
       300,
       kHintR4},
  };
  // Type 0 and any other value outside 1 to 4 give nullptr, so callers must check the result
  // before using it.
  if (type < 1 || type > 4) return nullptr;
  return &kLayouts[type - 1];
}

OfferedTypes TypesFor(int model) {
  OfferedTypes t;
  // An unknown model falls to the default case and leaves every type unoffered.
  switch (model) {
    case kModelMarlok:
    case kModelQM7:
    case kModelDravon:
      t.offered[kReceipt] = t.offered[kDailyReport] = true;
      break;
    case kModelQM7FV:
    case kModelRK560:
    case kModelUdex:
      t.offered[kReceipt] = t.offered[kInvoice] = t.offered[kDailyReportWithInvoices] = true;
      break;
    case kModelAny:
      for (int i = 1; i <= 4; ++i) t.offered[i] = true;
      break;
    default:
      break;
  }
  return t;
}

void GridKey(GridKeyState& s, char16_t key) {
  // Both flags are cleared on every call, so they report only the current key.
  s.cellChanged = s.rowAppended = false;
  const int lastCol = 1;
  auto appendRow = [&] {
    ++s.rows;
    s.row = s.rows - 1;
    s.col = 0;
    s.rowAppended = true;
  };
  // Every key code from 32 up is appended to the cell as typed text.
  if (key >= 32) {
    s.cell.push_back(key);
    s.cellChanged = true;
    return;
  }
  switch (key) {
    // Backspace on an empty cell changes nothing and leaves cellChanged false.
    case 8:
      if (!s.cell.empty()) {
        s.cell.pop_back();
        s.cellChanged = true;
      }
      break;
    case 3:
      // Ctrl+C copies the cell without changing it, so cellChanged stays false.
      s.clipboard = s.cell;
      break;
    case 22:
      // Ctrl+V replaces the whole cell with the clipboard rather than inserting at a position.
      s.cell = s.clipboard;
      s.cellChanged = true;
      break;
    case 13:
    case 10:
    case 9:
      // To the next cell; Enter and TAB in the last cell add a line (the grid
      // wraps TAB to the first item cell, and that is where a new line goes).
      if (s.col < lastCol) {
        // For example, with 3 rows, row 2 and column 1, the key appends a row. The grid then has 4
        // rows, with the position at row 3, column 0.
        ++s.col;
      } else if (s.row < s.rows - 1) {
        ++s.row;
        s.col = 0;
      } else {
        appendRow();
      }
      break;
    default:
      break;
  }
}

}  // namespace doccheck
