// The cash-register commands and the decoding of their reply fields.
#include <cwchar>
#include <string>

#include "tests/device/ecr_fixture.h"

namespace {

// Makes a std::wstring from a wide C string so that EXPECT_EQ compares the contents, not the
// pointers.
std::wstring W(const wchar_t* text) { return std::wstring(text); }

TEST_F(EcrTest, RatesDecodePercentagesAndMarkers) {
  OpenClean();
  // Each rate is two bytes, low byte first. "0023" is read as "2300", which ParseRateField takes
  // as hundredths, giving 23.00. "FEFF" becomes "FFFE", the -2 marker.
  model_->SetReplyData('O', "0023000800050000FFFFFEFFFFFF");
  double rates[7] = {};
  ASSERT_TRUE(ecr_->ReadRates(rates));
  const double expected[7] = {23.0, 8.0, 5.0, 0.0, -1.0, -2.0, -1.0};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(rates[i], expected[i]) << i;
  EXPECT_EQ(model_->Requests(), (std::vector<std::string>{"3O"}));
}

TEST_F(EcrTest, ClockYearWithAndWithoutCenturyByte) {
  OpenClean();
  for (int century : {0x00, 0x20}) {
    // The bytes are in BCD, from second up to year: second 30, minute 45, hour 12, day 15, month
    // 3, year 14. Both century bytes must give the year 2014.
    model_->SetReplyData(
        'L', sim::CashRegisterModel::HexBytes({0x30, 0x45, 0x12, 0x15, 0x03, 0x14, century}));
    std::uint16_t clock[6] = {};
    ASSERT_TRUE(ecr_->ReadClock(clock));
    const std::uint16_t expected[6] = {2014, 3, 15, 12, 45, 30};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(clock[i], expected[i]) << i << " century " << century;
  }
}

TEST_F(EcrTest, StatusFieldsAndDerivedFlags) {
  OpenClean();
  // Mode 7 is odd, so modeOdd is 1 and modeEven is 0. Flags 5 is binary 101, which sets flag bits
  // 0 and 2.
  model_->SetMode(7);
  model_->SetFiscal(0);
  model_->SetFlags(5);
  model_->SetDate(2023, 11, 9);
  EcrStatusRecord s;
  ASSERT_TRUE(ecr_->ReadStatus(s));
  EXPECT_EQ(s.modeWord, 7);
  EXPECT_EQ(s.fiscalFlag, 0);
  EXPECT_EQ(s.flagWord, 5);
  EXPECT_EQ(W(s.date), L"2023.11.09");
  EXPECT_EQ(s.modeEven, 0);
  EXPECT_EQ(s.modeOdd, 1);
  EXPECT_EQ(s.fiscal, 0);
  EXPECT_EQ(s.flagBits[0], 1);
  EXPECT_EQ(s.flagBits[1], 0);
  EXPECT_EQ(s.flagBits[2], 1);
}

TEST_F(EcrTest, InformationAmountsAndCounters) {
  OpenClean();
  using M = sim::CashRegisterModel;
  std::string data;
  for (std::uint64_t hundredths : {123450ull, 0ull, 5ull, 9999999999ull, 100ull, 1050ull, 7ull}) {
    data += M::BcdField(hundredths, 5);
  }
  // Seven five-byte BCD amounts in hundredths come first, then counters of two, three and two
  // bytes, then a final five-byte field. 99999 hundredths reads as 999.99, and ten nines read as
  // 99999999.99.
  data += M::BcdField(12, 2) + M::BcdField(345, 3) + M::BcdField(0, 2) + M::BcdField(99999, 5);
  model_->SetReplyData('I', data);
  EcrInfoRecord info;
  ASSERT_TRUE(ecr_->ReadInfo(info));
  const double amounts[7] = {1234.50, 0.0, 0.05, 99999999.99, 1.0, 10.5, 0.07};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(info.amounts[i], amounts[i]) << i;
  EXPECT_EQ(info.counters[0], 12);
  EXPECT_EQ(info.counters[1], 345);
  EXPECT_EQ(info.counters[2], 0);
  EXPECT_DOUBLE_EQ(info.lastAmount, 999.99);
}

TEST_F(EcrTest, IdentityPartsSerialAndFamily) {
  struct Case {
    const char* reply;
    const wchar_t* name;
    int first, second;
    const wchar_t* serial;
    const wchar_t* fourth;
    int family;
  };
  // The reply is split at '/'. "1.5" and "3 4" both yield two numbers. The serial has its digit
  // pairs swapped, and a non-digit such as the 'A' in "1234567A" leaves it empty. The family code
  // comes from the name.
  const Case cases[] = {
      {"DRAVON MINI/1.5/12345678/ABC12345678", L"DRAVON MINI", 1, 5, L"78563412", L"ABC12345678",
       2},
      {"KASA VOR/2.10/1234567A/XYZ", L"KASA VOR", 2, 10, L"", L"XYZ", 1},
      {"KASA/3 4/1234/Q", L"KASA", 3, 4, L"3412", L"Q", 0},
  };
  OpenClean();
  for (const Case& c : cases) {
    model_->SetReplyData('^', c.reply);
    EcrIdentRecord id;
    ASSERT_TRUE(ecr_->ReadIdent(id)) << c.reply;
    EXPECT_EQ(W(id.name), c.name);
    EXPECT_EQ(id.firstNumber, c.first);
    EXPECT_EQ(id.secondNumber, c.second);
    EXPECT_EQ(W(id.serial), c.serial);
    EXPECT_EQ(W(id.fourthPart), c.fourth);
    EXPECT_EQ(id.wholeReply[0], static_cast<wchar_t>(c.reply[0]));
    EXPECT_EQ(ecr_->Family(), c.family) << c.reply;
    EXPECT_EQ(std::string(ecr_->IdentNumber()), std::string(c.fourth, c.fourth + wcslen(c.fourth)));
  }
}

TEST_F(EcrTest, IdentityRefusalLeavesTheRecordUntouched) {
  OpenClean();
  // The fault makes the register answer with a status only, so ReadIdent fails and the preset 42
  // must survive.
  model_->InjectFault(Fault::kStatusOnly);
  EcrIdentRecord id;
  id.firstNumber = 42;
  EXPECT_FALSE(ecr_->ReadIdent(id));
  EXPECT_EQ(id.firstNumber, 42);
}

TEST(EcrFields, LeadingZerosAreTrimmedKeepingOneBeforeTheSeparator) {
  // Leading zeros are dropped, but one zero stays before '.' or ',', and an all-zero field keeps a
  // single "0".
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"000012.50", L"12.50"}, {L"00000000.05", L"0.05"}, {L"0000", L"0"},
      {L"2300", L"2300"},       {L"00,5", L"0,5"},         {L"", L""},
  };
  for (const auto& [in, out] : cases) {
    wchar_t text[20] = {};
    WideCopyN(text, in, 20);
    TrimLeadingZeros(text);
    EXPECT_EQ(W(text), out) << W(in).size();
    // The tail is cleared, not left behind the moved text.
    for (std::size_t i = wcslen(text); i < 20; ++i) EXPECT_EQ(text[i], 0);
  }
}

