// The DIR listing's lines, read from the file finder and the files' headers.
#include "script/vm/directory_listing.h"

#include <cstdio>
#include <cstring>

#include "foundation/current_directory.h"
#include "foundation/dates.h"
#include "foundation/find_file.h"
#include "foundation/full_path.h"
#include "foundation/message_format.h"
#include "foundation/volume_roots.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/volumes.h"
#include "foundation/compiler_messages.h"
#include "script/vm/output_devices.h"
#include "script/vm/print_devices.h"

namespace {

// Resource formats: a line of a masked listing; the heading, the line of a
// file with a record count and of one without, of the listing of the current
// directory; the totals for one and for several files; the total and the
// free bytes of the volume.
constexpr UINT kMaskedLine = 31645;
constexpr UINT kTableHeading = 31646;
constexpr UINT kTableLine = 31647;
constexpr UINT kOtherFileLine = 31648;
constexpr UINT kOneFileTotal = 20545;
constexpr UINT kFilesTotal = 20546;
constexpr UINT kVolumeTotal = 20547;
constexpr UINT kVolumeFree = 20548;
// Compiler message texts in place of a record count.
constexpr int kCountUnknown = 1;
constexpr int kCountUnreadable = 19;
// A header's record count above this is not believed.
constexpr uint32_t kMaxRecordCount = 1000000000;

void WriteLine(const std::string &line) {
  PrintDevices().OutputText(line, 0, 0);
  PrintDevices().OutputLineBreaks(1);
}

// The high half is widened to 64 bits before the shift, since shifting a 32-bit value by 32 is
// undefined. A high half of 1 and a low half of 0 give 4294967296.
long double FileSize(const WIN32_FIND_DATAA &data) {
  return static_cast<long double>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

// A file time that cannot be converted is shown as a blank date, so the file keeps its line.
std::string FileDate(const WIN32_FIND_DATAA &data) {
  SYSTEMTIME local{};
  if (!FileTimeToLocalSystemTime(data, &local)) return FormatDate(kBlankDay);
  return FormatDate(DayNumberFromParts(local.wYear, local.wMonth, local.wDay, false));
}

// The buffer has ample room: a 64-bit size takes at most 20 digits, and a product of three 32-bit
// volume figures at most 29.
std::string Digits(long double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.0Lf", value);
  return text;
}

// The finder leaves the alternate name empty when a file has no separate short name, and the full
// name then stands in for it.
const char *ShortName(const WIN32_FIND_DATAA &data) {
  return data.cAlternateFileName[0] ? data.cAlternateFileName : data.cFileName;
}

// None covers a file that cannot be opened or read as well as one that is not a table. Unreadable
// means a table header whose count is too large.
enum class HeaderCount { None, Unreadable, Known };

// The record count a table header holds: more than 32 bytes, the low three
// bits of the first byte 3, the count a 32-bit number at offset 4.
HeaderCount ReadHeaderCount(const char *name, uint32_t &count) {
  // Sharing for both reading and writing lets the header be read while the table is open for
  // writing elsewhere.
  HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return HeaderCount::None;
  // One byte more than the 32 required, so that a full read proves the file is longer than that.
  uint8_t header[33] = {};
  DWORD read = 0;
  const BOOL ok = ReadFile(file, header, sizeof header, &read, nullptr);
  CloseHandle(file);
  // First bytes 0x03 and 0x83 both pass the mask, while 0x30 does not.
  if (!ok || read <= 32 || (header[0] & 7) != 3) return HeaderCount::None;
  // The lowest byte comes first: 10 27 00 00 in hex gives 10000. The top byte is made unsigned
  // before its shift, because as an int a value of 0x80 or more would run into the sign bit.
  count = static_cast<uint32_t>(header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24);
  return count > kMaxRecordCount ? HeaderCount::Unreadable : HeaderCount::Known;
}

}  // namespace

std::string FormatByteCount(long double bytes) {
  std::string text = Digits(bytes);
  InsertThousandsSeparators(text);
  return text;
}

// When the volume cannot be asked, both results are left as the caller set them.
bool VolumeSpace(const char *path, long double &freeBytes, long double &totalBytes) {
  CFileName root;
  GetVolumeRootOfPath(root, path);
  AppendBackslash(root);
  DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(root, &sectors, &bytes, &freeClusters, &clusters)) return false;
  // The cast comes first so that the whole product is worked out in long double. With 2000000
  // clusters of 8 sectors of 512 bytes it is 8192000000, which 32 bits could not hold.
  freeBytes = static_cast<long double>(freeClusters) * sectors * bytes;
  totalBytes = static_cast<long double>(clusters) * sectors * bytes;
  return true;
}

