// Where the run time's message boxes, error dialog and lock-retry dialog
// appear. A server agent never blocks on them: a box or an error dialog
// becomes an HTML message page for the request being served, and the run is
// cancelled. Elsewhere they go to the error presenter: the window layer
// installs one that runs the dialogs; without a display the console
// presenter writes them to standard error and answers with Cancel (or the
// box's default button when it has no Cancel).
#pragma once

#include <functional>
#include <string>

#include "platform/win32/types.h"
#include "platform/win32/user/message_box.h"

class CExitPanel;
class CRetryLoc;

class IErrorPresenter {
 public:
  virtual ~IErrorPresenter() = default;
  // Runs a modal message box with the Windows style bits; returns the
  // pressed button's id (IDOK, IDCANCEL, IDYES, IDNO, ...).
  virtual int MessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                         const std::string &helpFile, DWORD helpContext) = 0;
  // Runs the error dialog (template 1021); returns the button that ended it:
  // IDCANCEL, IDIGNORE (5) or kExitPanelFix (105).
  virtual int RunExitPanel(CExitPanel &panel) = 0;
  // Runs the lock-retry dialog (template 1020) until the lock is held (IDOK)
  // or the user cancels (IDCANCEL).
  virtual int RunRetryDialog(CRetryLoc &dialog) = 0;
};

// The presenter in force: the one installed, else the console presenter.
IErrorPresenter &ErrorPresenter();
// Installs a presenter until it is replaced; null restores the console one.
// The caller keeps it alive while it is installed. Returns the presenter
// installed before (null for the console one).
IErrorPresenter *SetErrorPresenter(IErrorPresenter *presenter);

// The program's message box. In a server agent it writes caption and text as
// an HTML message page and answers IDCANCEL; otherwise the presenter runs it.
int OrvikMessageBox(HWND owner, const std::string &text, const std::string &caption, UINT style,
                    const std::string &helpFile, DWORD helpContext);

// Writes a complete page with the caption as title and heading, a rule and
// the message (both HTML-escaped, line breaks kept) through the page writer
// of the request being served; with none, the page goes to standard error as
// a log entry.
void WriteHtmlMessagePage(const std::string &message, const std::string &caption);
// The page writer: set by the request handler while it serves a request,
// cleared (null) afterwards.
using HtmlPageWriter = std::function<void(const std::string &page)>;
void SetHtmlPageWriter(HtmlPageWriter writer);
// A request handler that lays the message page out itself takes the caption
// and message instead; while one is set it is used before the page writer.
using HtmlMessagePageWriter = std::function<void(const std::string &message, const std::string &caption)>;
void SetHtmlMessagePageWriter(HtmlMessagePageWriter writer);
// Writes a line to standard error, the log of a run without a display.
void WriteToErrorLog(const std::string &text);
