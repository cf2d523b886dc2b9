#include "platform/Ports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/WorkDir.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;
using platform::PortRoots;
using platform::SerialNode;

namespace {

// A fake /dev with four built-in nodes and USB adapters whose names sort
// differently as text and as numbers, and a work directory with two links.
class FakePortTree : public ::testing::Test {
 protected:
  void SetUp() override {
    dev_ = work_.Path() / "dev";
    fs::create_directories(dev_);
    fs::create_directories(work_.Path() / "ports");
    for (const char* n : {"ttyS0", "ttyS1", "ttyS2", "ttyS3", "ttyUSB0", "ttyUSB10", "ttyUSB2",
                          "ttyACM0", "ttyUSBx", "tty0", "ttyS"}) {
      std::ofstream(dev_ / n).put('x');
    }
    fs::create_symlink(dev_ / "ttyS3", work_.Path() / "ports" / "com5");
    fs::create_symlink(dev_ / "ttyUSB2", work_.Path() / "ports" / "com40");
    fs::create_symlink(dev_ / "ttyS0", work_.Path() / "ports" / "COM7");  // wrong case: ignored
    roots_.dev = dev_;
    roots_.work = work_.Path();
  }
  sim::TempWorkDir work_;
  fs::path dev_;
  PortRoots roots_;
};

TEST_F(FakePortTree, NamesResolveThroughLinksBuiltinNumbersAndUsbOrder) {
  const fs::path ports = work_.Path() / "ports";
  struct Case {
    const char* name;
    fs::path expected;
  };
  const Case cases[] = {
      {"COM1", dev_ / "ttyS0"},
      {"com3", dev_ / "ttyS2"},
      {"Com3", dev_ / "ttyS2"},
      {"COM12", dev_ / "ttyS11"},  // need not exist: opening it fails
      {"COM32", dev_ / "ttyS31"},
      {"COM12:", dev_ / "ttyS11"},
      {"COM5", ports / "com5"},  // the link wins over ttyS4
      {"COM7", dev_ / "ttyS6"},  // "COM7" link is not the spelling looked up
      {"COM33", dev_ / "ttyACM0"},
      {"COM34", dev_ / "ttyUSB0"},
      {"COM35", dev_ / "ttyUSB2"},  // numbers compared as numbers
      {"COM36", dev_ / "ttyUSB10"},
      {"COM37", {}},
      {"COM40", ports / "com40"},
      {"/dev/ttyS9", "/dev/ttyS9"},  // a device path as it stands
      {"/dev/pts/3", "/dev/pts/3"},
      {"COM0", {}},
      {"COM", {}},
      {"3", {}},
      {"", {}},
      {"CM5", {}},
      {"dev/ttyS0", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ParsePortName(c.name, roots_).path, c.expected) << c.name;
  }
}

TEST_F(FakePortTree, ListingHasOneEntryPerDeviceInComOrder) {
  const auto nodes = platform::ListSerialNodes(roots_);
  struct Expected {
    int com;
    fs::path path;
    SerialNode::Kind kind;
  };
  const fs::path ports = work_.Path() / "ports";
  const Expected expected[] = {
      {1, dev_ / "ttyS0", SerialNode::Kind::Builtin},
      {2, dev_ / "ttyS1", SerialNode::Kind::Builtin},
      {3, dev_ / "ttyS2", SerialNode::Kind::Builtin},
      // ttyS3 is reached through com5 and is not listed again as COM4.
      {5, ports / "com5", SerialNode::Kind::Link},
      {33, dev_ / "ttyACM0", SerialNode::Kind::Usb},
      {34, dev_ / "ttyUSB0", SerialNode::Kind::Usb},
      // ttyUSB2 (COM35) is reached through com40; ttyUSB10 keeps COM36.
      {36, dev_ / "ttyUSB10", SerialNode::Kind::Usb},
      {40, ports / "com40", SerialNode::Kind::Link},
  };
  ASSERT_EQ(nodes.size(), std::size(expected));
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(nodes[i].comNumber, expected[i].com) << i;
    EXPECT_EQ(nodes[i].path, expected[i].path) << i;
    EXPECT_EQ(nodes[i].kind, expected[i].kind) << i;
    // Every listed entry opens the same thing its number resolves to.
    EXPECT_EQ(platform::ResolveComNumber(nodes[i].comNumber, roots_), nodes[i].path) << i;
  }
}

TEST(Ports, DefaultRootsUseTheWorkDirectoryLinks) {
  sim::TempWorkDir work;
  fs::create_directories(work.Path() / "ports");
  fs::create_symlink("/dev/null", work.Path() / "ports" / "com9");
  EXPECT_EQ(platform::ParsePortName("COM9").path, work.Path() / "ports" / "com9");
  fs::remove(work.Path() / "ports" / "com9");
  EXPECT_EQ(platform::ParsePortName("COM9").path, fs::path("/dev/ttyS8"));
}

TEST(Ports, NoUartBehindAFileOrAPseudoTerminal) {
  sim::TempWorkDir work;
  std::ofstream(work.Path() / "plain").put('x');
  EXPECT_FALSE(platform::HasUartHardware(work.Path() / "plain"));
  EXPECT_FALSE(platform::HasUartHardware(work.Path() / "missing"));
  class Quiet : public sim::DeviceModel {
    void OnReceive(std::string_view, sim::Line&) override {}
  };
  sim::PtyDevice pty(std::make_shared<Quiet>(), 4);
  EXPECT_FALSE(platform::HasUartHardware(pty.DevicePath()));
}

// A line another program holds for itself (as the program's own port does)
// is still a serial line: the check lets it through, and the opener that
// comes next says that it is busy. The superuser opens a held line anyway,
// so the check runs as nobody then.
TEST(Ports, ALineAnotherProgramHoldsIsStillASerialLine) {
  class Quiet : public sim::DeviceModel {
    void OnReceive(std::string_view, sim::Line&) override {}
  };
  sim::PtyDevice pty(std::make_shared<Quiet>(), 4);
  const std::string path = pty.DevicePath();
  const int holder = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    // Held for certain: a plain open is refused.
    const int other = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (other >= 0 || errno != EBUSY) ::_exit(2);
    ::_exit(platform::PortNodeProblem(path).empty() ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(holder);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the line was not held; 1: the check refused it";
}

// Each reason a user meets with a port, in the program's words with the
// system's text in brackets (Windows-1250); any other is a port error with
// the system's text.
TEST(Ports, PortReasonsAreWordedForTheUser) {
  const std::string dialout =
      " - dodaj u\xBFytkownika do grupy dialout (sudo usermod -aG dialout $USER) i zaloguj "
      "si\xEA ponownie";
  struct Case {
    int error;
    std::string text;
  };
  const Case cases[] = {
      {ENOENT, "brak takiego portu (No such file or directory)"},
      {ENODEV, "brak takiego portu (No such device)"},
      {ENXIO, "brak takiego portu (No such device or address)"},
      {platform::kPortNameUnknown, "brak takiego portu"},
      {EACCES, "brak uprawnie\xF1 do portu (Permission denied)" + dialout},
      {EPERM, "brak uprawnie\xF1 do portu (Operation not permitted)" + dialout},
      {EBUSY, "port zaj\xEAty przez inny program (Device or resource busy)"},
      {platform::kPortNotSerial, "to nie jest port szeregowy"},
      {EIO, "b\xB3\xB9" "d wej\x9C" "cia/wyj\x9C" "cia (Input/output error)"},
      {EINVAL, "b\xB3\xB9" "d portu (Invalid argument)"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::PortReasonText(c.error), c.text) << c.error;
}

}  // namespace
