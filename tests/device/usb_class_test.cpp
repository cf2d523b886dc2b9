/*
 * Checks UsbClass, which lists serial ports with their COM numbers and device data, against a fake
 * sysfs, /dev and ports directory built under a temporary work directory. The fixture's Roots
 * point the scanner at that tree. Scan then sees the tty class entries, their device links, the
 * attribute files of their parents, and the links in ports/ that give a port its COM name. The
 * remaining tests call the record parsers, the sorted Insert and Report directly on a UsbClass
 * whose sysfs root does not exist.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "device/Usbclass.h"
#include "tests/sim/PtyHarness.h"

namespace fs = std::filesystem;

namespace {

// Creates any missing parent folders and ends the value with a newline, as kernel attribute files
// do, so the reader has to trim it.
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text << "\n";
}

// The directory is made even when there are no attributes, which TtyUnder relies on for class
// devices that have none.
void Attributes(const fs::path& dir, const std::map<std::string, std::string>& attrs) {
  fs::create_directories(dir);
  for (const auto& [name, value] : attrs) Write(dir / name, value);
}

// A fake sysfs, /dev and work directory:
//  - a journal module on USB (CDC ACM, one interface)           ttyACM0 -> COM33
//  - a two-interface printer on USB ("QM-7", COM0 and COM1)      ttyACM1, ttyACM2 -> COM34, COM35
//  - a USB serial adapter of another maker, linked as COM5       ttyUSB0 -> COM5
//  - built-in ports: ttyS0 with a UART, ttyS1 without            ttyS0 -> COM1
//  - two serial devices the port names do not reach             ttyAMA0, ttyAMA1
//  - virtual terminals without a device                         tty0, console
class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    sys_ = work_.Path() / "sys";
    dev_ = work_.Path() / "dev";
    fs::create_directories(sys_ / "class" / "tty");
    fs::create_directories(dev_);
    fs::create_directories(work_.Path() / "ports");

    // Follows the kernel's layout: device folders such as 1-2 under usb1, and interfaces such as
    // 1-2:1.0 under their device.
    const fs::path usb = sys_ / "devices" / "pci0000:00" / "0000:00:14.0" / "usb1";
    Attributes(usb / "1-2", {{"idVendor", "7e13"},
                             {"idProduct", "0003"},
                             {"bcdDevice", "0105"},
                             {"manufacturer", "Producent"},
                             {"product", "KOPIA ELEKTRONICZNA"},
                             {"busnum", "1"}});
    // No interface text here, so the description comes from the product attribute alone.
    Interface(usb / "1-2" / "1-2:1.0", "00", "", {"02", "02", "01"});
    TtyUnder(usb / "1-2" / "1-2:1.0", "ttyACM0");

    Attributes(usb / "1-4", {{"idVendor", "7e13"},
                             {"idProduct", "0002"},
                             {"bcdDevice", "0100"},
                             {"product", "QM-7"},
                             {"busnum", "1"}});
    // Two interfaces of one device, each with its own interface text; the test expects each
    // description to be the product text followed by that text, and both to share one system
    // number.
    Interface(usb / "1-4" / "1-4:1.0", "00", "COM0", {"02", "02", "01"});
    TtyUnder(usb / "1-4" / "1-4:1.0", "ttyACM1");
    Interface(usb / "1-4" / "1-4:1.2", "02", "COM1", {"02", "02", "01"});
    TtyUnder(usb / "1-4" / "1-4:1.2", "ttyACM2");

    Attributes(usb / "1-3", {{"idVendor", "0403"},
                             {"idProduct", "6001"},
                             {"bcdDevice", "0600"},
                             {"manufacturer", "Adapter"},
                             {"product", "USB UART"},
                             {"busnum", "1"}});
    Interface(usb / "1-3" / "1-3:1.0", "00", "", {"ff", "ff", "ff"});
    // A usb-serial port sits one level below its interface.
    fs::create_directories(usb / "1-3" / "1-3:1.0" / "ttyUSB0");
    // The tty's device link points at the ttyUSB0 folder, so the adapter's expected vendor id has
    // to be found two folders further up.
    TtyUnder(usb / "1-3" / "1-3:1.0" / "ttyUSB0", "ttyUSB0");

    const fs::path uart = sys_ / "devices" / "platform" / "serial8250";
    fs::create_directories(uart);
    // Built-in ports get no USB attributes, only a modalias; the test expects it back,
    // upper-cased, as the hardware id.
    Write(uart / "modalias", "platform:serial8250");
    // The type attribute is all that separates ttyS0, listed by default, from ttyS1, listed only
    // with allDeviceClasses.
    TtyUnder(uart, "ttyS0", {{"type", "4"}});
    TtyUnder(uart, "ttyS1", {{"type", "0"}});

    const fs::path soc = sys_ / "devices" / "platform" / "soc" / "uart0";
    fs::create_directories(soc);
    // Created in reverse order, so the name order the test expects for ttyAMA0 and ttyAMA1 cannot
    // come from creation order alone.
    TtyUnder(soc, "ttyAMA1");
    TtyUnder(soc, "ttyAMA0");

    for (const char* v : {"tty0", "console"}) {
      // These class entries get no device link at all, and no test expects them listed.
      const fs::path d = sys_ / "devices" / "virtual" / "tty" / v;
      fs::create_directories(d);
      fs::create_symlink(d, sys_ / "class" / "tty" / v);
    }

    // Device nodes as ordinary one-byte files; ttyAMA0, ttyAMA1 and console get none.
    for (const char* n : {"ttyS0", "ttyS1", "ttyACM0", "ttyACM1", "ttyACM2", "ttyUSB0", "tty0"}) {
      std::ofstream(dev_ / n).put('x');
    }
    // Links the adapter's node as com5, so its COM number comes from this link.
    fs::create_symlink(dev_ / "ttyUSB0", work_.Path() / "ports" / "com5");

    roots_.sysfs = sys_;
    roots_.ports.dev = dev_;
    roots_.ports.work = work_.Path();
  }

  void Interface(const fs::path& dir, const std::string& number, const std::string& text,
                 const std::vector<std::string>& cls) {
    // The three class bytes are hex text in the order class, subclass, protocol; the test expects
    // them back as USB\Class_xx&SubClass_xx&Prot_xx.
    std::map<std::string, std::string> a = {{"bInterfaceNumber", number},
                                            {"bInterfaceClass", cls[0]},
                                            {"bInterfaceSubClass", cls[1]},
                                            {"bInterfaceProtocol", cls[2]}};
    // An empty text leaves the interface file out entirely.
    if (!text.empty()) a["interface"] = text;
    Attributes(dir, a);
  }

  // The class device <parent>/tty/<name>, its device link to the parent and
  // its entry in class/tty.
  void TtyUnder(const fs::path& parent, const std::string& name,
                const std::map<std::string, std::string>& attrs = {}) {
    const fs::path d = parent / "tty" / name;
    Attributes(d, attrs);
    // The device link lets the scanner get from the class device to its parent's attributes.
    fs::create_symlink(parent, d / "device");
    fs::create_symlink(d, sys_ / "class" / "tty" / name);
  }

  std::vector<std::string> Listed(UsbClass& u) {
    std::vector<std::string> out;
    // Port names in list order, which is the order the tests compare against.
    for (int i = 0; i < u.Count(); ++i) out.push_back(u.At(i)->portName);
    return out;
  }

  // Declared first, so it is built before the other members and destroyed after them; the whole
  // fake tree lives inside it.
  sim::TempWorkDir work_;
  fs::path sys_;
  fs::path dev_;
  UsbClass::Roots roots_;
};

TEST_F(FakeSysfs, ListsRealPortsByComNumberHonouringLinks) {
  UsbClass usb(roots_);
  usb.comNumberOnly = true;
  ASSERT_TRUE(usb.Scan());
  // ttyS1 has no UART, the virtual terminals no device, ttyAMA* no COM
  // number; the adapter is COM5 through its link, not COM36.
  EXPECT_EQ(Listed(usb), (std::vector<std::string>{"com1", "com5", "com33", "com34", "com35"}));

  const KolvarPortsType* module = usb.FindByComNumber(33);
  ASSERT_NE(module, nullptr);
  // Built upper-case from idVendor, idProduct and bcdDevice; bcdDevice 0105 is read as the decimal
  // digits 105, not as a hex value.
  EXPECT_EQ(module->hardwareId, "USB\\VID_7E13&PID_0003&REV_0105");
  EXPECT_EQ(module->vendorId, 0x7E13);
  EXPECT_EQ(module->revision, 105);
  EXPECT_EQ(module->productText, "PID_0003");
  EXPECT_EQ(module->description, "KOPIA ELEKTRONICZNA");
  // Type code 3 comes from the description, by the rule DeviceTypeCode is tested with below.
  EXPECT_EQ(module->typeCode, 3);
  EXPECT_EQ(module->compatibleIds, "USB\\Class_02&SubClass_02&Prot_01");

  // Lookup takes either a number or a COM name.
  const KolvarPortsType* adapter = usb.FindByComNumber("COM5");
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->vendorId, 0x0403);
  EXPECT_EQ(adapter->description, "USB UART");
  EXPECT_EQ(adapter->typeCode, 0);

  const KolvarPortsType* builtin = usb.FindByComNumber(1);
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->vendorId, 0);
  EXPECT_EQ(builtin->hardwareId, "PLATFORM:SERIAL8250");
  EXPECT_EQ(usb.FindByComNumber(2), nullptr);
  EXPECT_EQ(usb.FindByComNumber(36), nullptr);
}

TEST_F(FakeSysfs, InterfacesOfOneDeviceShareTheSystemNumberAndGetTheirOwnTypeCode) {
  UsbClass usb(roots_);
  usb.comNumberOnly = true;
  ASSERT_TRUE(usb.Scan());
  const KolvarPortsType* first = usb.FindByComNumber(34);
  const KolvarPortsType* second = usb.FindByComNumber(35);
  const KolvarPortsType* other = usb.FindByComNumber(33);
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(first->description, "QM-7 COM0");
  EXPECT_EQ(first->typeCode, 4);
  EXPECT_EQ(second->description, "QM-7 COM1");
  EXPECT_EQ(second->typeCode, 5);
  // Both interfaces of one device share a nonzero system number, while the device number tells
  // them apart.
  EXPECT_NE(first->systemNumber, 0u);
  EXPECT_EQ(first->systemNumber, second->systemNumber);
  EXPECT_NE(first->deviceNumber, second->deviceNumber);
  EXPECT_NE(first->systemNumber, other->systemNumber);
}

TEST_F(FakeSysfs, OptionsWidenTheListAndPortsWithoutNumberKeepTheirOrder) {
  UsbClass usb(roots_);
  usb.allDeviceClasses = true;
  // allDeviceClasses also keeps ports without a COM number and ports of other classes.
  ASSERT_TRUE(usb.Scan());
  // Ports without a COM number first (key 0), in the order found (by name);
  // with every class the UART-less ttyS1 is there too.
  EXPECT_EQ(Listed(usb), (std::vector<std::string>{"Port szeregowy niezdefiniowany",
                                                   "Port szeregowy niezdefiniowany", "com1", "com2",
                                                   "com5", "com33", "com34", "com35"}));
  // Ports with sort key 0 are ordered by name, so ttyAMA0 comes first even though it was created
  // second.
  EXPECT_NE(usb.At(0)->instanceId.find("ttyAMA0"), std::string::npos);
  EXPECT_NE(usb.At(1)->instanceId.find("ttyAMA1"), std::string::npos);
  // A name without a number finds none of the ports without a COM name.
  EXPECT_EQ(usb.FindByComNumber(0), nullptr);
  EXPECT_EQ(usb.FindByComNumber("/dev/ttyAMA0"), nullptr);

  // A second scan rebuilds the list rather than adding to it.
  usb.allDeviceClasses = false;
  usb.comNumberOnly = true;
  ASSERT_TRUE(usb.Scan());
  EXPECT_EQ(usb.Count(), 5);
}

TEST_F(FakeSysfs, LinkToADeviceOutsideSysfsIsListedUnderItsNumber) {
  // A pseudo-terminal (a simulator) linked as COM9.
  std::ofstream(work_.Path() / "pty").put('x');
  // The link target is a plain file outside the fake sysfs, so no device data can be read for it;
  // the port is still listed by the number in the link name, with vendor id 0.
  fs::create_symlink(work_.Path() / "pty", work_.Path() / "ports" / "com9");
  UsbClass usb(roots_);
  usb.comNumberOnly = true;
  ASSERT_TRUE(usb.Scan());
  const KolvarPortsType* p = usb.FindByComNumber(9);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->portName, "com9");
  EXPECT_EQ(p->vendorId, 0);
}

TEST(UsbClassList, InsertSortsByComNumberKeepingEqualNumbersInOrder) {
  // A sysfs root that does not exist, so the list holds only what Insert is given.
  UsbClass usb(UsbClass::Roots{"/nonexistent", {}});
  const int numbers[] = {3, 12, 4, 4};
  for (int i = 0; i < 4; ++i) {
    auto r = std::make_unique<KolvarPortsType>();
    r->comNumber = numbers[i];
    r->description = "found " + std::to_string(i);
    usb.Insert(std::move(r));
  }
  std::vector<std::string> order;
  for (int i = 0; i < usb.Count(); ++i) order.push_back(usb.At(i)->description);
  // Worked through: 3, 12, 4, 4 sort as found 0 (3), found 2 (4), found 3 (4), found 1 (12); the
  // second 4 goes after the first, so equal numbers keep their arrival order.
  EXPECT_EQ(order, (std::vector<std::string>{"found 0", "found 2", "found 3", "found 1"}));
  // sortKey takes the COM number.
  EXPECT_EQ(usb.At(1)->sortKey, 4);
  // Indexes below 0 or equal to Count give null rather than failing.
  EXPECT_EQ(usb.At(-1), nullptr);
  EXPECT_EQ(usb.At(4), nullptr);
  // With equal numbers, the lookup returns the earlier record.
  EXPECT_EQ(usb.FindByComNumber(4)->description, "found 2");
  EXPECT_EQ(usb.FindByComNumber(7), nullptr);
}

TEST(KolvarPortsRecord, FriendlyNameGivesComNumberAndPortName) {
  struct Case {
    const char* friendly;
    int com;
    const char* port;
  } cases[] = {
      {"Kopia Elektroniczna (COM12)", 12, "com12"},
      {"Port komunikacyjny (COM1)", 1, "com1"},
      {"Modem", 0, "Port szeregowy niezdefiniowany"},
  };
  // A COM number in parentheses gives both the number and a lower-case port name; without one, the
  // number stays 0 and the port name is the fixed text for an undefined port.
  for (const auto& c : cases) {
    KolvarPortsType r;
    r.ParseFriendlyName(c.friendly);
    EXPECT_EQ(r.comNumber, c.com) << c.friendly;
    EXPECT_EQ(r.portName, c.port) << c.friendly;
  }
}

TEST(KolvarPortsRecord, HardwareAndInstanceIdsGiveVendorRevisionAndNumbers) {
  KolvarPortsType r;
  // Lower-case input is upper-cased; the vendor id is read as hex and the revision digits as
  // decimal, so 0105 gives 105.
  r.ParseHardwareId("usb\\vid_7e13&pid_0002&rev_0105");
  EXPECT_EQ(r.hardwareId, "USB\\VID_7E13&PID_0002&REV_0105");
  EXPECT_EQ(r.vendorId, 0x7E13);
  EXPECT_EQ(r.productText, "PID_0002");
  EXPECT_EQ(r.revision, 105);

  // From 5&2A8B3C1&0&2, the last field gives the device number; the second field, read as hex and
  // shifted left by 8 with the first field in the low byte, gives the system number: 0x2A8B3C100 |
  // 5 = 0x2A8B3C105, as the report shows.
  r.ParseInstanceId("USB\\VID_7E13&PID_0002\\5&2A8B3C1&0&2");
  EXPECT_EQ(r.deviceNumber, 2u);
  EXPECT_EQ(r.systemNumber, (0x2A8B3C1ull << 8) | 5);
  // An id without those &-separated fields resets both numbers to 0.
  r.ParseInstanceId("ACPI\\PNP0501\\1");
  EXPECT_EQ(r.deviceNumber, 0u);
  EXPECT_EQ(r.systemNumber, 0u);
}

TEST(KolvarPortsRecord, DescriptionGivesTypeCode) {
  struct Case {
    const char* description;
    int code;
  } cases[] = {
      {"Borvel USB Port", 1}, {"MARLOK USB", 2},  {"Kopia Elektroniczna", 3}, {"QM-7 COM0", 4},
      {"qm-7 com1", 5},       {"RK560 COM0", 8},  {"RK560 COM1", 9},          {"Port COM1, EJ", 5},
      {"EJ COM1,", 0},  // "EJ" only at the first character
      {"DRAVON COM0", 6},     {"Dravon com1", 7}, {"DRAVON COM1, EJ", 7},     {"QM-7", 0},
      {"DRAVON", 0},          {"USB UART", 0},
  };
  // Matching ignores case; a name without its COM0 or COM1 part, and a name that matches no rule,
  // both give 0.
  for (const auto& c : cases) EXPECT_EQ(DeviceTypeCode(c.description), c.code) << c.description;
}

TEST(UsbClassReport, WritesOneBlockPerRecord) {
  UsbClass usb(UsbClass::Roots{"/nonexistent", {}});
  auto r = std::make_unique<KolvarPortsType>();
  r->instanceId = "USB\\VID_7E13&PID_0002\\5&2A8B3C1&0&2";
  r->ParseHardwareId("USB\\VID_7E13&PID_0002&REV_0105");
  r->compatibleIds = "USB\\Class_02";
  r->ParseFriendlyName("QM-7 COM1 (COM12)");
  r->ParseDescription("QM-7 COM1");
  usb.Insert(std::move(r));
  // Report fills ReportText, so the text is read only after this call.
  usb.Report();
  // Each record prints its port name, then labels padded to 20 characters with their values: the
  // revision 105 as 1.05, the system number in hex and the vendor as 0x with four hex digits.
  // Every line ends in CR LF, and a blank line closes the block.
  EXPECT_EQ(usb.ReportText().ToString(),
            "com12\r\n"
            "HardwareId:         USB\\VID_7E13&PID_0002&REV_0105\r\n"
            "Version:            1.05\r\n"
            "SystemID:           USB\\VID_7E13&PID_0002\\5&2A8B3C1&0&2\r\n"
            "Numer systemowy:    2A8B3C105\r\n"
            "Numer urzadzenia:   2\r\n"
            "Identyfikator:      USB\\Class_02\r\n"
            "Nazwa urzadzenia:   QM-7 COM1\r\n"
            "Kod urzadzenia:     5\r\n"
            "Vendor odczytany:   0x7E13\r\n"
            "PID konfiguracyjny: PID_0002\r\n"
            "\r\n");
}

}  // namespace
