// The output-device test: ports and device names with any extension, FILE
// alone, the installed printers, and the refused AUX and CON.
#include "script/vm/device_names.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/kernel/kernel_test_support.h"
#include "foundation/runtime_error.h"
#include "tests/support/foundation/runtime_error_capture.h"

namespace {

TEST(DeviceNames, DevicesPrintersAndFiles) {
  TempDir tmp;
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
  tmp.write("win.ini", "[devices]\nLaser=winspool,FILE:\n");
  struct Case {
    const char *name;
    int result;  // -1: error 185
  } cases[] = {
      {"lpt1", 1},  {"LPT1.TXT", 1}, {"  prn  ", 1}, {"nul.x", 1},   {"com4", 1},   {"COM5", 0},
      {"LPT4", 0},  {"FILE", 1},     {"laser", 1},   {"Laser.x", 1}, {"FILE.TXT", 1},  // the port FILE:
      {"report.txt", 0}, {"C:\\DIR\\LPT1", 0}, {"aux", -1}, {"CON.LOG", -1},
  };
  for (const auto &c : cases) {
    int result = -2;
    int error = RaisedError([&] { result = CheckDeviceName(c.name); });
    if (error) {
      EXPECT_EQ(c.result, -1) << c.name;
      EXPECT_EQ(error, 185);
      EXPECT_EQ(GetErrorText(), std::string(c.name));
    } else {
      EXPECT_EQ(result, c.result) << c.name;
    }
  }
  tmp.write("win.ini", "");
  EXPECT_EQ(CheckDeviceName("FILE.TXT"), 0);  // with an extension, a file unless a printer has the name
  EXPECT_EQ(CheckDeviceName("FILE"), 1);
}

}  // namespace
