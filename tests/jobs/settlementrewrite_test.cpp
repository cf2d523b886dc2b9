// The settlement rewrite of a rendered period report and the device number
// it looks for.
#include "jobs/Fiscalbiblio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jobs/Copyreports.h"

namespace {

TEST(SettlementRewriteTest, TitlesAndTheNumberLineAreRelabelledWhateverTheNumberLength) {
  const std::vector<std::string> report = {
      "   SKLEP",
      "ABC 1234567890",
      "                FISKALNY",
      "            RAPORT OKRESOWY",
      "Za okres od: 2026-11-02  do: 2026-11-07",
      "                 \xA3\xA5"
      "CZNY",
      "ABC 12345678",
      "            RAPORT OKRESOWY",
      "             ABC 1234567890",  // from the 14th column on: text
  };
  struct Case {
    const char* number;               // as the main window shows it
    std::vector<std::size_t> marked;  // the rows that became the mark line
  };
  const std::vector<Case> cases = {
      {"ABC1234567890", {1}},
      {"ABC12345678", {}},  // too short to be written: no mark line
      {"", {}},                 // no number: no mark line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    std::vector<std::string> rows = report;
    const std::string key = WrittenUniqueNumber(c.number);
    RelabelSettlementRows(rows, key);
    EXPECT_EQ(rows[3], "           RAPORT ROZLICZENIOWY");
    EXPECT_EQ(rows[7], "           RAPORT ROZLICZENIOWY");
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const bool marked = std::find(c.marked.begin(), c.marked.end(), i) != c.marked.end();
      if (marked) {
        EXPECT_EQ(rows[i], "         ESCX  " + key);
      } else if (i != 3 && i != 7) {
        EXPECT_EQ(rows[i], report[i]) << i;
      }
    }
  }
}

TEST(SettlementRewriteTest, WrittenNumberNeverReadsPastTheText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ABC1234567890", "ABC 1234567890"},
      {"ABC1234567890XYZ", "ABC 1234567890"},
      {"ABC123456789", ""},
      {"AB", ""},
      {"", ""},
  };
  for (const auto& [number, written] : cases) EXPECT_EQ(WrittenUniqueNumber(number), written);
}

}  // namespace
