// FormPrint: writes 40-column report lines into a byte buffer. Every call
// appends one line's text; the caller ends the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class iBuffer;

class FormPrint {
 public:
  static constexpr int kWidth = 40;
  // Room FormatAmount needs for any amount, NUL included.
  static constexpr std::size_t kAmountSize = 24;

  explicit FormPrint(iBuffer* target) : target_(target) {}

  // An amount in hundredths as "<units>,<two digits>": 12345 is "123,45",
  // -150 is "-1,50", -50 is "-0,50". Writes into out (kAmountSize bytes) and
  // returns it.
  static char* FormatAmount(char* out, std::int64_t amount);
  static std::string FormatAmount(std::int64_t amount);

  // left, blanks up to 40 columns (none when the texts are longer), right.
  void AddJustified(const char* left, const char* right);
  // The label on the left, the amount on the right.
  void AddLabelAmount(const char* label, std::int64_t amount);
  // (40 - length) / 2 blanks and the text when that is 5 or more, else the
  // text alone.
  void AddCentred(const char* text);

 private:
  iBuffer* target_;
};
