// The paper counter's counting sequence and the numbers of its fields. The
// sequence runs where the journal text was gathered (the electronic-copy
// worker, the archive window's worker) and fills the counter window through
// its bridge, so both roads show the same thing.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "journal/Convertcodepagesk.h"

namespace platform {
class UiWindow;
}

namespace journal {

// The counter window, its caption and the fields of the printing parameters
// in use (row height, double row height, gap, paper feed, additional).
inline constexpr const char* kCounterWindow = "KMCounterForm";
inline constexpr const char* kCounterCaption = "Licznik kilometr\xF3w wydruku";
inline constexpr std::array<const char*, 5> kParameterFields = {"Edit28", "Edit29", "Edit30",
                                                                "Edit31", "Edit32"};
// Their labels, for the messages that name a field.
extern const std::array<const char*, 5> kParameterLabels;

// The pass bar's maximum: a pass shows its share of the file, whatever its
// size.
inline constexpr int kPassBarMaximum = 1000;

// A number as the counter's fields hold it: an optional sign, digits with a
// decimal comma or point, an optional exponent, blanks around. The same in
// every locale. False for an empty or unreadable text.
bool ReadPaperNumber(std::string_view text, double& value);

// A number for the counter's fields: up to 15 significant digits, decimal
// comma ("0,015", "4,5", "16").
std::string PaperNumberText(double value);

// "Nieprawidłowa liczba w polu ...": the message naming a field that holds
// no number.
std::string UnreadableFieldText(const char* label);

// The printing parameters from their five texts; false with the index of
// the first one that is no number in *bad.
bool ReadPaperParameters(const std::array<std::string, 5>& texts, PaperParameters& p,
                         int* bad = nullptr);

// The counter window's bars during the passes: the pass bar shows how much
// of the file was read, the whole bar steps by 10 after each pass.
class WindowCountProgress : public CountProgress {
 public:
  explicit WindowCountProgress(platform::UiWindow* window) : window_(window) {}
  void PassStarted(std::int64_t size) override;
  void PassStep(std::int64_t bytes) override;
  void PassEnded(bool resetPassBar) override;

 private:
  platform::UiWindow* window_;
  std::int64_t size_ = 0;
  std::int64_t read_ = 0;
  int shown_ = 0;
};

struct PaperCountOutcome {
  bool counted = false;  // false: the file or a parameter could not be read
  PaperCounts counts;
  double km = 0;
};

// The counting sequence over the journal text at path: the whole bar steps
// by 30, the passes run, the counts go to Edit3, Edit5, Edit24, Edit25,
// Edit33, Edit26 and Edit27, the length from the parameters' texts to
// Edit23, and both bars back to 0. A file that cannot be read or a
// parameter that is no number ends it with a message and an empty Edit23
// (never a length of 0 that was not counted). The window may be null.
PaperCountOutcome RunPaperCount(const std::string& path,
                                const std::array<std::string, 5>& parameters,
                                platform::UiWindow* window);

}  // namespace journal