TEST(EcrFields, SmallRoutines) {
  // "123" and "12" come back unchanged; only the eight-digit case is expected to have its pairs
  // reversed.
  const std::pair<const wchar_t*, const wchar_t*> swaps[] = {
      {L"12345678", L"78563412"}, {L"123", L"123"}, {L"12", L"12"}, {L"", L""}};
  for (const auto& [in, out] : swaps) {
    wchar_t text[20] = {};
    WideCopyN(text, in, 20);
    SwapDigitPairs(text);
    EXPECT_EQ(W(text), out);
  }
  const std::pair<const wchar_t*, double> rates[] = {
      {L"2300", 23.0}, {L"5", 0.05}, {L"0", 0.0}, {L"FFFF", -1.0}, {L"FFFE", -2.0}};
  for (const auto& [in, value] : rates) EXPECT_DOUBLE_EQ(ParseRateField(in), value);
  EXPECT_EQ(BcdToInt(0x15), 15u);
  // Only the low seven nibbles are converted, so the leading 1 of 0x12345678 is lost.
  EXPECT_EQ(BcdToInt(0x12345678), 2345678u);  // seven nibbles at most
  EXPECT_EQ(HexCharValue('F'), 15);
  // A character outside 0-9 and A-F, such as 'g', gives 0.
  EXPECT_EQ(HexCharValue('g'), 0);
  wchar_t bounded[4];
  // At most n-1 characters are copied and the result is terminated, so a size of 4 leaves "ABC".
  WideCopyN(bounded, L"ABCDEF", 4);
  EXPECT_EQ(W(bounded), L"ABC");
  char narrow[8] = {};
  // U+0141 comes out as the single byte 0x41, its low byte, so the result reads "AAB".
  NarrowCopyN(narrow,
              L"\x0141"
              L"AB",
              7);
  EXPECT_EQ(std::string(narrow),
            "\x41"
            "AB");
}

}  // namespace
