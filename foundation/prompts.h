// The yes/no prompts and message boxes that run-time code shares, and the
// lock-retry dialog that a table operation shows while it waits for a lock.
// All of them go through the program's message box or the error presenter,
// so a server agent or a run without a display never blocks on them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/user/message_box.h"

// Once the run time is ready: an exclamation box captioned with message text
// 55; before, a stop box captioned with message text 70.
void ShowMessageBox(const std::string &text);
// An exclamation box captioned with message text 55.
void ShowErrorBox(const std::string &text, HWND owner);
// The text, a blank and the second text (null for none; together at most 515
// characters) with Yes and No and a question icon; No is the default unless
// defaultYes. 2 for Yes, 3 for No, -1 otherwise.
int AskYesNoCancel(const std::string &caption, const std::string &text, const char *second, bool defaultYes,
                   HWND owner);
// A question of the table layer: resource text 32165, a blank and the
// text, with Yes and No; true for Yes. No is the default.
bool AskYesNoQuestion(const std::string &text);
// Whether to overwrite the existing file at `path` (the other wording with
// variant true); true for Yes. No is the default.
bool AskSaveFile(const std::string &path, bool variant);
// Whether to save the changes to the file at `path`, with the caption's
// suffix: 2 Yes, 3 No, -1 Cancel.
int AskSaveChanges(const std::string &path, const std::string &captionSuffix);
// The title of a file as the save prompts name it: its file-name part
// (without the extension when that is registered with the shell), enclosed
// in double quotes when it holds a double quote, blank, comma,
// slash, plus, equals sign, semicolon or square bracket, unless it is quoted
// already or starts with a colon.
std::string QuotedFileTitle(const std::string &path);

// What a lock-retry dialog retries when the table driver is not the one to
// ask: 0 when the lock is now held.
class IRetryObject {
 public:
  virtual int Retry(uint16_t argument) = 0;

 protected:
  ~IRetryObject() = default;
};

// The lock-retry dialog (template 1020). The window layer shows Prompt() in
// control 599 and, once the dialog is shown, posts message 3036 to it; on
// each 3036 it calls RetryOnce: success ends the dialog with IDOK, failure
// dispatches up to 50 waiting messages of the program's queue (dropping
// waiting 3036 messages) and posts 3036 again. Cancel ends it.
class CRetryLoc {
 public:
  static constexpr int kTemplate = 1020;
  static constexpr int kPromptControl = 599;
  static constexpr unsigned kRetryMessage = 3036;

  CRetryLoc(uint16_t workArea, int32_t number1, int32_t number2, int32_t number3, std::string text,
            IRetryObject *retryObject, uint16_t retryArgument);
  // The prompt of control 599.
  std::string Prompt() const;
  // One retry: the retry object when there is one, else the work area's
  // table driver; true when the lock is held.
  bool RetryOnce();

  uint16_t m_workArea;
  int32_t m_number1;
  int32_t m_number2;
  int32_t m_number3;
  std::string m_text;
  IRetryObject *m_retryObject;
  uint16_t m_retryArgument;
};

// Runs the lock-retry dialog; IDOK when the lock was had, IDCANCEL when the
// user gave up. A server agent does not wait: the prompt goes to the log and
// the answer is IDCANCEL.
int RunRetryDialog(uint16_t workArea, int32_t number1, int32_t number2, int32_t number3, const std::string &text,
                   uint16_t retryArgument, IRetryObject *retryObject);
