// WinHelp on Linux. A help file "NAME.HLP" stands for the HTML help directory
// "NAME" beside it, which holds the pages and an index ("index.txt", one
// entry a line: a key, a tab, a page's file name; "#n" keys are context
// numbers). A request resolves to one page of that directory and goes to the
// help viewer: with a display the desktop's browser (xdg-open, started from
// an argument vector), without one a recorder that keeps the requests for
// tests and logs.
#pragma once

#include "platform/win32/user/user_types.h"

#include <string>
#include <vector>

#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_CONTENTS 0x0003u
#define HELP_HELPONHELP 0x0004u
#define HELP_FINDER 0x000Bu
#define HELP_PARTIALKEY 0x0105u

// The pages the index does not name.
constexpr const char *kHelpContentsPage = "index.html";
constexpr const char *kHelpOnHelpPage = "helponhelp.html";
constexpr const char *kHelpIndexFile = "index.txt";

// What a request resolved to.
struct HelpRequest {
  std::string helpFile;  // as the caller named it
  UINT command = 0;
  std::string key;       // the partial key, or the context number as text
  std::string page;      // the page's Linux path
};

class IHelpViewer {
 public:
  virtual ~IHelpViewer() = default;
  virtual bool ShowPage(const HelpRequest &request) = 0;
};

// Keeps every request it is shown.
class CRecordingHelpViewer : public IHelpViewer {
 public:
  bool ShowPage(const HelpRequest &request) override {
    requests.push_back(request);
    return true;
  }
  std::vector<HelpRequest> requests;
};

// Installs the viewer (null: the default one); returns the previous one. The
// default is the desktop's browser when DISPLAY or WAYLAND_DISPLAY is set,
// else a recorder.
IHelpViewer *SetHelpViewer(IHelpViewer *viewer);
// The viewer in use.
IHelpViewer &HelpViewer();

// ---- WinHelpA ----
// HELP_CONTEXT finds the "#n" entry of the context number `data`;
// HELP_PARTIALKEY the index entry whose key equals the text at `data`
// without regard to case, else the first that begins with it, else the
// contents page (as the search window would open); HELP_CONTENTS and
// HELP_FINDER show the contents page, HELP_HELPONHELP the page on using
// help, HELP_QUIT does nothing. FALSE when the help directory or the page
// does not exist, when an index entry names a page outside the directory,
// or for another command.
BOOL WinHelpA(HWND hWndMain, LPCSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

// Whether the help file's directory exists with its index.
bool HelpFileExists(LPCSTR lpszHelp);
