// The general engine callback: the engine's questions, progress reports,
// logins and trace lines during an engine call. No dialog may open in a
// server agent or while prompts are suppressed; the questions are then
// refused, and a served request's logon comes from the request itself.
// The callback never raises: every path ends in an answer.
#include "data/engine/engine_object.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "data/engine/dbf_security_system.h"
#include "data/engine/login_sources.h"
#include "data/engine/progress_words.h"
#include "data/engine/request_grants.h"
#include "foundation/compiler_messages.h"
#include "foundation/html_writer.h"
#include "foundation/locale.h"
#include "foundation/message_format.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "foundation/talk.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/break_check.h"

namespace {

constexpr uint32_t kUseDefault = 0;
constexpr uint32_t kContinue = 1;
constexpr uint32_t kStop = 2;
constexpr uint32_t kFilled = 3;
constexpr uint32_t kYes = 4;
constexpr int kOutputToDevices = 3;
// The message whose text the progress bar of an engine report follows.
constexpr int kProgressBarText = 14;
// The message whose format shows the count of records an answer's save
// has written.
constexpr int kSavedCountText = 10;

uint32_t AnswerRestructureNotice(uintptr_t clientData, const uint8_t *record) {
  if (clientData == 0) return kUseDefault;
  uint16_t code = 0;
  uint32_t kind = 0;
  std::memcpy(&code, record, 2);
  std::memcpy(&kind, record + 6, 4);
  return (kind == 4 && code == 10027) || (kind == 1 && code == 10002) ? kContinue : kUseDefault;
}

// The first number of a report's message (0 when it holds no digit): the
// count of records a save has written, a 32-bit word as the message texts
// format it; a count too large for the word stays at its largest value.
int32_t FirstNumberIn(const char *message) {
  while (*message && !std::isdigit(static_cast<unsigned char>(*message))) ++message;
  int32_t number = 0;
  for (; std::isdigit(static_cast<unsigned char>(*message)); ++message) {
    const int digit = *message - '0';
    if (number > (INT32_MAX - digit) / 10) return INT32_MAX;
    number = number * 10 + digit;
  }
  return number;
}

uint32_t ShowProgressReport(uint8_t *record) {
  if (GetRuntimeSettings().talk) {
    // Showing the report redraws the status line, which must not ask a
    // table for its position while the engine is inside this call.
    const CStatusTextSuppression heldBack;
    int16_t percent = 0;
    std::memcpy(&percent, record, 2);
    if (percent < 0) {
      char *message = reinterpret_cast<char *>(record + 2);
      message[kProgressSize - 3] = '\0';
      LocaleAnsiToNative(message);
      if (SavingAnswer())
        ShowTalkMessage(FormatMessageText(CompilerMessage(kSavedCountText), FirstNumberIn(message)), false);
      else
        ShowTalkMessage(message, false);
    } else {
      RuntimeHost().ShowProgress(CompilerMessage(kProgressBarText), 100, percent, false);
    }
  }
  // An Esc the user typed stops the long operation when the escape setting
  // lets Esc interrupt, whether or not its progress is shown.
  return IsBreakPending() ? kStop : kContinue;
}

DbfLogonDialog runDbfLogonDialog = nullptr;
EnginePromptDialog showEnginePromptDialog = nullptr;

// Nobody answers in a server agent, while prompts are suppressed, or while
// a message another thread sent waits for this thread's answer.
uint32_t AnswerInputRequest(uint8_t *record) {
  if (GetHtmlWriter().IsServingRequest() || IsServerAgent() || EnginePromptsSuppressed() || InSendMessage() ||
      !showEnginePromptDialog)
    return kStop;
  return showEnginePromptDialog(*reinterpret_cast<EngineInputRequest *>(record)) ? kFilled : kStop;
}

// A logon text into its field of the engine's record, in the engine's
// character set; false when it does not fit (a cut password or name would
// log on as someone else or fail for a reason nobody sees).
bool PutLogonText(char (&field)[32], const std::string &text) {
  if (text.size() >= sizeof field) return false;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, text.data(), text.size());
  LocaleAnsiToOem(field);
  return true;
}

// The logon the served request carried for the current query; whether it
// carried one stays in the login-answered word, which decides whether a
// refused open ends in the login page. Without one nothing is filled.
bool TakeRequestLogon(EngineLogon &logon) {
  std::string group, user, password;
  bool filled = false;
  try {
    filled = TakeRequestLogin(group, user, password) && PutLogonText(logon.user, user) &&
             PutLogonText(logon.group, group) && PutLogonText(logon.password, password);
  } catch (...) {
    // The engine's caller cannot take an exception: a request that cannot
    // say refuses the logon.
  }
  explicit_bzero(password.data(), password.size());
  if (!filled) {
    explicit_bzero(&logon, sizeof logon);
    return false;
  }
  // The engine keeps the logon for its session, which serves every browser
  // session: the request layer takes it back when this request ends.
  ENGHandle session = 0;
  if (EngineGetCurrentSession(&session) == 0) NoteRequestLogon(session, logon.group, logon.user, logon.password);
  return true;
}

// Only the security database located at start-up can verify a logon, so
// without its file nobody is asked. A served request answers with the
// logon it carried; elsewhere the user is asked.
uint32_t AnswerDbfLogon(uint8_t *record) {
  if (!DbSystemFileExists() || EnginePromptsSuppressed()) return kStop;
  auto &logon = *reinterpret_cast<EngineLogon *>(record);
  if (GetHtmlWriter().IsServingRequest()) return TakeRequestLogon(logon) ? kFilled : kStop;
  if (!runDbfLogonDialog) return kStop;
  return runDbfLogonDialog(logon) ? kFilled : kStop;
}

uint32_t WriteTraceLine(uint8_t *record) {
  uint16_t length = 0;
  std::memcpy(&length, record + 4, 2);
  if (length == 0) return kUseDefault;
  char *text = reinterpret_cast<char *>(record + 6);
  text[std::min<size_t>(length, kSqlTraceSize - 7)] = '\0';
  LocaleAnsiToNative(text);
  // Each record is a statement of its own: it ends its line, so that the
  // next statement, or the next output, does not run on after it.
  RuntimeHost().OutputText(text, kOutputToDevices | kOutputEndsLine, 0);
  return kUseDefault;
}

}  // namespace

void SetDbfLogonDialog(DbfLogonDialog run) { runDbfLogonDialog = run; }

void SetEnginePromptDialog(EnginePromptDialog show) { showEnginePromptDialog = show; }

extern "C" uint32_t CordaCB(uint32_t type, uintptr_t clientData, void *record) {
  auto *bytes = static_cast<uint8_t *>(record);
  switch (type) {
    case 3:
      return AnswerInputRequest(bytes);
    case 24:
      return AnswerDbfLogon(bytes);
    case 6:
      return kYes;
    case 8:
      return AnswerRestructureNotice(clientData, bytes);
    case 20:
      return kContinue;
    case 23:
      return ShowProgressReport(bytes);
    case 27:
      return WriteTraceLine(bytes);
    default:
      return kStop;
  }
}
