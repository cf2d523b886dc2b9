// The paper counter's presets and its "Przelicz" below the widgets: the
// parameters file "KMParameter.txt" in the work directory, the keys a preset
// edit keeps and the length from the counts and parameters shown.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace kmcounter {

inline constexpr std::size_t kPresetValues = 20;
using PresetTexts = std::array<std::string, kPresetValues>;

// The preset edits in the order of the parameters file: "Default", "QM-7",
// "Marlok", "Dravon", each as row height, double row height, gap between
// documents, paper feed, additional.
extern const std::array<const char*, kPresetValues> kPresetFields;
// The preset names of ComboBox1, in its order.
extern const std::array<const char*, 4> kPresetNames;
// The design values of the preset edits, in the file's order.
const PresetTexts& DesignValues();

// The file's bytes: each value cut to its first 10 characters and followed
// by one blank, no line end.
std::string ParametersFileBytes(const PresetTexts& values);
// The values of a file's bytes: a blank ends a field, reading stops after
// the twentieth blank or at the end; each field's leading number in the
// counter's number form, 0 when it has none (a field that got no character
// included).
PresetTexts ReadParametersFileBytes(std::string_view bytes);
// The leading number of a text (sign, digits, decimal comma or point,
// exponent); 0 when nothing is readable.
double LeadingNumber(std::string_view text);

std::filesystem::path ParametersPath();
// Loads the presets: from the file when it exists (true, *fromFile set);
// otherwise writes the default file and gives the design values. False with
// the reason when the file could not be read or written.
bool LoadParameters(PresetTexts& values, bool* fromFile, std::string* reason);
// Replaces the file with the values (a temporary file renamed over it).
bool SaveParameters(const PresetTexts& values, std::string* reason);

// Whether a preset edit keeps a typed character: digits, the comma,
// backspace and tab.
bool KeepPresetKey(char16_t c);

// "Przelicz": the counts shown (receipts, invoices, documents + invoices,
// lines + invoice lines, reports), cut to whole numbers, and the parameter
// texts in use give the length in kilometres; or the label of the first
// field that holds no number (or a negative count) in badLabel.
struct Recalculation {
  bool ok = false;
  double km = 0;
  const char* badLabel = nullptr;
};
inline constexpr std::array<const char*, 5> kCountFields = {"Edit24", "Edit25", "Edit26", "Edit27",
                                                            "Edit33"};
Recalculation Recalculate(const std::array<std::string, 5>& counts,
                          const std::array<std::string, 5>& parameters);

}  // namespace kmcounter
