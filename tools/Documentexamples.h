// The sample documents of the verification window: one row per printout the
// user may compare with, in the order in which "Przykład" shows them, and the
// walk through the rows that fit the device and the chosen document type.
#pragma once

namespace doccheck {

struct DocumentExampleType {
  int type;       // DocumentType; 0 ends the table
  int models[4];  // model codes the row fits; 0 = none
  const char* picture;
  const char* description;
  const char* uniqueNumber;
  const char* date;
  const char* time;
  int itemCount;
  const char* items[16][2];  // first and second grid column, rows 1..itemCount
  const char* receiptCount;
  const char* documentNumber;
  const char* reportNumber;
  const char* sumaPtu;
  const char* total;
  const char* controlNumber;
};

// All texts in Windows-1250. The row after the last has type 0.
extern const DocumentExampleType DocumentExamples[];
inline constexpr int kDocumentExampleCount = 18;

// The row is of the type and fits the model (model 1: any device).
bool ExampleFits(const DocumentExampleType& row, int model, int type);

// One press of "Przykład".
struct ExampleStep {
  enum Action {
    kClearSetup,  // no model or no type: the window goes back to no set-up
    kShow,        // show the example at index
    kEmptyForm,   // the examples ran out: every field emptied
    kNothing,     // no example fits at all
  };
  Action action;
  int index;   // the example index afterwards (-1: none)
  int result;  // what the press answers: the index, -1 or -2
};
ExampleStep NextExample(int model, int type, int index);

}  // namespace doccheck
