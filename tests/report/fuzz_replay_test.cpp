// Replays the kept inputs of the period report's fuzz target.
#include "tests/report/Reporttest.h"
#include "tests/support/Fuzzreplay.h"

#define LLVMFuzzerInitialize FuzzPeriodReportInitialize
#define LLVMFuzzerTestOneInput FuzzPeriodReportOneInput
#include "fuzz/fuzz_period_report.cpp"
#undef LLVMFuzzerTestOneInput
#undef LLVMFuzzerInitialize

namespace {

class FuzzReplay : public report_test::ReportFixture {};

TEST_F(FuzzReplay, KeptPeriodReportInputsPass) {
  EXPECT_GT(fuzz_replay::Replay("fuzz_period_report", FuzzPeriodReportOneInput), 0);
}

}  // namespace
