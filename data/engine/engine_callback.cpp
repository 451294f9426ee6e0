// The general engine callback: the engine's questions, progress reports,
// logins and trace lines during an engine call. No dialog may open in a
// server agent or while prompts are suppressed; the questions are then
// refused. The callback never raises: every path ends in an answer.
#include "data/engine/engine_object.h"

#include <algorithm>
#include <cstring>

#include "data/engine/dbf_security_system.h"
#include "foundation/html_writer.h"
#include "foundation/locale.h"
#include "foundation/runtime_host.h"
#include "foundation/runtime_settings.h"
#include "foundation/startup_switches.h"
#include "foundation/talk.h"
#include "platform/win32/user/window_procedure.h"

namespace {

constexpr uint32_t kUseDefault = 0;
constexpr uint32_t kContinue = 1;
constexpr uint32_t kStop = 2;
constexpr uint32_t kFilled = 3;
constexpr uint32_t kYes = 4;
constexpr int kOutputToDevices = 3;

uint32_t AnswerRestructureNotice(uintptr_t clientData, const uint8_t *record) {
  if (clientData == 0) return kUseDefault;
  uint16_t code = 0;
  uint32_t kind = 0;
  std::memcpy(&code, record, 2);
  std::memcpy(&kind, record + 6, 4);
  return (kind == 4 && code == 10027) || (kind == 1 && code == 10002) ? kContinue : kUseDefault;
}

uint32_t ShowProgressReport(uint8_t *record) {
  if (GetRuntimeSettings().talk) {
    int16_t percent = 0;
    std::memcpy(&percent, record, 2);
    char *message = reinterpret_cast<char *>(record + 2);
    message[kProgressSize - 3] = '\0';
    LocaleAnsiToNative(message);
    // A percentage belongs to the main frame's progress bar, which a
    // program without a display does not have; messages go to the status line.
    if (percent < 0) ShowTalkMessage(message, false);
  }
  return kContinue;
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

// Only the security database located at start-up can verify a logon, so
// without its file nobody is asked. A server agent has nobody to ask either:
// the web session would carry the logon, and ours carries none.
uint32_t AnswerDbfLogon(uint8_t *record) {
  if (!DbSystemFileExists() || EnginePromptsSuppressed() || GetHtmlWriter().IsServingRequest() || !runDbfLogonDialog)
    return kStop;
  return runDbfLogonDialog(*reinterpret_cast<EngineLogon *>(record)) ? kFilled : kStop;
}

uint32_t WriteTraceLine(uint8_t *record) {
  uint16_t length = 0;
  std::memcpy(&length, record + 4, 2);
  if (length == 0) return kUseDefault;
  char *text = reinterpret_cast<char *>(record + 6);
  text[std::min<size_t>(length, kSqlTraceSize - 7)] = '\0';
  LocaleAnsiToNative(text);
  RuntimeHost().OutputText(text, kOutputToDevices, 0);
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
