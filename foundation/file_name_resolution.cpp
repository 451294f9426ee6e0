// Name normalisation, the search along the path and the dialog and prompt
// resolution of file-name arguments.
#include "foundation/file_name_resolution.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/command_settings.h"
#include "foundation/current_directory.h"
#include "foundation/database_layer_services.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_system.h"
#include "foundation/file_name_manager.h"
#include "foundation/file_types.h"
#include "foundation/full_path.h"
#include "foundation/output_device_services.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "foundation/volume_roots.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/kernel/ansi_text.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/find_files.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "foundation/error_mappings.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/string_heap.h"
#include "foundation/interpreter_exceptions.h"

namespace {

constexpr size_t kMaxSearchEntry = 245;

bool FileNameResolutionIsSlash(char c) { return c == '\\' || c == '/'; }

// The entries of the search path.
std::vector<std::string> SearchPathEntries() {
  std::vector<std::string> entries;
  std::string entry;
  char quote = '\0';
  auto finish = [&]() {
    if (!entry.empty()) entries.push_back(entry.substr(0, kMaxSearchEntry));
    entry.clear();
  };
  for (const char *p = GetFileSearchPath(); *p; ++p) {
    if (quote) {
      if (*p == quote) quote = '\0';
      else entry += *p;
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (*p == ' ' || *p == ',' || *p == ';') {
      finish();
    } else {
      entry += *p;
    }
  }
  finish();
  return entries;
}

// The full name when a file of that name exists, its file name as the
// directory holds it. The test ignores case, as the volumes do; the result
// keeps the file's own case because what is named after it does not ignore
// case: a program is named after its file, and its own lines read their
// `arguments` under the file's name as written there.
bool ExistsAsFull(const char *name, CFileName &found) {
  CFileName full;
  MakeFullPath(full, name);
  std::string upper = AnsiUpper(full.Text());
  if (!FileExists(upper.c_str())) return false;
  found = full;
  WIN32_FIND_DATAA entry{};
  if (HANDLE search = FindFirstFileA(upper.c_str(), &entry); search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    char *part = GetFileNamePart(found.Buffer());
    const size_t directory = static_cast<size_t>(part - found.Buffer());
    found = (std::string(found.Text(), directory) + entry.cFileName).c_str();
  }
  return true;
}

// The name itself, then each entry of the search path with the name; the
// first that exists, or an empty name.
void SearchAlongPath(const char *name, CFileName &found) {
  if (ExistsAsFull(name, found)) return;
  for (const std::string &entry : SearchPathEntries()) {
    std::string candidate = entry;
    if (!FileNameResolutionIsSlash(candidate.back()) && !FileNameResolutionIsSlash(name[0])) candidate += '\\';
    candidate += name;
    if (candidate.size() < MAX_PATH && ExistsAsFull(candidate.c_str(), found)) return;
  }
  found = "";
}

// A volume without long names takes 8.3 names: the extension cut to three
// characters and a longer file-name part to eight, followed by its extension.
void CutToShortName(CFileName &name) {
  if (char *dot = FindFileExtension(name.Buffer())) {
    if (std::strlen(dot) > 4) dot[4] = '\0';
  }
  char *part = GetFileNamePart(name.Buffer());
  const char *dot = FindFileExtension(part);
  size_t length = std::strlen(part);
  if (length <= (dot ? 12u : 8u)) return;
  std::string extension = dot ? dot : "";
  part[8] = '\0';
  name.Append(extension.c_str());
}

const char *QuietResult(CFileName &out, DWORD flags, const char *name) {
  out = (flags & kResolveQuietKeepsName) ? name : "";
  return out;
}

// The extension of a type for a dialog's pattern: ".*" for no type.
const char *DialogExtension(int type) { return type == kNoFileType ? ".*" : GetFileTypeExtension(type); }

// Opens the file for exclusive read-write access (creating it when `create`)
// and closes it again; a failure raises the run-time error its cause maps to.
void ProbeExclusiveAccess(const CFileName &name, bool create) {
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, create ? CREATE_NEW : OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    int cause = CFileException::OsErrorToException(LONG(GetLastError()));
    RaiseErrorText(FileErrorToRuntimeError(cause, create ? kOpenFlagCreate : 0), name);
  }
  CloseHandle(file);
  if (create) DeleteFileA(name);
}

// An existing file is overwritten only when the user agrees (while talk and
// safety are both on); No ends the statement.
void ConfirmReplacing(const CFileName &name, DWORD flags) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  if (settings.talk && settings.safety && !AskSaveFile(name.Text(), (flags & kResolveSaveSecondText) != 0))
    throw CEndIntExecException(kEndExecSkipStatement);
}

// The checks of a file about to be written: an existing one is confirmed,
// a new one must be creatable.
void CheckFileToWrite(const CFileName &name, DWORD flags) {
  if (FileExists(name))
    ConfirmReplacing(name, flags);
  else
    ProbeExclusiveAccess(name, true);
}

// The kept last resolved name.
CFileName &LastName() {
  static CFileName name;
  return name;
}

}  // namespace

