// Exchange logging: off unless switched on; when on, one time-stamped line
// per event in log/<port>_log.txt of the work directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "device/Fastcom.h"
#include "device/Ibuffer.h"
#include "device/Logging.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;

namespace {

// Writes every received byte straight back, so each exchange's reply equals its request.
class Echo : public sim::DeviceModel {
 public:
  void OnReceive(std::string_view bytes, sim::Line& line) override { line.Write(bytes); }
};

// Binary mode keeps the CR LF line ends that the patterns below expect.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Counts every file under root, at any depth, whose path contains _log.txt.
int CountLogFiles(const fs::path& root) {
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().string().find("_log.txt") != std::string::npos) ++n;
  }
  return n;
}

// A failed ASSERT here only returns from this helper; the calling test goes on with the failure
// recorded.
void Exchange(FastCom& port, const std::string& portName, const std::string& data) {
  ASSERT_TRUE(port.Open(portName));
  iBuffer out;
  out.AppendBytes(data.data(), static_cast<int>(data.size()));
  ASSERT_TRUE(port.Write(out));
  iBuffer in;
  ASSERT_TRUE(port.ReadUntil(in, 200));
  ASSERT_EQ(in.Length(), static_cast<int>(data.size()));
  ASSERT_TRUE(port.Close());
}

TEST(ExchangeLog, NothingIsWrittenByDefault) {
  sim::TempWorkDir work;
  sim::PtyDevice dev(std::make_shared<Echo>(), 7);
  FastCom port;
  Exchange(port, "COM7", "hello\x01");
  // Closing an already closed port and opening a missing one are events that would be logged if
  // logging were on.
  EXPECT_FALSE(port.Close());
  EXPECT_FALSE(port.Open("COM99"));
  EXPECT_EQ(CountLogFiles(work.Path()), 0);
}

TEST(ExchangeLog, PortEventsWhenSwitchedOn) {
  sim::TempWorkDir work;
  sim::PtyDevice dev(std::make_shared<Echo>(), 7);
  FastCom port;
  port.SetLogging(true);
  Exchange(port, "COM7", "AB\x01\xFF");
  Exchange(port, "COM7", std::string(100, 'x'));
  EXPECT_FALSE(port.Close());

  const std::string log = Slurp(work.Path() / "log" / "COM7_log.txt");
  // Each line starts with a dotted date, the time to milliseconds and "> ", 25 characters in all.
  const std::string stamp = R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3}> )";
  // The bytes 0x01 and 0xFF appear as [x01] and [xFF], printable ones as themselves.
  const std::string expected[] = {
      "Otwarcie portu\\.",
      "Wys\xB3"
      "ano: AB\\[x01\\]\\[xFF\\]",
      "Odebrano: AB\\[x01\\]\\[xFF\\]",
      "Zamkni\xEA"
      "cie portu\\.",
      "Otwarcie portu\\.",
      "Wys\xB3"
      "ano: x{100}",
      "Odebrano: x{80}",  // a long reception is cut to its first 80 bytes
      "Zamkni\xEA"
      "cie portu\\.",
      "Pr\xF3"
      "ba zamkni\xEA"
      "cia zamkni\xEA"
      "tego portu\\.",
  };
  std::string pattern;
  // regex_match must cover the whole file, so any extra, missing or reordered line fails the test.
  for (const auto& line : expected) pattern += stamp + line + "\r\n";
  EXPECT_TRUE(std::regex_match(log, std::regex(pattern))) << log;
}

TEST(ExchangeLog, FileLogCreatesItsDirectoryAndAppends) {
  sim::TempWorkDir work;
  const fs::path dir = work.Path() / "a" / "b";
  // The directory a/b does not exist yet; the first line creates it and the second appends below
  // it.
  FileLog("one", "dev", dir);
  FileLog("two", "dev", dir);
  // With no name or directory the line goes to log/error_log.txt.
  FileLog("fault");
  const std::string stamp = R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}\.\d{3}> )";
  EXPECT_TRUE(std::regex_match(Slurp(dir / "dev_log.txt"),
                               std::regex(stamp + "one\r\n" + stamp + "two\r\n")));
  EXPECT_TRUE(std::regex_match(Slurp(work.Path() / "log" / "error_log.txt"),
                               std::regex(stamp + "fault\r\n")));
  // An unusable directory drops the line without a fault.
  std::ofstream(work.Path() / "file").put('x');
  FileLog::WriteLine("lost", work.Path() / "file" / "sub", "dev");
  EXPECT_FALSE(fs::exists(work.Path() / "file" / "sub"));
}

TEST(ExchangeLog, LoggingClassPrefixesTheIdentity) {
  struct Case {
    const char* first;
    const char* second;
    const char* echoed;    // what standard output gets with echo on
    const char* fileLine;  // the text after the time stamp
  };
  // A one-character first identity is left out of the echo; the file line carries only the second
  // identity, and not when it is one character long.
  const Case cases[] = {
      {"", "", "t\r\n", "t"},
      {"QM", "", "<QM> t\r\n", "t"},
      {"QM", "AB1", "<QM,AB1> t\r\n", "<AB1> t"},
      {"Q", "S", "<S> t\r\n", "t"},
      {"Q", "SN", "<SN> t\r\n", "<SN> t"},
  };
  for (const auto& c : cases) {
    sim::TempWorkDir work;
    LoggingClass log;
    log.logName = "printer";
    log.firstIdentity = c.first;
    log.secondIdentity = c.second;
    log.echo = true;
    testing::internal::CaptureStdout();
    log.Write("t");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.echoed) << c.first << "|" << c.second;
    const std::string file = Slurp(work.Path() / "log" / "printer_log.txt");
    // 25 is the length of the time stamp, so the rest is the logged text.
    ASSERT_GE(file.size(), 25u);
    EXPECT_EQ(file.substr(25), std::string(c.fileLine) + "\r\n") << c.first << "|" << c.second;
  }
  // Off switches: nothing on either side.
  sim::TempWorkDir work;
  LoggingClass quiet;
  // With toFile off and echo at its default, Write neither prints nor creates a log file.
  quiet.toFile = false;
  testing::internal::CaptureStdout();
  quiet.Write("t");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(CountLogFiles(work.Path()), 0);
}

}  // namespace
