// The file dialogs. Without a display nothing can be asked, and the answer is
// Cancel.
#include "shell/file_dialog.h"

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

}  // namespace

bool ShowFileDialog(CFileName &, const char *, const char *, const char *, int, const int *, int) { return false; }

void InstallFileNameDialogs() {
  static CFileNameDialogs dialogs;
  SetFileNameDialogs(&dialogs);
}