// Both branches add to the same total and file count and leave in `where` a path on the listed
// volume, from which the closing lines are written.
void DirectoryListing(const char *mask, const char *directory, bool) {
  long double total = 0;
  int files = 0;
  CFindFile finder;
  CFileName where;
  if (!mask || !*mask) {
    PrintDevices().OutputLineBreaks(1);
    WriteLine(FormatResourceText(kTableHeading));
    GetCurrentDirectoryFull(where);
    CFileName pattern = where;
    pattern.Append("*.*");
    // The finder answers 0 for a file found, so any other result ends the loop, and an empty
    // directory goes straight to the totals.
    for (int found = finder.FindFirst(pattern, kFindNormal); found == 0; found = finder.FindNext()) {
      const WIN32_FIND_DATAA &data = finder.FindData();
      CFileName path = where;
      path.Append(data.cFileName);
      uint32_t count = 0;
      // The header is opened by its full path, because the finder's data holds only the bare file
      // name.
      const HeaderCount kind = ReadHeaderCount(path, count);
      const std::string size = Digits(FileSize(data));
      if (kind == HeaderCount::Known) {
        WriteLine(FormatResourceText(kTableLine, ShortName(data), std::to_string(count).c_str(),
                                     FileDate(data).c_str(), size.c_str(), data.cFileName));
      } else {
        // The note takes the place of the record count, and an oversized count gets a different
        // text from a file without a table header.
        const std::string note = CompilerMessage(kind == HeaderCount::Unreadable ? kCountUnreadable : kCountUnknown);
        WriteLine(FormatResourceText(kOtherFileLine, ShortName(data), note.c_str(), FileDate(data).c_str(),
                                     size.c_str(), data.cFileName));
      }
      total += FileSize(data);
      ++files;
    }
  } else {
    CFileName pattern;
    // A mask that names a volume is used as it stands. Otherwise directory C:\DATA and mask *.DBF
    // give C:\DATA\*.DBF, and with no directory the mask is used alone.
    if (HasVolumeRoot(mask) || !directory || !*directory) {
      pattern = mask;
    } else {
      pattern = directory;
      AppendBackslash(pattern);
      pattern.Append(mask);
    }
    where = pattern;
    for (int found = finder.FindFirst(pattern, kFindNormal); found == 0; found = finder.FindNext()) {
      const WIN32_FIND_DATAA &data = finder.FindData();
      WriteLine(FormatResourceText(kMaskedLine, ShortName(data), Digits(FileSize(data)).c_str(),
                                   FileDate(data).c_str(), data.cFileName));
      total += FileSize(data);
      ++files;
    }
  }
  PrintDevices().OutputLineBreaks(1);
  // Only a count of exactly 1 takes the single-file text, so a listing that found nothing uses the
  // plural one with 0.
  WriteLine(FormatResourceText(files == 1 ? kOneFileTotal : kFilesTotal, FormatByteCount(total).c_str(), files));
  long double freeBytes = 0, totalBytes = 0;
  // After a masked listing `where` still contains the wildcards, which does no harm because only
  // its volume root is used. If the volume gives no answer, the listing ends with the file totals.
  if (VolumeSpace(where, freeBytes, totalBytes)) {
    WriteLine(FormatResourceText(kVolumeFree, FormatByteCount(freeBytes).c_str()));
    WriteLine(FormatResourceText(kVolumeTotal, FormatByteCount(totalBytes).c_str()));
  }
}
