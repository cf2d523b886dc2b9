// The period report ("RAPORT OKRESOWY"): what the callers of
// ConvertCodePage_SK::BuildPeriodReport hand it besides its arguments, and
// where its lines go.
//
// The three callers (the fiscal-printer worker, the electronic-copy worker and
// the archive engine) fill one PeriodReportContext with the values the device
// roads share, and give a line sink that takes the report line by line in the
// order the lines are made. Work files are found through platform::WorkFile.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The copy-closing data of a closed electronic copy, as the printer road's
// header extraction leaves them or as the look-ups of the copy's opening and
// closing records fill them. Unused bytes are NUL.
struct CopyClosingData {
  std::array<char, 20> readOnlyDateTime{};  // 17 used
  std::array<char, 40> closingSignature{};
  std::array<char, 6> copyNumber{};
  std::array<char, 10> openingDate{};
  std::array<char, 5> openingTime{};
};

// The values the renderer reads besides its arguments; the caller fills them
// before the call and does not change them during it.
struct PeriodReportContext {
  // The electronic copy is closed: the section headings of a full report show
  // the copy's opening and closing data.
  bool copyClosed = false;
  // Set by the fiscal-printer worker around its call: the closing data are
  // taken as they stand below, and the leading zeros of the number line follow
  // the two numbers entered for the report range.
  bool printerSource = false;
  int reportNumberFirst = 0;
  int reportNumberLast = 0;
  CopyClosingData closing;
};

// Receives every line of the report (Windows-1250, no line end), in order.
class ReportLineSink {
 public:
  virtual ~ReportLineSink() = default;
  virtual void AddReportLine(std::string_view line) = 0;
};

// Texts the settlement rewrite looks for in the rendered list, each with the
// column at which the report prints it.
namespace period_report_marks {
inline constexpr std::string_view kFiscalTitle = "                FISKALNY";
inline constexpr int kFiscalColumn = 16;
inline constexpr std::string_view kSummaryTitle =
    "                 \xA3\xA5"
    "CZNY";
inline constexpr int kSummaryColumn = 17;
inline constexpr std::string_view kPeriodTitle = "            RAPORT OKRESOWY";
inline constexpr int kPeriodColumn = 12;
}  // namespace period_report_marks
