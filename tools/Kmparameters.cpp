/*
 * Keeps the paper counter's twenty preset texts in a blank-separated work-directory file and turns
 * the shown counts and parameters into kilometres of paper. LoadParameters either parses the file
 * through ReadParametersFileBytes or, when it is absent, writes the design values with
 * ParametersFileBytes. SaveParameters rewrites the whole file from all twenty values. Every value
 * read back passes through LeadingNumber and the journal's number text, so each comes back in the
 * counter's number form whatever the file held.
 */
#include "tools/Kmparameters.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <system_error>

#include "journal/Papercount.h"
#include "platform/WorkDir.h"

namespace kmcounter {

// Preset k holds indices 5k to 5k+4, matching kPresetNames[k], so the QM-7 values are indices 5 to
// 9.
const std::array<const char*, kPresetValues> kPresetFields = {
    "Edit18", "Edit19", "Edit20", "Edit21", "Edit22",   // Default
    "Edit1",  "Edit2",  "Edit4",  "Edit6",  "Edit7",    // QM-7
    "Edit8",  "Edit9",  "Edit10", "Edit11", "Edit12",   // Marlok
    "Edit13", "Edit14", "Edit15", "Edit16", "Edit17"};  // Dravon

const std::array<const char*, 4> kPresetNames = {"Default", "QM-7", "Marlok", "Dravon"};

namespace {

const std::array<const char*, 5> kCountLabels = {
    "Ilo\x9C\xE6 paragon\xF3w:", "Ilo\x9C\xE6 faktur:", "Ilo\x9C\xE6 dokument\xF3w (+ faktury):",
    "Ilo\x9C\xE6 wierszy(+ faktury):", "Ilo\x9C\xE6 raport\xF3w:"};

}  // namespace

const PresetTexts& DesignValues() {
  // Decimals are written with a comma, the separator KeepPresetKey lets users type.
  static const PresetTexts values = {"3", "6",   "16",   "6", "15", "3", "6", "16",   "6", "15",
                                     "3", "4,5", "13,2", "6", "15", "3", "6", "13,2", "6", "15"};
  return values;
}

std::string ParametersFileBytes(const PresetTexts& values) {
  std::string out;
  for (const std::string& v : values) {
    // A blank is the only separator, so a value must hold none; KeepPresetKey keeps blanks out of
    // typed edits.
    out += v.substr(0, 10);
    out += ' ';
  }
  return out;
}

double LeadingNumber(std::string_view text) {
  // The longest readable beginning: texts here are a few characters long.
  for (std::size_t n = text.size(); n > 0; --n) {
    double v = 0;
    const std::string_view head = text.substr(0, n);
    if (head.back() != ' ' && journal::ReadPaperNumber(head, v)) return v;
  }
  return 0;
}

PresetTexts ReadParametersFileBytes(std::string_view bytes) {
  std::array<std::string, kPresetValues> fields;
  std::size_t field = 0;
  for (char c : bytes) {
    if (c == ' ') {
      // Bytes after the twentieth blank are ignored. With fewer fields, the rest stay empty and
      // LeadingNumber turns them into 0.
      if (++field == kPresetValues) break;
    } else {
      fields[field] += c;
    }
  }
  PresetTexts values;
  for (std::size_t i = 0; i < kPresetValues; ++i)
    values[i] = journal::PaperNumberText(LeadingNumber(fields[i]));
  return values;
}

std::filesystem::path ParametersPath() { return platform::WorkFile("C:\\KMParameter.txt"); }

bool LoadParameters(PresetTexts& values, bool* fromFile, std::string* reason) {
  const std::filesystem::path path = ParametersPath();
  std::error_code ec;
  // Cleared before any return, so a caller never sees a true left from an earlier call.
  if (fromFile != nullptr) *fromFile = false;
  // A failed check counts as absent, which writes the default file.
  if (!std::filesystem::exists(path, ec)) {
    values = DesignValues();
    // The design values are given even when writing fails; the result tells only whether the
    // default file was written.
    return platform::ReplaceFile(path, ParametersFileBytes(values), reason);
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // The reason comes from errno as set by the failed open.
    if (reason != nullptr) *reason = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  values = ReadParametersFileBytes(bytes);
  if (fromFile != nullptr) *fromFile = true;
  return true;
}

bool SaveParameters(const PresetTexts& values, std::string* reason) {
  return platform::ReplaceFile(ParametersPath(), ParametersFileBytes(values), reason);
}

// 8 and 9 are the backspace and tab character codes.
bool KeepPresetKey(char16_t c) { return (c >= u'0' && c <= u'9') || c == u',' || c == 8 || c == 9; }

Recalculation Recalculate(const std::array<std::string, 5>& counts,
                          const std::array<std::string, 5>& parameters) {
  Recalculation r;
  std::int64_t n[5] = {};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    double v = 0;
    // The upper bound keeps the value inside the int64 range (about 9.22e18) before truncation.
    if (!journal::ReadPaperNumber(counts[i], v) || v < 0 || v > 9.0e18) {
      r.badLabel = kCountLabels[i];
      return r;
    }
    // Fractions are dropped, e.g. "12,7" counts as 12.
    n[i] = static_cast<std::int64_t>(std::trunc(v));
  }
  journal::PaperParameters p;
  int bad = 0;
  if (!journal::ReadPaperParameters(parameters, p, &bad)) {
    // ReadPaperParameters reports the index of the bad parameter, which picks its label.
    r.badLabel = journal::kParameterLabels[static_cast<std::size_t>(bad)];
    return r;
  }
  journal::PaperCounts c;
  c.receipts = n[0];
  c.invoices = n[1];
  // e.g. 50 documents with invoices and 20 invoices give 30 documents.
  c.documents = n[2] - n[1];  // the formula takes documents + invoices
  c.lines = n[3];
  c.fiscalReports = n[4];
  r.km = journal::PaperLengthKm(c, p);
  r.ok = true;
  return r;
}

}  // namespace kmcounter
