// Shared pieces of the period report tests: a sink that keeps the lines, a
// work directory of its own, and a call of the renderer with the arguments of
// each road.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "device/Convertcodepagesk.h"
#include "device/Helpers.h"
#include "device/Ibuffer.h"
#include "device/Polish.h"
#include "platform/Clock.h"
#include "platform/WorkDir.h"
#include "report/Buildperiodreport.h"
#include "tests/report/Dailyreporttext.h"
#include "tests/support/Tempworkdir.h"
#include "tests/support/Testclock.h"

namespace report_test {

class LinesSink : public ReportLineSink {
 public:
  void AddReportLine(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

enum class Road { kPrinter, kCopy, kArchive };

// What a caller passes besides the input.
struct Call {
  Road road = Road::kCopy;
  int first = 1;
  int last = 1;
  // The number texts; empty: the ordinals in decimal.
  std::string firstText;
  std::string lastText;
  bool full = true;
  int kind = 5;
  unsigned ramResets = 0;
  PeriodReportContext context;
};

// A work directory of its own and a fixed wall time (the summaries' footer).
class ReportFixture : public ::testing::Test {
 protected:
  static platform::LocalTime RunTime() {
    platform::LocalTime t;
    t.year = 2026;
    t.month = 2;
    t.day = 1;
    t.hour = 9;
    t.minute = 41;
    return t;
  }

  testsupport::TempWorkDir workDir_;
  testsupport::ScopedFixedTime time_{RunTime()};

  static void WriteWorkFile(const char* name, const std::string& bytes) {
    iBuffer b;
    b.Append(std::string_view(bytes));
    ASSERT_TRUE(b.SaveToFile(platform::WorkFile(name).string()));
  }

  static std::string ReadWorkFile(const char* name) {
    iBuffer b;
    b.LoadFromFile(platform::WorkFile(name).string());
    return b.ToString();
  }

  // Renders the input as the given road's caller would.
  std::vector<std::string> Render(const std::string& input, const Call& call) {
    WriteWorkFile("C:\\CopyDecodeFile.txt", input);
    const bool printer = call.road == Road::kPrinter;
    const std::uint8_t layout = call.road == Road::kCopy ? 0 : 1;
    char today[20] = "2026-02-01";
    const std::string header = "FIRMA TESTOWA\r\nUL. DLUGA 1\r\n";
    const std::string nip = std::string("NIP 123-456-78-90\r\n") + std::string(5, '\0');
    LinesSink sink;
    ConvertCodePage_SK tools;
    tools.BuildPeriodReport(platform::WorkFile("C:\\CopyDecodeFile.txt").string(),
                            platform::WorkFile("C:\\PeriodReportFile.txt").string(), 0,
                            call.firstText.empty() ? std::to_string(call.first) : call.firstText,
                            call.lastText.empty() ? std::to_string(call.last) : call.lastText,
                            "2026-01-05", "2026-01-31", std::string_view(today, 20), call.first,
                            call.last, header, nip, call.ramResets, layout, call.kind,
                            printer ? 1 : 0, call.full ? 1 : 0, call.context, sink);
    return sink.lines;
  }
};

// Index of the first line equal to text at or after from, or -1.
inline int Find(const std::vector<std::string>& lines, std::string_view text, int from = 0) {
  for (int k = from; k < static_cast<int>(lines.size()); ++k) {
    if (lines[static_cast<std::size_t>(k)] == text) return k;
  }
  return -1;
}

inline int Count(const std::vector<std::string>& lines, std::string_view text) {
  int n = 0;
  for (const std::string& line : lines) n += line == text;
  return n;
}

// The list as UTF-8 text, one line per list line.
inline std::string ToUtf8(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    for (char16_t u : Cp1250ToUtf16(line)) AppendUtf8(out, u);
    out += '\n';
  }
  return out;
}

// Compares the list with the hand-checked file tests/data/report/<name>.txt
// (UTF-8). With ODCZYT_WRITE_GOLDEN set the file is written instead and the
// test fails: a written file proves nothing until it has been checked by
// hand.
inline void ExpectGoldenIn(const std::string& folder, const std::vector<std::string>& lines,
                           const std::string& name) {
  const std::string path = folder + "/" + name + ".txt";
  const std::string actual = ToUtf8(lines);
  if (std::getenv("ODCZYT_WRITE_GOLDEN")) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << actual;
    FAIL() << "golden written, check it by hand: " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream expected;
  expected << in.rdbuf();
  std::istringstream a(actual), e(expected.str());
  std::string la, le;
  for (int n = 1;; ++n) {
    const bool moreA = static_cast<bool>(std::getline(a, la));
    const bool moreE = static_cast<bool>(std::getline(e, le));
    if (!moreA && !moreE) break;
    ASSERT_EQ(moreA ? la : "<end>", moreE ? le : "<end>") << name << " line " << n;
  }
}

inline void ExpectGolden(const std::vector<std::string>& lines, const std::string& name) {
  ExpectGoldenIn(std::string(ODCZYT_TEST_DATA) + "/report", lines, name);
}

}  // namespace report_test
