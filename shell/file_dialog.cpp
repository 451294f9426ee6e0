// The file dialogs over the window layer's open and save dialogs, with the
// filter texts of the file types. Without a display nobody could answer
// them: the answer is then Cancel at once, said in the log.
#include "shell/file_dialog.h"

#include <string>

#include "foundation/file_types.h"
#include "foundation/res_string.h"
#include "platform/win32/comdlg/file_dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/modal_state.h"
#include "script/vm/file_name_prompt.h"

namespace {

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

// The filter block: each type's text ("description|patterns") as a pair,
// then all files.
std::string FilterOf(const int *types, int typeCount) {
  constexpr int kMaxFilterText = 128;
  std::string filter;
  for (int i = 0; types && i < typeCount; ++i) {
    const std::string text = LoadResourceText(static_cast<UINT>(GetFileTypeFilterTextId(types[i])), kMaxFilterText);
    const size_t bar = text.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 >= text.size()) continue;
    filter += text.substr(0, bar) + '\0' + text.substr(bar + 1) + '\0';
  }
  filter += std::string("All files (*.*)") + '\0' + "*.*" + '\0';
  return filter;
}

std::string WithoutBlanks(const char *text) {
  std::string trimmed = text ? text : "";
  const size_t first = trimmed.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return trimmed.substr(first, trimmed.find_last_not_of(' ') - first + 1);
}

// ".dbf" or "*.dbf" gives "dbf"; a pattern with wildcards left gives none.
std::string DefaultExtensionOf(const char *pattern) {
  std::string extension = pattern ? pattern : "";
  if (!extension.empty() && extension[0] == '*') extension.erase(0, 1);
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  if (extension.find_first_of("*?. ") != std::string::npos) return {};
  return extension;
}

}  // namespace

bool ShowFileDialog(CFileName &name, const char *initialName, const char *title, const char *defaultPattern,
                    int style, const int *types, int typeCount) {
  const std::string caption = title && *title ? title : (style == kFileDialogOpen ? "Open" : "Save As");
  if (IsNonInteractiveMode() || !IsDisplayAttached()) {
    LogNonInteractive("file dialog \"" + caption + "\" answered Cancel: no display shows it");
    return false;
  }
  const std::string filter = FilterOf(types, typeCount);
  const std::string extension = DefaultExtensionOf(defaultPattern);
  std::string initial = WithoutBlanks(initialName);
  if (initial.empty() && defaultPattern && *defaultPattern == '*') initial = defaultPattern;
  char file[CFileName::kMaxLength + 1] = {0};
  initial.copy(file, sizeof file - 1);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrTitle = caption.c_str();
  ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST |
              (style == kFileDialogOpen ? OFN_FILEMUSTEXIST : 0) |
              (style == kFileDialogSaveConfirm ? OFN_OVERWRITEPROMPT : 0);
  const BOOL chosen = style == kFileDialogOpen ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
  if (!chosen) return false;
  name = file;
  return true;
}

void InstallFileNameDialogs() {
  static CFileNameDialogs dialogs;
  SetFileNameDialogs(&dialogs);
}
