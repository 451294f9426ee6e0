// CCommandWnd: the Script Pad's input pane, a code-editor view in which
// every line is a command. Enter runs the line or the marked block and
// copies what ran to the end, so the pad is its own history; an earlier
// line may be edited and run without changing the history, and gets its old
// text back when the cursor leaves it. Commands issued elsewhere in the
// workspace are typed into it and run from here.
#pragma once

#include <cstdint>
#include <string>

#include "ide/editor/scriv_editor.h"

class CDisplayWindow;
class CDocument;

// The input pane's private messages: the frame's activation, and the
// start-up command's Enter.
constexpr UINT kCommandWindowActivate = 4031;
constexpr UINT kCommandWindowRunLine = 5074;

class CCommandWnd : public editor::CScrivEditor {
 public:
  // Lines beyond these leave the pad from its top.
  static constexpr int32_t kHistoryLimit = 512;

  CCommandWnd(DWORD style, CWnd *parent, CDocument *document, const char *title, uint32_t flags);
  ~CCommandWnd() override;

  // The title text, the colouring and the font, after the pad made it.
  void InitCommandWindow();
  // Enter: runs the cursor's line or the marked block.
  void ExecuteCurrent();
  // A command from elsewhere, typed at the end and run.
  void ExecuteText(const char *text);
  // The start-up command: typed at the cursor, run once the queue gets to it.
  void PasteAndExecute(const char *text);
  // Runs a text as one command line; a command that closes the pad is fine.
  void RunCommandText(std::string text);

  // While a program started from the pad runs, the pad shows only its
  // results; each does nothing when it does not apply.
  static void CollapseForRun(const char *title);
  static void RestoreAfterRun(bool focus);
  // A run that ended back at the prompt or with an exception: the pad
  // grows back and the command window takes the keyboard.
  static void RestoreAfterFailedRun();

  // The history line under the cursor: its text as it was on arrival, that
  // text put back when it was edited, and the oldest lines dropped.
  void TakeLineSnapshot();
  bool RestoreEditedLine();
  bool TrimHistory();

  bool IsExecuting() const { return executing_; }
  // A suspended program that resumes runs from the pad again.
  void SetExecuting(bool executing) { executing_ = executing; }
  bool IsCollapsedForRun() const { return collapsedForRun_; }
  int32_t Session() const { return session_; }

  // The pad closes instead: its history is no file to release.
  void CloseView() override;

  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;

 private:
  void OnEnter();
  // Whether the pad itself answers the command (Copy only with a results
  // selection to copy).
  static bool HandlesOwnCommand(UINT nID, CDisplayWindow *results);
  void OnMovementKey(UINT message, WPARAM key, LPARAM lParam, LRESULT *pResult);
  bool LastLineEmpty();
  // The pad's own edits: a line's text replaced, the first line removed,
  // the cursor to the end of the text or of its line.
  void ReplaceLineText(int32_t line, const std::string &text);
  void DeleteFirstLine();
  void GoToEndOfText();
  void GoToEndOfLine();
  // Opens an empty line at the end, or goes to the empty last line.
  void GoToFreshLine(bool alwaysNewLine);

  bool executing_ = false;
  bool collapsedForRun_ = false;
  int32_t session_ = 0;
};

// The one command window while the Script Pad is open, else null.
CCommandWnd *CommandWindow();

// The text made a single command line: TAB and LF become blanks, a CR that
// ends the text with its LF a blank, any other CR a ';'.
std::string SingleCommandLine(std::string text);
