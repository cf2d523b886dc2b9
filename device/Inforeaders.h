// Device information for the main window's panel: the fiscal printer's and
// the cash register's model, version, mode, counters, VAT rates and clock,
// and the decoder of a printer's hex-coded daily record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ECRClass;
namespace platform {
class UiWindow;
}

// The readers fill the window's fields found by their control names
// ("ETypDrukarki", "EVatA", ...); a name the window does not have is skipped.
// Texts are 8-bit Windows-1250.

// Asks the fiscal printer on portName at baud for every field of the panel.
// Returns 1 when every field present in the window got a value, otherwise
// minus the number of fields that show their missing-value text. An empty or
// null port name is a failure: nothing is asked, every field present shows
// its missing-value text.
int ReadPrinterInfo(platform::UiWindow* form, const char* portName, int baud);

// Reads the cash register's identity, status, rates, clock and information
// records through the given driver and fills the fields. -1 when the driver
// has no port name (nothing is read or written), 1 when all five reads
// succeeded, 0 when one failed (the fields of a failed read show their
// missing-value text).
int ReadCashRegisterInfo(ECRClass* cashRegister, platform::UiWindow* form);

// A fiscal printer's daily record, decoded from its hex-coded text.
struct DailyRecord {
  std::int32_t number = 0;
  std::int32_t year = 0;
  std::int32_t month = 0;
  std::int32_t day = 0;
  double rates[7] = {};
  double totals[7] = {};
  std::int32_t counter1 = 0;
  std::int32_t counter2 = 0;
  std::int32_t counter3 = 0;
  double amount = 0;
  char tail[20] = {};
};

// Reads the hex-coded daily record field by field.
class DailyRecordDecoder {
 public:
  // Decodes text into record (zero-filled first). A text of another start
  // than ESC x, x ESC or 'P' decodes nothing; one shorter than 15 characters
  // only the record number.
  void Decode(const char* text, DailyRecord* record);

  // Reads the next field of digits hex digits: pairs high nibble first,
  // bytes little-endian, sign-extended from the field's top bit. A character
  // that is no hex digit, or a position past the end, counts as 0.
  std::int64_t ReadHexLE(int digits);

  // Tests: decode a field from a given position.
  void Start(const char* text, std::size_t position) {
    text_ = text;
    length_ = text ? std::char_traits<char>::length(text) : 0;
    position_ = position;
  }

 private:
  std::size_t position_ = 0;
  const char* text_ = nullptr;
  std::size_t length_ = 0;
  DailyRecord* record_ = nullptr;
};
