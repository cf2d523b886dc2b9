/*
 * Holds the table of sample documents and the search over it. ExampleFits tests one row against a
 * model and a document type. NextExample walks forward from the current index to the next row that
 * fits and answers with an ExampleStep, which tells the window to reset, show that row, empty the
 * form or do nothing. The scan stops at the row whose type is 0, so that row must stay last in the
 * table.
 */
#include "tools/Documentexamples.h"

namespace doccheck {

// clang-format off
const DocumentExampleType DocumentExamples[kDocumentExampleCount + 1] = {
    // 0
    {2, {4, 0, 0, 0}, "Image2", "Faktura z QM7-FV", "ZZZ00000000", "2013-01-03", "15:30", 4,
     {{"Towar A", "A"}, {"Towar B", "B"}, {"Towar C", "C"}, {"Towar G", "G"}},
     "", "", "", "24574.85", "399999,96", "E9BF27A77564628BC11B84F69571588F7D4B0A15"},
    // 1
    {2, {6, 0, 0, 0}, "Image12", "Faktura z RK560+ FV EJ", "ZZZ00000000", "2012-10-13", "14:31", 2,
     {{"A1Towar Faktury", "A"}, {"A2Towar Faktury", "A"}},
     "", "", "", "16,67", "100,00", "68DD11DA020985A0BED6D29934C736922AB4EEBB"},
    // 2
    {1, {3, 2, 0, 0}, "Image1", "Paragon z drukarek QM7 i Marlok", "ABC00000000", "2012-06-19", "14:31", 1,
     {{"Burak czerwony", "A"}},
     "", "", "", "0,00", "10,00", "786D0B6BED6F8C69EC1D5677E6AE98B16A437E59"},
    // 3
    {1, {5, 0, 0, 0}, "Image6", "Paragon Dravon", "ZZZ00000000", "2012-07-26", "01:21", 2,
     {{"BORGES OLIWA ARO", "B"}, {"BORGES OCET BALS", "G"}},
     "", "", "", "0,15", "4,00", "72359D83049E03868BFD2871EFC2E726C6A6CA05"},
    // 4
    {1, {5, 0, 0, 0}, "Image5", "Paragon Dravon", "ZZZ00000000", "2012-07-24", "15:58", 1,
     {{"Jaja wiede\xF1skie", "B"}},
     "", "", "", "3,20", "43,20", "A5BFA5F877EC9CE34DDA292F88151D8EC614B563"},
    // 5
    {1, {5, 0, 0, 0}, "Image7", "Paragon Dravon", "ZZZ00000000", "2012-10-07", "11:25", 2,
     {{"TOWAR_1_A", "A"}, {"TOWAR_1_B", "B"}},
     "", "", "", "304,24", "2222,22", "A15BF61ABB4E3D00C7FAE09B09197C7EF64F5402"},
    // 6
    {1, {4, 0, 0, 0}, "Image13", "Paragon z drukarki QM7 FV", "ABC 12345678", "2012-10-13", "13:08", 2,
     {{"Towar testowy A", "A"}, {"Towar testowy B", "B"}},
     "", "", "", "8,78", "64,35", "53F9A10F75ACDC2498E1145AEF8B112C95FA0E1B"},
    // 7
    {1, {6, 0, 0, 0}, "Image14", "Paragon z drukarki RK560+ FV EJ", "ZZZ 00000000", "2012-10-13", "14:25", 1,
     {{"Towar testowy 1gr", "A"}},
     "", "", "", "0,00", "0,01", "52103981089AD3A1C0132CFB09B0694BA1BD4C52"},
    // 8
    {1, {6, 0, 0, 0}, "Image15", "Paragon z drukarki RK560+ FV EJ", "ZZZ 00000000", "2012-10-13", "14:27", 3,
     {{"Towar testowy A", "A"}, {"Towar testowy B", "B"}, {"Towar testowy D", "B"}},
     "", "", "", "9,19", "65,98", "00FACD962EDA7D85710BDF052B7812D4961748A8"},
    // 9
    {1, {6, 0, 0, 0}, "Image9", "Paragon z drukarki RK560+ FV EJ", "ZZZ 00000000", "2012-10-13", "14:57", 1,
     {{"g1Towar testowy", "G"}},
     "", "", "", "", "4,80", "FA5CAA6B1446B9FC74DE219C85189DBC21CB6665"},
    // 10
    {3, {3, 2, 0, 0}, "Image3", "Raport Dobowy z QM7 lub Marlok", "ABC00000000", "2012-06-19", "14:25", 8,
     {{"", "0,02"}, {"", "0.00"}, {"", "0.00"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", "0.00"}},
     "000002", "000069", "0084", "", "0.02", "81FB37D0CE1A24A8E421C3211E18493C2C8437B9"},
    // 11
    {3, {5, 0, 0, 0}, "Image8", "Raport Dobowy Dravon", "ZZZ00000000", "2012-10-07", "10:41", 8,
     {{"", "2777,77"}, {"", "0.00"}, {"", "0.00"}, {"", "0.00"}, {"", "0.00"}, {"", "0.00"}, {"", ""}, {"", "0.00"}},
     "2", "000004", "2", "", "3333,33", "E13155871401ADDFCB80A5EFEE3E76153A888194"},
    // 12
    {4, {4, 0, 0, 0}, "Image4", "Raport Dobowy z QM7-FV", "ZZZ00000000", "2013-01-03", "15:30", 16,
     {{"", "0.00"}, {"", "0.00"}, {"", "0.00"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", "81967,20"}, {"", "93457,93"}, {"", "99999,99"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", "0.00"}, {"", "99999,99"}},
     "000000", "000159", "0001", "", "399999,96", "5ABA4B3FAA5E0F0522BB920A431A2A60528B783E"},
    // 13
    {4, {6, 0, 0, 0}, "Image10", "Raport Dobowy z RK560+ FV EJ", "ZZZ 00000000", "2012-10-13", "14:58", 16,
     {{"", "540,60"}, {"", "18995,66"}, {"", "369450,19"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", "541,67"}, {"", "263618,50"}, {"", "93699,28"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", ""}, {"", ""}, {"", "105,60"}, {"", "8384,24"}},
     "000017", "000108", "0008", "", "812623,36", "CA2F9E1A60F40E9DF6B084AA5887974D5FD4ABF3"},
    // 14
    {4, {4, 0, 0, 0}, "Image11", "Raport Dobowy z QM-7 FV", "ABC 12345678", "2012-10-13", "13:09", 16,
     {{"", "1069,51"}, {"", "45,23"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", "406,50"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", "0,00"}, {"", ""}, {"", ""}},
     "000007", "000538", "0256", "", "1864,35", "EB90A0DE6486B5E03004057CDF0D7C81AB059F4F"},
    // 15
    {1, {8, 0, 0, 0}, "Image18", "Paragon z drukarki uDEX VELK FV EJ", "ABC 12345678", "2012-10-13", "13:08", 2,
     {{"Towar testowy A", "A"}, {"Towar testowy B", "B"}},
     "", "", "", "8,78", "64,35", "53F9A10F75ACDC2498E1145AEF8B112C95FA0E1B"},
    // 16
    {2, {8, 0, 0, 0}, "Image16", "Faktura z uDEX VELK FV EJ", "ZZZ00000000", "2013-01-03", "15:30", 4,
     {{"Towar A", "A"}, {"Towar B", "B"}, {"Towar C", "C"}, {"Towar G", "G"}},
     "", "", "", "24574.85", "399999,96", "E9BF27A77564628BC11B84F69571588F7D4B0A15"},
    // 17
    {4, {8, 0, 0, 0}, "Image17", "Raport Dobowy z uDEX VELK FV EJ", "ZZZ00000000", "2013-01-03", "15:30", 16,
     {{"", "0.00"}, {"", "0.00"}, {"", "0.00"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", "81967,20"}, {"", "93457,93"}, {"", "99999,99"}, {"", ""}, {"", ""}, {"", ""}, {"", ""}, {"", "0.00"}, {"", "99999,99"}},
     "000000", "000159", "0001", "", "399999,96", "5ABA4B3FAA5E0F0522BB920A431A2A60528B783E"},
    {0, {0, 0, 0, 0}, "", "", "", "", "", 0, {}, "", "", "", "", "", ""},
};
// clang-format on

bool ExampleFits(const DocumentExampleType& row, int model, int type) {
  // The type is checked first, so a row of another type never fits, even for model 1.
  if (row.type != type) return false;
  // Model 1 takes every row of the right type, whatever the row's model list holds.
  if (model == 1) return true;
  // Zero entries in models are padding. Because of the m != 0 test, a caller model of 0 never fits
  // any row.
  for (int m : row.models)
    if (m != 0 && m == model) return true;
  // No model entry matched, so the row does not fit this device.
  return false;
}

// Each call resumes just after index. For example, model 5 with type 1 fits rows 3, 4 and 5. Index
// -1 gives kShow 3, index 3 gives kShow 4, and index 5 scans rows 6 to 17 without a match and
// returns kEmptyForm.
ExampleStep NextExample(int model, int type, int index) {
  // With no model or no type there is nothing to search, so the window returns to no set-up and
  // the press answers -2.
  if (model == 0 || type == 0) return {ExampleStep::kClearSetup, -1, -2};
  // The first press (index below 0) is told apart from a press after the last fitting row. This
  // decides between kNothing and kEmptyForm.
  const bool fromNone = index < 0;
  int start = fromNone ? 0 : index + 1;
  // kDocumentExampleCount is the index of the type-0 row, so the clamp sends any index at or past
  // the last real row straight to it. For example, index 17 gives start 18, the loop body never
  // runs, and the call returns kEmptyForm.
  if (start > kDocumentExampleCount) start = kDocumentExampleCount;
  // The loop ends on the type-0 row, not on a count, so rows added before that row are searched
  // without other changes.
  for (int i = start; DocumentExamples[i].type != 0; ++i)
    if (ExampleFits(DocumentExamples[i], model, type)) return {ExampleStep::kShow, i, i};
  // The index comes back as -1, so passing it into the next call starts the walk again at row 0.
  return {fromNone ? ExampleStep::kNothing : ExampleStep::kEmptyForm, -1, -1};
}

}  // namespace doccheck
