// Test helpers of the kernel layer.
#include "platform/win32/kernel/kernel_test_support.h"

#include <unistd.h>

#include <climits>

DriveMapFixture::DriveMapFixture() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer)) cwd_ = buffer;
  unsetenv("VELMORA_DRIVES");
  ResetDriveMap();
}

DriveMapFixture::~DriveMapFixture() {
  // An empty cwd_ means getcwd failed, so there is no directory to go back to.
  if (!cwd_.empty() && chdir(cwd_.c_str()) != 0) cwd_.clear();
  ResetDriveMap();
}
