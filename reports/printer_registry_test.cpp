// Installed printers and ports from the profile's "devices" section, and the
// name test of a print driver.
#include "reports/printer_registry.h"

#include "reports/file_print_driver.h"

#include <gtest/gtest.h>

#include "platform/win32/kernel/kernel_test_support.h"
#include "reports/device_references.h"

namespace {

class PrinterRegistryTest : public ::testing::Test {
 protected:
  TempDir tmp;
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
};

TEST_F(PrinterRegistryTest, PrintersAndPortsOfTheDevicesSection) {
  tmp.write("win.ini",
            "[windows]\ndevice=Laser,winspool,Ne00:\n"
            "[devices]\nLaser=winspool,Ne00:\nOffice Jet=winspool,LPT2:,LPT3:\nNoPort=winspool\n");
  struct Case {
    const char *name;
    bool printer, port;
  } cases[] = {
      {"Laser", true, false},    {"LASER", true, false},     {"office jet", true, false},
      {"NoPort", true, false},   {"ne00:", false, true},     {"NE00", false, true},
      // A printer that lists several ports has each of them.
      {"LPT2", false, true},     {"lpt3:", false, true},     {"LPT2:,LPT3:", false, false},
      {"winspool", false, false}, {"", false, false},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(IsPrinterName(c.name), c.printer) << c.name;
    EXPECT_EQ(IsPrinterPort(c.name), c.port) << c.name;
    EXPECT_EQ(IsInstalledPrinterName(c.name), c.printer || c.port) << c.name;
  }
  // The printer object takes its port from the same list.
  EXPECT_EQ(GetPrinterPorts("office jet"), (std::vector<std::string>{"LPT2:", "LPT3:"}));
  EXPECT_TRUE(GetPrinterPorts("NoPort").empty());
}

TEST_F(PrinterRegistryTest, APrinterInstalledLaterIsKnownAtOnce) {
  EXPECT_FALSE(IsInstalledPrinterName("Laser"));  // no win.ini
  tmp.write("win.ini", "[devices]\nLaser=winspool,LPT1:\n");
  EXPECT_TRUE(IsInstalledPrinterName("Laser"));
  EXPECT_TRUE(IsPrinterPort("lpt1"));
  EXPECT_FALSE(IsPrinterPort("lpt1.txt"));
}

TEST(PrintDriver, NamesCompareWithoutCaseAndReferencesStartEmpty) {
  for (int slot = 0; slot < kDeviceReferenceCount; ++slot)
    EXPECT_EQ(DeviceReference(DeviceReferenceSlot(slot)), nullptr);
  CFilePrintDriver driver;
  driver.SetDevice("C:\\OUT\\Listing.txt");
  EXPECT_TRUE(DeviceNameEquals(&driver, "c:\\out\\LISTING.TXT"));
  EXPECT_FALSE(DeviceNameEquals(&driver, "C:\\OUT\\Listing"));
  EXPECT_FALSE(DeviceNameEquals(nullptr, "C:\\OUT\\Listing.txt"));
}

}  // namespace
