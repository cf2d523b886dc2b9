/*
 * Turns the counter window's parameter texts into numbers, and lengths back into text with a
 * decimal comma. It also reports each counting pass on the window's two bars and runs the whole
 * count. RunPaperCount hands a WindowCountProgress to CountPaper, which drives PassStarted,
 * PassStep and PassEnded. RunPaperCount then shows the counts, reads the five parameters through
 * ReadPaperParameters and shows PaperLengthKm's result. Every failure takes one path that empties
 * Edit23, zeroes both bars and shows a warning.
 */
#include "journal/Papercount.h"

#include <charconv>
#include <cstdio>

#include "platform/Prompt.h"
#include "platform/UiBridge.h"

namespace journal {

// Indexed by the position ReadPaperParameters reports, so the order must stay that of
// kParameterFields and of the targets in ReadPaperParameters.
const std::array<const char*, 5> kParameterLabels = {
    "Wysoko\x9C\xE6 wiersza:", "Wysoko\x9C\xE6 podw\xF3jnego wiersza:",
    "Odst\xEAp pomi\xEA"
    "dzy dokumentami:",
    "Wys\xF3w papieru:", "Dodatkowo*:"};

namespace {

// Only space and tab are trimmed; any other whitespace fails the character check in
// ReadPaperNumber.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void Message(const std::string& text) {
  platform::Prompt().Message(text, kCounterCaption, platform::MessageKind::Warning);
}

}  // namespace

bool ReadPaperNumber(std::string_view text, double& value) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  std::string s(text);
  // std::from_chars takes no leading plus, so one is removed here; a second one, as in "++1",
  // still fails.
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  if (s.empty()) return false;
  for (char& c : s) {
    if (c == ',') c = '.';
  }
  // No hexadecimal, infinity or NaN: only what a user types as a length.
  for (char c : s) {
    if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
      return false;
  }
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Partial parses fail too: " 4,5 " becomes "4.5" and reads as 4.5, but "1,5,3" stops after "1.5"
  // and is rejected.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  // value is written only on success, so a failed read leaves the caller's number as it was.
  value = v;
  return true;
}

std::string PaperNumberText(double value) {
  char text[40];
  // %.15g drops trailing zeros and may switch to exponent form, as "1e-05" for 0.00001; the point
  // then becomes a comma, so 4.5 shows as "4,5".
  std::snprintf(text, sizeof text, "%.15g", value);
  std::string out = text;
  for (char& c : out) {
    if (c == '.') c = ',';
  }
  return out;
}

std::string UnreadableFieldText(const char* label) {
  return std::string("Nieprawid\xB3owa liczba w polu \"") + label + "\".";
}

bool ReadPaperParameters(const std::array<std::string, 5>& texts, PaperParameters& p, int* bad) {
  // The targets follow the field order, so texts[i] fills the i-th member; fields before a bad one
  // are already stored in p when false is returned.
  double* const into[] = {&p.rowHeight, &p.doubleRowHeight, &p.documentGap, &p.paperFeed,
                          &p.additional};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!ReadPaperNumber(texts[i], *into[i])) {
      if (bad != nullptr) *bad = static_cast<int>(i);
      return false;
    }
  }
  return true;
}

void WindowCountProgress::PassStarted(std::int64_t size) {
  size_ = size;
  read_ = 0;
  shown_ = 0;
  if (window_ != nullptr) window_->ProgressSet("ProgressBar2", 0);
}

void WindowCountProgress::PassStep(std::int64_t bytes) {
  read_ += bytes;
  // A size of zero or less leaves the bar alone, which also avoids dividing by zero.
  if (window_ == nullptr || size_ <= 0) return;
  // In 64 bits: a journal over 2 GiB moves the bar as a small one does.
  const int position = static_cast<int>(read_ * kPassBarMaximum / size_);
  // The bar is redrawn only when its position changes: with 3,000,000 bytes, every 3,000 bytes
  // move it one step of 1000.
  if (position == shown_) return;
  shown_ = position;
  window_->ProgressSet("ProgressBar2", position);
}

void WindowCountProgress::PassEnded(bool resetPassBar) {
  if (window_ == nullptr) return;
  if (resetPassBar) window_->ProgressSet("ProgressBar2", 0);
  // The whole bar advances by 10 per finished pass, after the 30 that RunPaperCount adds before
  // the passes start.
  window_->ProgressStep("ProgressBar1", 10);
}

PaperCountOutcome RunPaperCount(const std::string& path,
                                const std::array<std::string, 5>& parameters,
                                platform::UiWindow* window) {
  PaperCountOutcome out;
  auto ended = [window] {
    if (window == nullptr) return;
    window->ProgressSet("ProgressBar1", 0);
    window->ProgressSet("ProgressBar2", 0);
  };
  // Captures out by reference and returns it with counted still false; after a parameter failure
  // it still carries the counts.
  auto failed = [&](const std::string& text) {
    if (window != nullptr) window->SetText("Edit23", "");
    ended();
    Message(text);
    return out;
  };
  if (window != nullptr) window->ProgressStep("ProgressBar1", 30);
  WindowCountProgress progress(window);
  const std::optional<PaperCounts> counted = CountPaper(path, &progress);
  if (!counted) {
    return failed("Nie mo\xBFna odczyta\xE6 pliku " + path +
                  ".\nD\xB3ugo\x9C\xE6 wydruku nie zosta\xB3"
                  "a policzona.");
  }
  const PaperCounts& c = *counted;
  out.counts = c;
  if (window != nullptr) {
    // Edit26 and Edit27 show sums: documents with invoices, and lines with invoice lines.
    const std::pair<const char*, std::int64_t> shown[] = {{"Edit3", c.documents},
                                                          {"Edit5", c.lines},
                                                          {"Edit24", c.receipts},
                                                          {"Edit25", c.invoices},
                                                          {"Edit33", c.fiscalReports},
                                                          {"Edit26", c.documents + c.invoices},
                                                          {"Edit27", c.lines + c.invoiceLines}};
    for (const auto& [edit, n] : shown) window->SetText(edit, std::to_string(n));
  }
  PaperParameters p;
  int bad = 0;
  if (!ReadPaperParameters(parameters, p, &bad))
    return failed(UnreadableFieldText(kParameterLabels[static_cast<std::size_t>(bad)]));
  out.km = PaperLengthKm(c, p);
  out.counted = true;
  if (window != nullptr) {
    window->SetText("Edit23", "0,000");
    window->SetText("Edit23", PaperNumberText(out.km));
  }
  ended();
  return out;
}

}  // namespace journal
