// What the application's start-up asks of the workspace's tools that come
// with the designer: the splash screen, the document templates with their
// tool bars, the file navigator, the Script Pad and its command window.
// The designer installs its tools when they exist; until then each answers
// that it is not available (false, or no window), and start-up goes on
// without it.
#pragma once

#include <string>

#include "platform/win32/user/user_types.h"

class IWorkspaceTools {
 public:
  virtual ~IWorkspaceTools() = default;
  // Shows the splash screen; removed again when the main loop starts.
  virtual bool ShowSplashScreen() = 0;
  virtual void RemoveSplashScreen() = 0;
  // The document templates; and their tool bars on the main frame.
  virtual bool CreateDocumentTemplates() = 0;
  virtual bool CreateToolBars(HWND frame) = 0;
  // Opens the file navigator (command 2101) or the Script Pad (2102).
  virtual bool OpenNavigator() = 0;
  virtual bool OpenScriptPad() = 0;
  // Whether the Script Pad's frame and the navigator's window exist, kept
  // in the desktop settings for the next start.
  virtual bool ScriptPadOpen() = 0;
  virtual bool NavigatorOpen() = 0;
  // The navigator's current selection: a file name, ":alias:table", a name
  // beginning with "." for an untitled file; empty without a navigator.
  virtual std::string NavigatorSelection() = 0;
  // The Script Pad's command window while one is open, else null; a text
  // put into its input runs there.
  virtual HWND CommandWindow() = 0;
  virtual void RunInCommandWindow(const char *text) = 0;
  // The start-up command: typed where the cursor is and run once the
  // message queue gets to it.
  virtual void PasteInCommandWindow(const char *text) = 0;
};

// The tools before the designer installs its own: each answers that it is
// not available. Without a command window nobody asks for a text to run:
// start-up posts its text instead.
class AbsentWorkspaceTools : public IWorkspaceTools {
 public:
  bool ShowSplashScreen() override { return false; }
  void RemoveSplashScreen() override {}
  bool CreateDocumentTemplates() override { return false; }
  bool CreateToolBars(HWND) override { return false; }
  bool OpenNavigator() override { return false; }
  bool OpenScriptPad() override { return false; }
  bool ScriptPadOpen() override { return false; }
  bool NavigatorOpen() override { return false; }
  std::string NavigatorSelection() override { return {}; }
  HWND CommandWindow() override { return nullptr; }
  void RunInCommandWindow(const char *) override {}
  void PasteInCommandWindow(const char *) override {}
};

// The installed tools, else the shell's: the splash screen, the document
// templates and their bars, and the others absent.
IWorkspaceTools &WorkspaceTools();
void SetWorkspaceTools(IWorkspaceTools *tools);
