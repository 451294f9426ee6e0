// The contract between the find and replace dialogs and every editor they
// search in (the memo editor and the code editor): the dialogs fill the
// editor's search record and call these operations; and the dialogs
// themselves, which a higher floor installs.
#pragma once

#include <cstdint>

#include "platform/win32/user/user_types.h"

struct MemoSearchRecord;

class ISearchReplace {
 public:
  virtual ~ISearchReplace() = default;
  // Searches from the caret and selects the match; asks about wrapping
  // round when there is none.
  virtual int FindNext() = 0;
  // The current match or the next one; with all, every match. Answers the
  // replace count.
  virtual int Replace(bool all) = 0;
  virtual MemoSearchRecord *GetSearchRecord() = 0;
  virtual bool IsAtStart() const = 0;
  virtual bool IsAtEnd() const = 0;
  // The text is held in the Windows character set (else the dialogs
  // convert the find text between it and the internal set).
  virtual bool IsAnsiText() const = 0;
  virtual void ClearSelection() = 0;
  // The document's name for the dialog's caption.
  virtual const char *GetFileName() const = 0;
};

// The modal find and replace dialogs, run on an editor.
class ISearchDialogs {
 public:
  virtual ~ISearchDialogs() = default;
  virtual void RunFind(ISearchReplace &editor, HWND parent) = 0;
  virtual void RunReplace(ISearchReplace &editor, HWND parent) = 0;
};

// The dialogs installed, else ones that fail with the run-time error of a
// missing service: the dialogs are not available here.
ISearchDialogs &SearchDialogs();
// Whether dialogs are installed: the commands that open them are greyed
// while none are.
bool SearchDialogsInstalled();
// Installs dialogs until they are replaced (null: none); the caller keeps
// them alive. Returns the ones installed before.
ISearchDialogs *SetSearchDialogs(ISearchDialogs *dialogs);
