// Scratch-file names, exclusive creation and the guarded delete. Files are
// created through the file-call table, as every file the program opens.
#include "foundation/scratch_files.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "foundation/database_layer_services.h"
#include "foundation/file_name_manager.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/locale.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/talk.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/find_files.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_functions.h"
#include "foundation/error_mappings.h"
#include "foundation/runtime_error.h"

namespace {

// Counts characters without the terminating null; the path buffers below are one larger, 260
// bytes.
constexpr size_t kMaxPath = 259;
constexpr const char *kPlaceholderName = "VLMTEMP.TMP";
// Indexed by the toggle, which is flipped before use: it starts false, so index 1 comes first. The
// finished names have 9 and 10 characters.
constexpr const char *kTemplates[2] = {"VLMXXXXXX", "VLM2XXXXXX"};
constexpr const char *kUniquePart = "XXXXXX";
constexpr size_t kUniqueLength = 6;
// Names tried before giving up: 36^6 names leave a clash with that many
// existing files all but impossible.
constexpr int kAttempts = 100;

// Resource texts of the guarded delete.
constexpr UINT kIdFileDoesNotExist = 20538;
constexpr UINT kIdFileDeleted = 20541;
constexpr int kErrorReadOnlyFile = 24;
constexpr int kScratchFilesErrorNameInUse = 9;

std::string &TempDirectory() {
  static std::string directory;
  return directory;
}

bool useSecondTemplate = false;  // the scratch-name toggle

// sizeof counts the terminating null, giving 37 for 36 characters, and the distribution includes
// its upper bound; 37 - 2 = 35 is therefore the index of '9', the last one. The generator is
// seeded once and kept between calls.
char RandomNameCharacter() {
  static std::mt19937 generator{std::random_device{}()};
  static const char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<size_t> pick(0, sizeof kCharacters - 2);
  return kCharacters[pick(generator)];
}

// Creates a file exclusively under a unique name made from the template; the
// handle, or INVALID_HANDLE_VALUE with the last error set (ERROR_FILE_EXISTS
// when every name tried was taken).
HANDLE CreateUniqueName(std::string *name, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
  // The last run is taken, so a folder name with the same characters stays as it is: in
  // "C:\XXXXXX\SORTXXXXXX" the position is 14.
  size_t at = name->rfind(kUniquePart);
  if (at == std::string::npos) {
    // A template with nothing to replace is reported like a name clash, which CreateUniqueFile
    // turns into its result 1.
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    for (size_t i = 0; i < kUniqueLength; ++i) (*name)[at + i] = RandomNameCharacter();
    HANDLE file = CurrentFileCalls().pfnCreateFile(name->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                   CREATE_NEW, attributes, nullptr);
    // Another name helps only against a clash. A missing folder would fail the same way 100 times,
    // so such an error is returned at once, still set for the caller.
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

const std::string &TemporaryDirectory() { return TempDirectory(); }

std::string ScratchFolder() {
  if (!TempDirectory().empty()) return TempDirectory();
  char folder[kMaxPath + 1] = "";
  DWORD length = GetTempPathA(sizeof folder, folder);
  // When the buffer is too small GetTempPathA returns the size it needs, so a length of 260 or
  // more means there is no usable text.
  return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

void SetTemporaryDirectory(const std::string &directory) { TempDirectory() = directory; }

bool MakeScratchFileName(std::string *name, const char *directory) {
  std::string path = directory ? directory : TemporaryDirectory();
  // A colon needs no separator: "C:" means the current folder of that drive, and an added
  // backslash would turn it into the root.
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':') path += '\\';
  path += kPlaceholderName;
  if (path.size() > kMaxPath) path = kPlaceholderName;

  char full[kMaxPath + 1];
  LPSTR filePart = nullptr;
  // The placeholder gives the path a file part, so filePart marks where the folder ends in the
  // full path. No file of that name is created.
  DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, &filePart);
  if (length == 0 || length >= sizeof full || !filePart) return false;
  useSecondTemplate = !useSecondTemplate;
  std::string candidate = std::string(full, filePart - full) + kTemplates[useSecondTemplate];

  HANDLE file = CreateUniqueName(&candidate);
  if (file == INVALID_HANDLE_VALUE) return false;
  // The empty file stays behind to hold the name; the caller opens it again by that name.
  CurrentFileCalls().pfnCloseHandle(file);
  *name = candidate;
  return true;
}

int CreateUniqueFile(std::string *nameTemplate, CFile &file) {
  std::string name = *nameTemplate;
  HANDLE handle = CreateUniqueName(&name, FILE_ATTRIBUTE_TEMPORARY);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return 1;
    return FileErrorToRuntimeError(CFileException::OsErrorToException(static_cast<LONG>(error)), kOpenFlagCreate);
  }
  // From here the CFile holds the handle. The path is set by hand because the file did not go
  // through Open.
  file.m_hFile = handle;
  file.SetFilePath(name.c_str());
  *nameTemplate = name;
  return 0;
}

bool DeleteFileChecked(const char *name, bool report) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA(name, &found);
  bool exists = find != INVALID_HANDLE_VALUE;
  if (exists) {
    FindClose(find);
    exists = !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  if (!exists) {
    ShowTalkMessage(FormatResourceText(kIdFileDoesNotExist, name), false);
    return false;
  }
  if (found.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) {
    RaiseErrorText(kErrorReadOnlyFile, name);
    return false;
  }
  if (IsDeviceOrManagedFileName(name) || GetFileNameManager()->IsRegistered(name)) {
    RaiseErrorText(kScratchFilesErrorNameInUse, name);
    return false;
  }

  if (DatabaseLayerServices().IsSharingCheckOn()) {
    CFile probe;
    CFileException failure;
    if (!probe.Open(name, CFile::modeReadWrite | CFile::shareExclusive, &failure)) {
      RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, CFile::modeReadWrite), name);
      return false;
    }
    // The probe's own exclusive handle would make the delete below fail, so it is closed first.
    probe.Close();
  }

  if (!DeleteFileA(name)) {
    DWORD error = GetLastError();
    RaiseErrorText(FileErrorToRuntimeError(CFileException::OsErrorToException(static_cast<LONG>(error)), 0), name);
    return false;
  }
  if (report) ShowTalkMessage(FormatResourceText(kIdFileDeleted, name), false);
  return true;
}

