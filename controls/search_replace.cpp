/*
 * Keeps the find and replace dialogs in use behind one file-level pointer. While it is null,
 * SearchDialogs answers with an object whose operations report the missing service, so callers
 * need no null check.
 */
#include "controls/search_replace.h"

#include "foundation/missing_service.h"

namespace {

class MissingSearchDialogs final : public ISearchDialogs {
 public:
  void RunFind(ISearchReplace &, HWND) override { FailMissingService(kErrorServiceMissing); }
  void RunReplace(ISearchReplace &, HWND) override { FailMissingService(kErrorServiceMissing); }
};

MissingSearchDialogs missingSearchDialogs;
ISearchDialogs *installedSearchDialogs = nullptr;

}  // namespace

ISearchDialogs &SearchDialogs() { return installedSearchDialogs ? *installedSearchDialogs : missingSearchDialogs; }

bool SearchDialogsInstalled() { return installedSearchDialogs != nullptr; }

// Takes no ownership; the returned pointer lets a caller restore the earlier dialogs.
ISearchDialogs *SetSearchDialogs(ISearchDialogs *dialogs) {
  ISearchDialogs *previous = installedSearchDialogs;
  installedSearchDialogs = dialogs;
  return previous;
}
