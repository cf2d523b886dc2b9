/*
 * Formats amounts in hundredths and appends report text to an iBuffer, padded to 40 columns or
 * centred. Every append method does nothing when the target is null, and treats a null text as
 * empty.
 */
#include "device/Formprint.h"

#include <cstdio>
#include <cstring>

#include "device/Ibuffer.h"

char* FormPrint::FormatAmount(char* out, std::int64_t amount) {
  // The units keep the sign; an amount above -100 and below 0 has units 0
  // and needs the minus written by hand.
  const long long units = amount / 100;
  // C++ division truncates toward zero, so cents takes the amount's sign. -150 gives units -1 and
  // cents -50, shown as "-1,50"; -50 gives units 0, so the "-" is added explicitly.
  const int cents = static_cast<int>(amount % 100);
  std::snprintf(out, kAmountSize, "%s%lld,%02d", (amount < 0 && units == 0) ? "-" : "", units,
                cents < 0 ? -cents : cents);
  return out;
}

std::string FormPrint::FormatAmount(std::int64_t amount) {
  char out[kAmountSize];
  return FormatAmount(out, amount);
}

void FormPrint::AddJustified(const char* left, const char* right) {
  if (!target_) return;
  if (!left) left = "";
  if (!right) right = "";
  // Example: "Suma" (4) and "123,45" (6) get 30 blanks. A negative gap adds none, so the line
  // simply runs past 40 columns.
  const long gap = kWidth - static_cast<long>(std::strlen(left) + std::strlen(right));
  target_->Append(left);
  for (long i = 0; i < gap; ++i) target_->AppendChar(' ');
  target_->Append(right);
}

void FormPrint::AddLabelAmount(const char* label, std::int64_t amount) {
  char text[kAmountSize];
  AddJustified(label, FormatAmount(text, amount));
}

void FormPrint::AddCentred(const char* text) {
  if (!target_) return;
  if (!text) text = "";
  // Example: a 10-character text gets (40 - 10) / 2 = 15 blanks. At 31 or more characters the pad
  // is below 5 and the text goes out unpadded.
  const long pad = (kWidth - static_cast<long>(std::strlen(text))) / 2;
  if (pad >= 5)
    for (long i = 0; i < pad; ++i) target_->AppendChar(' ');
  target_->Append(text);
}