namespace {
constexpr UINT kIdScrapFilePrefix = 34278;
constexpr size_t kScrapTextRead = 260;
constexpr size_t kScrapTextKept = 14;
constexpr size_t kScrapNameMax = 260;
// Besides the characters a Windows name cannot hold, the slash goes too: a
// dragged text must never name a path.
constexpr const char *kScrapDroppedCharacters = "\\:\r*|<>?\"/";
}  // namespace

std::string MakeScrapFileName(const char *text, int fileType) {
  std::string head = ScratchFolder();
  if (!head.empty() && head.back() != '\\') head += '\\';
  head += LoadResourceText(kIdScrapFilePrefix, 127);
  head += " '";
  std::string tail = std::string("...'") + GetFileTypeExtension(fileType);

  const char *from = text ? text : "";
  while (*from == ' ') ++from;
  std::string part;
  for (size_t i = 0; i < kScrapTextRead && from[i]; ++i) {
    const char c = from[i];
    // The loop stops at the null, which matters here: strchr would find a null character in the
    // list's terminator.
    if (std::strchr(kScrapDroppedCharacters, c)) continue;
    const unsigned char code = static_cast<unsigned char>(c);
    // Tested as unsigned, since a byte from 0x80 up could be negative as a char and would then
    // pass for a control character.
    part += code < 0x20 || code == 0x7F ? ' ' : c;
  }
  while (!part.empty() && part.back() == ' ') part.pop_back();
  // The comparison keeps the unsigned subtraction from wrapping. With a head of 251 characters and
  // a tail of 8 the room is 1, so one character of the text is kept; at 260 or more for both, none
  // is.
  const size_t room = head.size() + tail.size() < kScrapNameMax ? kScrapNameMax - head.size() - tail.size() : 0;
  part.resize(std::min({part.size(), kScrapTextKept, room}));
  part += tail;
  LocaleInternalToWindows(part.data(), part.data(), static_cast<int>(part.size()));
  return head + part;
}
