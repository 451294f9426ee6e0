// The look-in list of the file dialog (control 2025 of its templates): the
// file system as its first entry, then the session's database aliases. The
// combo that serves it lives on the dialog framework's floor, which installs
// a maker for it at start-up; while none is installed the file dialog offers
// no databases, as when the session has no alias.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/win32/user/user_types.h"

class ISupports;

class IFileDialogLookIn {
 public:
  virtual ~IFileDialogLookIn() = default;
  // Takes the combo over in its database-only form (no directories) and
  // fills it, selected on the session's current database when that is an
  // alias, else on the file-system entry.
  virtual void Attach(HWND combo) = 0;
  // Applies the selection: an alias is opened and made the session's
  // current database.
  virtual void ApplySelection() = 0;
  // The Database object of the selected alias; null for the file system.
  virtual ISupports *SelectedDatabase() = 0;
  // The selected entry's text (the alias's name).
  virtual std::string SelectedText() = 0;
  // Keeps the selection as the one to return to.
  virtual void RememberSelection() = 0;
  // After Cancel: the session's database or directory as it was when the
  // dialog opened.
  virtual void RestoreOnCancel() = 0;
};

using FileDialogLookInMaker = std::function<std::unique_ptr<IFileDialogLookIn>()>;
// Installs the maker (an empty one: none); answers the one installed before.
FileDialogLookInMaker SetFileDialogLookInMaker(FileDialogLookInMaker maker);
// A new look-in list for one dialog; null while no maker is installed.
std::unique_ptr<IFileDialogLookIn> MakeFileDialogLookIn();
