// The printer registry over a fixture profile: printers, ports and drivers,
// the default printer, finding a printer by port or driver, the lists
// following the profile; and the name test of a print driver.
#include "reports/printer_registry.h"

#include "reports/file_print_driver.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/registry.h"
#include "reports/print_driver.h"
#include "reports/device_references.h"

namespace {

// Runs the registry functions against a profile written into a temporary directory, which the
// environment variable names as the settings directory. Tests write win.ini there, or leave it
// out, and compare the answers with tables of expected names, ports and drivers. The registry's
// lists of names and ports outlive a single test, so the fixtures stay apart only because a
// changed settings directory or profile makes the lists rebuild. The last test uses no fixture and
// checks device references and name comparison on a file print driver.
class PrinterRegistryTest : public ::testing::Test {
 protected:
  TempDir tmp;
  // Declared after `tmp` because its initializer reads the directory's path; members are built in
  // declaration order and destroyed in reverse.
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
};

// The order matters: Laser and Office Jet share a driver, and a search by driver alone takes the
// first. Office Jet has two ports, NoPort none, and Plotter's port lacks the ":".
constexpr const char *kRegistryProfile =
    "[windows]\ndevice=Laser,winspool,Ne00:\n"
    "[devices]\nLaser=winspool,Ne00:\nOffice Jet=winspool,LPT2:,LPT3:\nNoPort=winspool\nPlotter=hpgl,LPT1\n";

TEST_F(PrinterRegistryTest, PrintersAndPortsOfTheDevicesSection) {
  tmp.write("win.ini", kRegistryProfile);
  struct Case {
    const char *name;
    bool printer, port;
  } cases[] = {
      {"Laser", true, false},    {"LASER", true, false},     {"office jet", true, false},
      {"NoPort", true, false},   {"ne00:", false, true},     {"NE00", false, true},
      // A printer that lists several ports has each of them.
      {"LPT2", false, true},     {"lpt3:", false, true},     {"LPT2:,LPT3:", false, false},
      // A port listed without ":" is not matched by one asked for with it.
      {"lpt1", false, true},     {"LPT1:", false, false},
      {"winspool", false, false}, {"", false, false},
  };
  // "NE00" matches because the listed "NE00:" loses its colon when the name asked for has none;
  // "LPT1:" keeps its colon and so differs from the listed "LPT1".
  for (const auto &c : cases) {
    EXPECT_EQ(IsPrinterName(c.name), c.printer) << c.name;
    EXPECT_EQ(IsPrinterPort(c.name), c.port) << c.name;
    EXPECT_EQ(IsInstalledPrinterName(c.name), c.printer || c.port) << c.name;
  }
  // The printer object takes its port from the same list.
  EXPECT_EQ(GetPrinterPorts("office jet"), (std::vector<std::string>{"LPT2:", "LPT3:"}));
  // Blank entries are dropped when the port text is split, so a printer without ports gives an
  // empty vector, not one empty string.
  EXPECT_TRUE(GetPrinterPorts("NoPort").empty());
  EXPECT_EQ(GetPrinterDriverName("plotter"), "hpgl");
  EXPECT_EQ(GetPrinterDriverName("Nowhere"), "");
}

TEST_F(PrinterRegistryTest, TheDefaultPrinterIsTheRegistrysElseTheProfilesDevice) {
  tmp.write("win.ini", kRegistryProfile);
  // Relies on the registry having no "Default" value yet, so that the name comes from the device
  // line.
  EXPECT_EQ(GetDefaultPrinterName(), "Laser");
  std::string name, driver, port;
  ASSERT_TRUE(GetDefaultPrinter(name, driver, port));
  EXPECT_EQ(name, "Laser");
  EXPECT_EQ(driver, "winspool");
  EXPECT_EQ(port, "Ne00:");

  HKEY key = nullptr;
  // The default is looked up under this root only when the platform reports Windows NT; otherwise
  // the value set here would not be read.
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Control\\Print\\Printers", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char office[] = "Office Jet";
  // `sizeof` counts the terminating null, which REG_SZ data should include: 11 bytes for "Office
  // Jet".
  ASSERT_EQ(RegSetValueExA(key, "Default", 0, REG_SZ, reinterpret_cast<const BYTE *>(office), sizeof office),
            ERROR_SUCCESS);
  // No refresh is needed, since the default printer is read anew on each call and kept in no list.
  EXPECT_EQ(GetDefaultPrinterName(), "Office Jet");
  ASSERT_TRUE(GetDefaultPrinter(name, driver, port));
  EXPECT_EQ(port, "LPT2:") << "its first port";
  // A default printer without a port is no default printer.
  const char noPort[] = "NoPort";
  ASSERT_EQ(RegSetValueExA(key, "Default", 0, REG_SZ, reinterpret_cast<const BYTE *>(noPort), sizeof noPort),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // A marker: the outputs are assigned only after name, driver and port are all found, so a
  // failure must leave it.
  name = "kept";
  EXPECT_FALSE(GetDefaultPrinter(name, driver, port));
  EXPECT_EQ(name, "kept");
}

TEST_F(PrinterRegistryTest, WithoutPrintersThePdfFilePrinterIsTheDefault) {
  std::string name, driver, port;
  ASSERT_TRUE(GetDefaultPrinter(name, driver, port));
  EXPECT_EQ(name, "PDF Printer");
  EXPECT_EQ(driver, "PDF");
  EXPECT_EQ(port, WindowsName(tmp.path() + "/print.pdf"));
  EXPECT_TRUE(IsPrinterName("pdf printer"));
  EXPECT_TRUE(IsPrinterPort(port.c_str()));
  // Ports are compared as whole texts, so the last part of a path does not match.
  EXPECT_FALSE(IsPrinterPort("print.pdf")) << "a file of that name elsewhere stays a file";
}

TEST_F(PrinterRegistryTest, PrintersAreFoundByPortAndByDriver) {
  tmp.write("win.ini", kRegistryProfile);
  struct PortCase {
    const char *port, *driver, *printer;
  } ports[] = {
      {"ne00:", "winspool", "Laser"}, {"LPT3", "winspool", "Office Jet"}, {"lpt1", "hpgl", "Plotter"},
      {"LPT1:", nullptr, nullptr},    {"COM1", nullptr, nullptr},
  };
  // A null driver marks a port that must not be found.
  for (const auto &c : ports) {
    std::string driver = "-", printer = "-";
    EXPECT_EQ(FindPrinterByPort(c.port, driver, printer), c.driver != nullptr) << c.port;
    if (c.driver) {
      EXPECT_EQ(driver, c.driver) << c.port;
      EXPECT_EQ(printer, c.printer) << c.port;
    }
  }

  struct DriverCase {
    const char *driver, *printer;  // given
    // Counts the terminator: 4 leaves three characters, "Plo" of "Plotter".
    size_t size;
    bool found;
    const char *foundDriver, *foundPrinter;
  } drivers[] = {
      {"WINSPOOL", "", 64, true, "winspool", "Laser"},              // the first of the driver's printers
      {"winspool", "Office Jet", 64, true, "winspool", "Office Jet"},  // the one named
      {"winspool", "office jet", 64, true, "winspool", "Office Jet"},  // named in another case
      {"Plotter", "", 64, true, "hpgl", "Plotter"},                  // a printer given as the driver: swapped
      {"hpgl", "", 4, true, "hpgl", "Plo"},                          // cut to the size
      {"hpgl", "Laser", 64, false, "hpgl", "Laser"},
      {"nodriver", "", 64, false, "nodriver", ""},
  };
  // "office jet" fails the first, exact comparison and is found by the last pass, which ignores
  // case. "hpgl" with "Laser" fails every pass and keeps both names.
  for (const auto &c : drivers) {
    std::string driver = c.driver, printer = c.printer;
    EXPECT_EQ(FindPrinterByDriver(driver, printer, c.size), c.found) << c.driver << "/" << c.printer;
    EXPECT_EQ(driver, c.foundDriver) << c.driver << "/" << c.printer;
    EXPECT_EQ(printer, c.foundPrinter) << c.driver << "/" << c.printer;
  }

  struct TextCase {
    const char *text;
    size_t driverSize;
    bool found;
    const char *driver, *printer;
  } texts[] = {
      {"winspool Office Jet", 64, true, "winspool", "Office Jet"},
      {"winspool,Laser", 64, true, "winspool", "Laser"},
      {"hpgl", 64, true, "hpgl", "Plotter"},
      {"winspoolX Laser", 9, true, "winspool", "Laser"},  // the driver cut before the search
      {"", 64, false, "", ""},
  };
  for (const auto &c : texts) {
    std::string driver, printer;
    // Only the first blank or comma separates, so "Office Jet" keeps its own blank. A size of 9
    // leaves eight characters, turning "winspoolX" into "winspool".
    EXPECT_EQ(SplitPrinterTextAndFind(c.text, driver, c.driverSize, printer, 64), c.found) << c.text;
    EXPECT_EQ(driver, c.driver) << c.text;
    EXPECT_EQ(printer, c.printer) << c.text;
  }
}

// A printer installed meanwhile is known at once, also without the
// settings change the frame hears.
TEST_F(PrinterRegistryTest, APrinterInstalledLaterIsKnownAtOnce) {
  // Asks for both a name and a port, so both lists are built before the profile exists.
  EXPECT_FALSE(IsInstalledPrinterName("Laser"));  // no win.ini: the PDF file printer alone
  EXPECT_TRUE(IsPrinterName("PDF Printer"));
  tmp.write("win.ini", "[devices]\nLaser=winspool,LPT1:\n");
  EXPECT_TRUE(IsInstalledPrinterName("Laser"));
  EXPECT_TRUE(IsPrinterPort("lpt1"));
  EXPECT_FALSE(IsPrinterPort("lpt1.txt"));
  EXPECT_FALSE(IsPrinterName("PDF Printer")) << "a profile with printers has no built-in one";
  tmp.write("win.ini", "[devices]\nLaser=winspool,LPT1:\nOffice=winspool,LPT2:\n");
  // Rebuilds both lists without comparing the profile's state first.
  RefreshPrinterRegistry();
  EXPECT_TRUE(IsPrinterName("office"));
  EXPECT_TRUE(IsPrinterPort("lpt2"));
}

TEST(PrintDriver, NamesCompareWithoutCaseAndReferencesStartEmpty) {
  // Holds only while nothing run earlier in the process has set a reference.
  for (int slot = 0; slot < kDeviceReferenceCount; ++slot)
    EXPECT_EQ(DeviceReference(DeviceReferenceSlot(slot)), nullptr);
  CFilePrintDriver driver;
  driver.SetDevice("C:\\OUT\\Listing.txt");
  EXPECT_TRUE(DeviceNameEquals(&driver, "c:\\out\\LISTING.TXT"));
  EXPECT_FALSE(DeviceNameEquals(&driver, "C:\\OUT\\Listing"));
  EXPECT_FALSE(DeviceNameEquals(nullptr, "C:\\OUT\\Listing.txt"));
}

}  // namespace
