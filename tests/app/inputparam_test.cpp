/*
 * Checks how InputParamClass turns command-line words into a port, a work directory and a minutes
 * value. Each object gets the home directory "/home/u" and a lambda standing in for the port scan,
 * which returns a case's records. The table test compares every result field, and ApplyCommandLine
 * is checked for copying a parse into the process-wide values or clearing them when no port was
 * found. The last test feeds 100000-character words to bound the length of the refusal reason.
 */
#include "app/Inputparam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<CommandLinePortRecord>;

// The fields the parse should leave: found is portFound, port is portText, directory is
// workDirectory (always ending in a separator), minutes is minutesText, and the two flags are
// copyViaPrinter and viaPrinterUndecided.
struct Outcome {
  bool found;
  std::string port;
  std::string directory;
  std::string minutes;
  bool viaPrinter;
  bool undecided;
};

struct Case {
  const char* name;
  std::vector<std::string> params;
  Records records;
  Outcome want;
};

// A two-port printer (first interface COM4, journal interface COM9) and a
// stand-alone module on COM5, as the port scan would list them.
const Records kPrinterPair = {{4, 4, 0x77}, {9, 5, 0x77}};
// A lone record of kind 3 on port 5; the minutes-only cases expect the scan to pick it, giving
// "com5".
const Records kModuleOn5 = {{5, 3, 0x12}};

