// The one file prompt: the filter and the starting point from the caller's
// types and name, the program's file dialog run over them, and what the
// choice leaves behind (the result, the folder for the next dialog, the
// preferred type of the chosen file's category).
#include "shell/file_dialog.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "data/access/engine_lists.h"
#include "foundation/file_types.h"
#include "foundation/locale.h"
#include "foundation/runtime_error.h"
#include "foundation/window_helpers.h"
#include "data/engine/database_layer.h"
#include "foundation/resource_library.h"
#include "platform/win32/comdlg/file_dialog.h"
#include "platform/win32/kernel/resource.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "script/vm/file_name_prompt.h"
#include "shell/file_dialog_filter.h"
#include "shell/orvik_file_dialog.h"

namespace {

constexpr int kDatabaseBits = kFileDialogDatabases | kFileDialogDatabasesFirst;
constexpr int kDatabasesTemplate = 2050;
constexpr int kActionsTemplate = 2051;
constexpr int kInvalidFileNameError = 185;
constexpr int kFileDialogError = 107;
constexpr size_t kDirectoryLimit = 259;

class CFileNameDialogs : public IFileNameDialogs {
 public:
  bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *defaultPattern,
                      int style, const int *types, int typeCount) override {
    return ::ShowFileDialog(name, initialName, title, defaultPattern, style, types, typeCount);
  }
  const char *PromptForFileName(CFileName &buffer, UINT captionId, int type, DWORD flags) override {
    return ::PromptForFileName(buffer, captionId, type, flags);
  }
};

std::string &LastDirectory() {
  static std::string directory;
  return directory;
}

std::string WithoutBlanks(const char *text) {
  std::string trimmed = text ? text : "";
  const size_t first = trimmed.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return trimmed.substr(first, trimmed.find_last_not_of(' ') - first + 1);
}

// The folder part of a path up to its last '\' (a drive root keeps it).
std::string FolderOfPath(const std::string &path, size_t slash) {
  return slash <= 2 ? path.substr(0, slash + 1) : path.substr(0, slash);
}

std::string ToWindowsSet(std::string text) {
  if (!text.empty()) LocaleNativeToAnsi(text.data());
  return text;
}

std::string ToLocaleSet(std::string text) {
  if (!text.empty()) LocaleAnsiToNative(text.data());
  return text;
}

void CopyName(char (&destination)[260], const std::string &text) {
  const size_t length = std::min(text.size(), sizeof destination - 1);
  std::memcpy(destination, text.data(), length);
  destination[length] = '\0';
}

// Whether a prompt for these types asks for a table, which the session's
// databases can offer as well as files.
bool OffersTables(const int *types, int typeCount) {
  for (int i = 0; types && i < typeCount; ++i)
    if (types[i] == 0 || types[i] == 1) return true;
  return false;
}

}  // namespace

const std::string &LastFileDialogDirectory() { return LastDirectory(); }

void SetLastFileDialogDirectory(const std::string &directory) {
  LastDirectory() = directory.substr(0, kDirectoryLimit);
}

