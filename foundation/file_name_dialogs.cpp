// The slot of the file-name dialogs and the failure without them.
#include "foundation/file_name_dialogs.h"

#include <utility>

#include "foundation/missing_service.h"

namespace {

// Keeps one pointer to the installed dialogs and hands out a fallback object while it is null, so
// callers always get a usable reference and missing dialogs show up only when one is run.
class CMissingFileNameDialogs : public IFileNameDialogs {
 public:
  bool ShowFileDialog(CFileName &, const char *, const char *, const char *, int, const int *, int) override {
    FailMissingService(kErrorServiceMissing);
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override { FailMissingService(kErrorServiceMissing); }
};

CMissingFileNameDialogs fileNameDialogsMissing;
IFileNameDialogs *fileNameDialogsInstalled = nullptr;

}  // namespace

IFileNameDialogs &FileNameDialogs() { return fileNameDialogsInstalled ? *fileNameDialogsInstalled : fileNameDialogsMissing; }

// Hands back the former pointer so that a caller can reinstall it; null brings the fallback back.
IFileNameDialogs *SetFileNameDialogs(IFileNameDialogs *dialogs) { return std::exchange(fileNameDialogsInstalled, dialogs); }