// One row per rule. Ports come back lower-cased ("COM4" to "com4"). A later port or a later
// directory word replaces the earlier one. An empty word stops the parse, so in that row "COM6"
// and "/x" are never read. A printer's first interface on COM4 with a partner record is read
// through COM9; without a partner it goes through the printer itself.
TEST(InputParam, CommandLineTable) {
  const Case cases[] = {
      {"port without record: identification decides",
       {"com3"},
       {},
       {true, "com3", "/home/u/", "", false, true}},
      {"port with record of unknown kind",
       {"COM3"},
       {{3, 0, 1}},
       {true, "com3", "/home/u/", "", false, true}},
      {"later port replaces earlier",
       {"COM4", "COM7"},
       {},
       {true, "com7", "/home/u/", "", false, true}},
      {"minutes alone: the scan finds a module",
       {"30"},
       kModuleOn5,
       {true, "com5", "/home/u/", "30", false, false}},
      {"minutes alone: no copy interface", {"30"}, {}, {false, "", "/home/u/", "30", false, false}},
      {"windows directory then word",
       {"D:\\Arch", "Dane", "com2"},
       {},
       {true, "com2", "D:\\Arch\\Dane\\", "", false, true}},
      {"word then directory replaces it",
       {"Dane", "D:\\Arch", "com2"},
       {},
       {true, "com2", "D:\\Arch\\", "", false, true}},
      {"printer first interface: its partner is read",
       {"COM4"},
       kPrinterPair,
       {true, "com9", "/home/u/", "", false, false}},
      {"the journal interface itself",
       {"COM9"},
       kPrinterPair,
       {true, "com9", "/home/u/", "", false, false}},
      {"printer without partner: through the printer",
       {"COM4"},
       {{4, 4, 0x77}},
       {true, "com4", "/home/u/", "", true, false}},
      {"empty parameter ends the parse",
       {"COM5", "", "COM6", "/x"},
       {},
       {true, "com5", "/home/u/", "", false, true}},
      {"COM without number is no port",
       {"COM"},
       kModuleOn5,
       {false, "com0", "/home/u/", "", false, false}},
      {"a line break stays out of the reason",
       {"COM\nX"},
       kModuleOn5,
       {false, "com0", "/home/u/", "", false, false}},
      {"COMPUTER is no port",
       {"COMPUTER", "10"},
       kModuleOn5,
       {false, "com0", "/home/u/", "10", false, false}},
      {"a later COMPUTER spoils a port",
       {"COM5", "COMPUTER"},
       kModuleOn5,
       {false, "com0", "/home/u/", "", false, false}},
      {"host directory with slash",
       {"/tmp/x", "com3"},
       {},
       {true, "com3", "/tmp/x/", "", false, true}},
      {"host directory and word",
       {"/tmp/x", "Dane", "com3", "15"},
       {},
       {true, "com3", "/tmp/x/Dane/", "15", false, true}},
      {"host directory alone: nothing to archive",
       {"/tmp/x"},
       {},
       {false, "", "/tmp/x/", "", false, false}},
      {"device path is a port",
       {"/dev/null", "/tmp/a"},
       {},
       {true, "/dev/null", "/tmp/a/", "", false, true}},
      {"missing device path is no port",
       {"/dev/odczyt-no-such-port"},
       kModuleOn5,
       {false, "/dev/odczyt-no-such-port", "/home/u/", "", false, false}},
      {"scan: printer pair wins, walk ends",
       {"5"},
       {{2, 4, 1}, {3, 5, 1}, {8, 3, 2}},
       {true, "com3", "/home/u/", "5", false, false}},
      {"scan: later module replaces journal interface",
       {"5"},
       {{3, 5, 1}, {8, 3, 2}},
       {true, "com8", "/home/u/", "5", false, false}},
      {"scan: printer without partner is passed over",
       {"5"},
       {{2, 4, 1}, {8, 3, 2}},
       {true, "com8", "/home/u/", "5", false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The records lambda captures c by reference; it is valid only while c lives, and the object
    // is used only inside this iteration.
    InputParamClass p(c.params, "/home/u", [&] { return c.records; });
    // Every row passes at least one word, so parametersGiven is expected true even when no port is
    // found.
    EXPECT_TRUE(p.parametersGiven);
    EXPECT_EQ(p.portFound, c.want.found);
    EXPECT_EQ(p.portText, c.want.port);
    EXPECT_EQ(p.workDirectory, c.want.directory);
    EXPECT_EQ(p.minutesText, c.want.minutes);
    EXPECT_EQ(p.copyViaPrinter, c.want.viaPrinter);
    EXPECT_EQ(p.viaPrinterUndecided, c.want.undecided);
    // A reason is given exactly when no port was found, and it must stay on one line even when the
    // word held a line break.
    EXPECT_EQ(p.reason.empty(), c.want.found);
    EXPECT_EQ(p.reason.find('\n'), std::string::npos);
  }
}

// With no words the scan lambda must not run at all (scans stays 0), and applying such a parse
// still succeeds in interactive mode with every command-line value empty.
TEST(InputParam, NoParametersNoScanInteractive) {
  int scans = 0;
  InputParamClass p({}, "/home/u", [&] {
    ++scans;
    return kModuleOn5;
  });
  EXPECT_EQ(scans, 0);
  EXPECT_FALSE(p.parametersGiven);
  EXPECT_FALSE(p.portFound);
  EXPECT_TRUE(ApplyCommandLine(p));
  EXPECT_FALSE(UnattendedMode);
  EXPECT_TRUE(CommandLinePort.empty());
  EXPECT_TRUE(CommandLineDirectory.empty());
  EXPECT_TRUE(CommandLineMinutes.empty());
}

// CommandLineViaPrinter is three-valued: 1 when the record shows a printer without a partner, -1
// when no record decides it, and 0 after a failed parse, which also clears the other values set by
// the first call.
TEST(InputParam, ApplySetsOrClearsTheProcessValues) {
  InputParamClass printer({"COM4", "/arch", "20"}, "/home/u", [] { return Records{{4, 4, 1}}; });
  ASSERT_TRUE(ApplyCommandLine(printer));
  EXPECT_TRUE(UnattendedMode);
  EXPECT_EQ(CommandLinePort, "com4");
  EXPECT_EQ(CommandLineDirectory, "/arch/");
  EXPECT_EQ(CommandLineMinutes, "20");
  EXPECT_EQ(CommandLineViaPrinter, 1);

  InputParamClass unknown({"COM6"}, "/home/u", [] { return Records{}; });
  ASSERT_TRUE(ApplyCommandLine(unknown));
  EXPECT_EQ(CommandLineViaPrinter, -1);

  InputParamClass none({"COMPUTER", "/arch"}, "/home/u", [] { return Records{}; });
  EXPECT_FALSE(ApplyCommandLine(none));
  EXPECT_FALSE(UnattendedMode);
  EXPECT_TRUE(CommandLinePort.empty());
  EXPECT_TRUE(CommandLineDirectory.empty());
  EXPECT_TRUE(CommandLineMinutes.empty());
  EXPECT_EQ(CommandLineViaPrinter, 0);
}

}  // namespace

namespace {

// A one-line reason shows a long word's start only.
TEST(InputParam, AReasonCutsALongWord) {
  // A 100000-character word must leave a reason under 200 characters that still contains the
  // word's first 20 characters.
  for (const std::string& word :
       {"COM" + std::string(100000, 'X'), "/dev/" + std::string(100000, 'y')}) {
    InputParamClass p({word}, "/home/u", [] { return Records{}; });
    EXPECT_FALSE(p.portFound);
    EXPECT_LT(p.reason.size(), 200u) << p.reason.substr(0, 200);
    EXPECT_NE(p.reason.find(word.substr(0, 20)), std::string::npos) << p.reason.substr(0, 200);
  }
}

}  // namespace
