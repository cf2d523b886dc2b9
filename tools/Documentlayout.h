// What the verification window shows for each document type and each
// device, and how its grid takes keys: plain tables and rules that the
// window applies to its controls.
#pragma once

#include <string>
#include <vector>

namespace doccheck {

// The fields a layout places, top to bottom.
enum class Field {
  kDate,
  kGrid,
  kSumaPtu,
  kTotal,
  kTime,
  kControlLabel,  // the control number's label, alone on its line
  kControl,
  kUnique,
  kDocumentNumber,
  kReportNumber,
  kReceiptCount,
};

struct DocumentLayout {
  std::vector<Field> fields;
  const char* dateCaption;
  const char* sumaPtuCaption;  // null: the caption stays
  const char* totalCaption;
  int gridRows;  // heading row included
  const char* headings[2];
  // First-column texts of rows 1..gridRows-1; empty for receipts and invoices.
  std::vector<const char*> rowLabels;
  int gridHeight;
  const char* gridHint;
};

// The layout of a document type 1..4; null for any other.
const DocumentLayout* LayoutFor(int type);

// The document types a model code offers: offered[t] for t = 1..4; model 0
// offers none.
struct OfferedTypes {
  bool offered[5] = {};
};
OfferedTypes TypesFor(int model);

// ---- The grid's keys ------------------------------------------------------------

// The grid as the key sees it: rows counted with the heading row 0, two
// columns, the selected cell's text and the window's cell clipboard.
struct GridKeyState {
  int rows = 2;
  int row = 1;
  int col = 0;
  std::u16string cell;
  std::u16string clipboard;
  // Set by GridKey: the selected cell's text changed (write `cell` back to
  // the cell selected before the key); a row was appended at the end (its
  // cells empty). `row` and `col` are the selection afterwards.
  bool cellChanged = false;
  bool rowAppended = false;
};

// Character codes of the keys: 8 Backspace, 3 Ctrl+C, 22 Ctrl+V, 13 Enter,
// 10 line feed, 9 TAB; 32 and above are typed characters.
void GridKey(GridKeyState& s, char16_t key);

}  // namespace doccheck