bool ShowFileDialog(OpenTableRequest &result, const char *initialName, const char *title, const char *extension,
                    int flags, const int *types, int typeCount, int, int *actionOut, CWnd *parent, int helpContext) {
  const bool open = !(flags & kFileDialogSaveFlag);
  if (IsNonInteractiveMode() || !IsDisplayAttached()) {
    LogNonInteractive(std::string("file dialog \"") + (title ? title : "") + "\" answered Cancel: no display shows it");
    return false;
  }
  std::unique_ptr<IFileDialogLookIn> lookIn;
  if (flags & kDatabaseBits) lookIn = MakeFileDialogLookIn();
  if (!lookIn || CountDatabases(nullptr) == 0) {
    flags &= ~kDatabaseBits;
    lookIn.reset();
  }
  std::string name = WithoutBlanks(!open && result.tableName[0] ? result.tableName : initialName);

  std::string filter;
  const int filterIndex = BuildFileDialogFilter(types, typeCount, filter, name.c_str());
  filter = ToWindowsSet(filter);

  std::string directory;
  const size_t slash = name.find_last_of('\\');
  if (slash != std::string::npos) {
    directory = FolderOfPath(name, slash);
    name.erase(0, slash + 1);
  } else {
    directory = LastDirectory().empty() ? SessionDirectory() : LastDirectory();
  }
  if (name == ".") name = "*.*";

  const std::string defaultExtension = DefaultExtensionOf(open ? ExtensionOfName(name) : WithoutBlanks(extension));
  if (!defaultExtension.empty() && !name.empty() && ExtensionOfName(name).empty()) name += "." + defaultExtension;
  directory = ToWindowsSet(directory);
  name = ToWindowsSet(name);

  if (!(flags & kDatabaseBits)) result.databaseName[0] = '\0';
  if (!parent) parent = GetFocusedFormControl();

  FileDialogRequest request;
  request.open = open;
  request.otherQuestion = (flags & kFileDialogOtherQuestion) != 0;
  request.askBeforeReplacing = !(flags & kFileDialogCallerAsks);
  request.actionOut = actionOut;
  request.helpContext = helpContext;
  request.name = name == "*" ? "" : name;
  const DWORD dialogFlags = OFN_SHAREAWARE | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_SHOWHELP | OFN_EXPLORER;
  COrvikFileDialog dialog(request, result, defaultExtension.empty() ? nullptr : defaultExtension.c_str(), dialogFlags,
                          filter.c_str(), parent, std::move(lookIn));
  const int templateId = actionOut ? kActionsTemplate : (flags & kDatabaseBits) ? kDatabasesTemplate : 0;
  if (templateId) {
    dialog.m_ofn.Flags |= OFN_ENABLETEMPLATE;
    dialog.m_ofn.hInstance = ResourceModule();
    dialog.m_ofn.lpTemplateName = MAKEINTRESOURCEA(templateId);
  }
  dialog.m_ofn.lpstrTitle = title && *title ? title : nullptr;
  dialog.m_ofn.lpstrInitialDir = directory.c_str();
  dialog.m_ofn.nFilterIndex = static_cast<DWORD>(filterIndex);

  if (dialog.DoModal() != IDOK) {
    if (const DWORD error = CommDlgExtendedError())
      RaiseError(error == FNERR_INVALIDFILENAME ? kInvalidFileNameError : kFileDialogError);
    return false;
  }
  if (result.databaseName[0]) return result.tableName[0] != '\0';
  const std::string path = ToLocaleSet(dialog.m_ofn.lpstrFile);
  const int type = GetFileTypeFromExtension(("." + ExtensionOfName(path)).c_str());
  if (type != kNoFileType) SetPreferredFileType(type);
  CopyName(result.tableName, path);
  const size_t last = path.find_last_of('\\');
  if (last != std::string::npos) SetLastFileDialogDirectory(FolderOfPath(path, last));
  return !path.empty();
}

bool ShowFileDialogWithFilter(OpenTableRequest &result, const char *initialName, const char *title, bool filesOnly,
                              bool databasesFirst, CWnd *parent, int helpContext) {
  int flags = filesOnly ? 0 : kFileDialogDatabases;
  if (databasesFirst) flags |= kFileDialogDatabasesFirst;
  return ShowFileDialog(result, initialName, title, "", flags, nullptr, kAllFileTypes, 0, nullptr, parent,
                        helpContext);
}

bool ShowFileDialogForExtension(OpenTableRequest &result, const char *title, const char *extension, bool filesOnly,
                                bool databasesFirst, CWnd *parent, int helpContext) {
  const std::string given = extension ? extension : "";
  std::string mask = given;
  if (given.empty() || given == "*")
    mask = "*.*";
  else if (given[0] == '.')
    mask = "*" + given;
  int flags = kFileDialogSaveFlag | (filesOnly ? 0 : kFileDialogDatabases);
  if (databasesFirst) flags |= kFileDialogDatabasesFirst;
  return ShowFileDialog(result, mask.c_str(), title, given.c_str(), flags, nullptr, kAllFileTypes, 0, nullptr, parent,
                        helpContext);
}

bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *defaultPattern,
                    int style, const int *types, int typeCount) {
  std::string initial = WithoutBlanks(initialName);
  if (initial.empty() && defaultPattern && *defaultPattern == '*') initial = defaultPattern;
  OpenTableRequest result;
  InitOpenTableSpec(result);
  int flags = kFileDialogSaveFlag | kFileDialogCallerAsks;
  if (style == kFileDialogOpen) flags = OffersTables(types, typeCount) ? kFileDialogDatabases : 0;
  if (style == kFileDialogSaveConfirm) flags = kFileDialogSaveFlag | kFileDialogOtherQuestion;
  if (!ShowFileDialog(result, initial.c_str(), title, defaultPattern, flags, types, typeCount, 0, nullptr, nullptr, -1))
    return false;
  // A table of a database goes back as ":database:table", which the
  // table layer's open splits again.
  if (result.databaseName[0])
    name = (std::string(":") + result.databaseName + ":" + result.tableName).c_str();
  else
    name = result.tableName;
  return true;
}

void InstallFileNameDialogs() {
  static CFileNameDialogs dialogs;
  SetFileNameDialogs(&dialogs);
}
