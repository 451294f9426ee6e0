// The environment texts and the name part of variable names.
#include "script/vm/runtime_texts.h"

#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "platform/win32/kernel/version.h"
#include "foundation/memory_services.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr UINT kProductVersionText = 20609;
constexpr UINT kVersionBuildText = 20583;  // version, build and date
constexpr const char *kBuild = "216";
constexpr const char *kBuildDate = "12/03/96";
constexpr int kMaxNamePart = 32;
}  // namespace

int64_t AvailableMemoryKilobytes(int request) {
  // Whole kilobytes, rounded down: 1,048,575 bytes give 1023.
  return static_cast<int64_t>((request == 1 ? AvailablePhysicalMemory() : AvailableMemory()) / 1024);
}

std::string OperatingSystemText() {
  OSVERSIONINFOA info = {};
  // GetVersionExA tells the structure's version by this size and fails unless it is set before the
  // call.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExA(&info)) return "";
  char text[64];
  // The minor number is padded to two digits, so 4 and 0 read "4.00", while 3 and 51 read "3.51".
  std::snprintf(text, sizeof text, "%s%lu.%02lu",
                info.dwPlatformId == VER_PLATFORM_WIN32_NT ? "Windows NT version " : "Windows version ",
                static_cast<unsigned long>(info.dwMajorVersion), static_cast<unsigned long>(info.dwMinorVersion));
  return text;
}

std::string VersionText(int request) {
  const std::string product = LoadResString(kProductVersionText);
  if (request != 1) return product;
  // The product text loaded above goes into this second resource text as its first argument,
  // followed by build and date.
  return FormatResourceText(kVersionBuildText, product.c_str(), kBuild, kBuildDate);
}

int CopyNameBeforeDollar(const char *name, char *buffer) {
  const char *dollar = std::strchr(name, '$');
  size_t length = dollar ? static_cast<size_t>(dollar - name) : std::strlen(name);
  // Cut before the copy, so the NUL lands at index 32 at the latest. A 40-character name without
  // "$" gives 32, and a name that begins with "$" gives 0 and an empty string.
  if (length > kMaxNamePart) length = kMaxNamePart;
  std::memcpy(buffer, name, length);
  buffer[length] = 0;
  return static_cast<int>(length);
}