bool IsDeviceOrDriverName(const char *name) {
  if (!name || !*name) return false;
  if (OutputDeviceServices().IsPrintDriverName(name)) return true;
  return DatabaseLayerServices().IsOpenFileName(name);
}

bool IsDeviceOrManagedFileName(const char *name) {
  return IsDeviceOrDriverName(name) || (name && *name && GetFileNameManager()->IsRegistered(name));
}

const char *NormalizeFileName(CFileName &out, int type, const char *name, DWORD flags) {
  CFileName trimmed;
  CopyTrimmedFileName(trimmed, name);
  if (OutputDeviceServices().CheckDeviceName(trimmed)) {
    if (flags & kResolveQuiet) return QuietResult(out, flags, trimmed);
    RaiseErrorText(185, AnsiUpper(trimmed.Text()).c_str());
  }
  out = trimmed;
  if (flags & kResolveTrimOnly) return out;

  bool longNames = IsLongNameVolume(out, nullptr);
  if (!longNames) CutToShortName(out);
  if (!FindFileExtension(out.Text())) out.Append(GetFileTypeExtension(type));
  CFileName given = out;
  MakeFullPath(out, given);

  if (flags & kResolveSearch) {
    CFileName found;
    SearchAlongPath(given, found);
    if (found.IsEmpty()) {
      if (flags & kResolveQuiet) return QuietResult(out, flags, CFileName(out));
      RaiseErrorText(7, GetFileNamePart(out.Text()));
    }
    out = found;
  }

  if (flags & kResolveWrite) CheckFileToWrite(out, flags);

  bool reserved = ((flags & kResolveNoReserved) && IsDeviceOrManagedFileName(out)) ||
                  ((flags & kResolveNoDeviceOrDriver) && IsDeviceOrDriverName(out));
  if (reserved) RaiseErrorText(type == 0 || type == 1 ? 231 : 9, out);

  if ((flags & kResolveWrite) && DatabaseLayerServices().IsSharingCheckOn() && FileExists(out)) ProbeExclusiveAccess(out, false);

  if (!longNames && std::strchr(out, ' ')) RaiseErrorText(185, out);
  return out;
}

void MakeFileDialogPattern(CFileName &pattern, const char *name, int type) {
  CopyTrimmedFileName(pattern, name);
  char *part = GetFileNamePart(pattern.Buffer());
  if (std::strcmp(part, "?") == 0) {
    std::strcpy(part, "*");
    pattern.Append(DialogExtension(type));
  } else if (!FindFileExtension(pattern.Text())) {
    pattern.Append(DialogExtension(type));
  }
}

bool RunFileDialog(CFileName &chosen, const char *pattern, int type, UINT titleId, int style) {
  char title[80];
  LoadResText(titleId, title, sizeof title);
  int group[3];
  int count = GetFileTypeFilterList(type, group);
  if (!FileNameDialogs().ShowFileDialog(chosen, pattern, title, DialogExtension(type), style, group, count))
    return false;
  // The plain save dialog leaves the question about an existing file to its
  // caller (a database's table it asks about itself): a chosen name is asked
  // about as a typed one is.
  if (style == kFileDialogSave && chosen.Text()[0] != ':' && FileExists(chosen)) ConfirmReplacing(chosen, 0);
  return true;
}

const char *ResolveFileNameWithDialog(CFileName &out, int type, const char *name, DWORD flags, UINT promptId) {
  CFileName chosen;
  CopyTrimmedFileName(chosen, name);
  bool wild = std::strpbrk(chosen, "*?") || (!chosen.IsEmpty() && chosen.Text()[chosen.Length() - 1] == '\\');
  if (wild) {
    MakeFileDialogPattern(chosen, name, type);
    if (IsServerAgent()) {
      if (flags & kResolveWrite) return nullptr;
      out = chosen;
      return out;
    }
    CFileName answer;
    if (flags & kResolveWrite) {
      int style = (flags & kResolveSaveConfirm) ? kFileDialogSaveConfirm : kFileDialogSave;
      if (!RunFileDialog(answer, chosen, type, promptId, style)) return nullptr;
      CopyTrimmedFileName(out, answer);
      out = AnsiUpper(out.Text()).c_str();
      return out;
    }
    if (!RunFileDialog(answer, chosen, type, promptId, kFileDialogOpen)) return nullptr;
    chosen = answer;
  }
  return NormalizeFileName(out, type, chosen, flags);
}

bool ResolveFileNameArgument(const char *name, int type, const char **text, DWORD flags, UINT promptId,
                             bool intern) {
  CFileName asked;
  if (!name) {
    if (!FileNameDialogs().PromptForFileName(asked, promptId, type, flags)) return false;
    name = asked;
    flags &= ~kResolveWrite;
  }
  CFileName resolved;
  if (!ResolveFileNameWithDialog(resolved, type, name, flags, promptId) || resolved.IsEmpty()) return false;
  LastName() = resolved;
  if (intern) {
    char **holder = const_cast<char **>(text);
    *holder = HeapAllocateText(GetStringHeap(3), LastName(), uint32_t(LastName().Length() + 1), holder);
  } else {
    *text = LastName();
  }
  return true;
}
