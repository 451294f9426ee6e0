// The process-wide record of the last engine result and the two ways a
// result reaches the script: as a numbered run-time error, and with its
// error stack as a DbException.
#include "data/engine/engine_results.h"

#include <charconv>
#include <cstdint>
#include <system_error>

#include "data/engine/engine_calls.h"
#include "data/engine/engine_charset.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "script/vm/try_blocks.h"

namespace {

constexpr int kServerError = 46;
constexpr int kLockedError = 108;
constexpr int kReadOnlyMediumError = 222;
constexpr int kEngineError = 45;
constexpr uint16_t kCodeFromCallback = 1;
constexpr uint16_t kInitEntryMissing = 10758;
// The whole message stands alone when it and the context would not fit
// one line of the error box.
constexpr size_t kJoinedTextLimit = 127;
constexpr char kContextSeparator[] = ":  ";

uint16_t lastEngineResult = 0;
std::string engineContextText;
int16_t nativeErrorCode = 0;
IDbExceptionFactory *dbExceptionFactory = nullptr;

bool IsLockCode(uint16_t code) {
  return code == 10025 || code == 10241 || code == 10243 || code == 10245 || code == 11058;
}

std::string FirstContext(std::initializer_list<uint16_t> entries) {
  std::string text;
  for (uint16_t entry : entries)
    if (GetEngineErrorContextText(entry, text)) return text;
  return {};
}

std::string JoinMessage(std::string message, const std::string &context) {
  if (message.size() + context.size() + 3 >= kJoinedTextLimit) return message;
  if (!message.empty() && message.back() == '.') message.pop_back();
  return message + kContextSeparator + context;
}

// The server's message leads into the cause the engine gives for it. Our
// servers' causes already hold the message after the server's state
// ("42P07: relation ... exists"): such a cause stands for both, so the
// message is not said twice.
std::string ServerContextText(const std::string &server, const std::string &cause) {
  if (!server.empty() && cause.find(server) != std::string::npos) return cause;
  return server + cause;
}

// The run-time error of a non-zero code and its argument text.
void ChooseRuntimeError(uint16_t code, int &number, std::string &text) {
  std::string context;
  if (!engineContextText.empty()) {
    number = kServerError;
    text = engineContextText;
  } else if (code == kCodeFromCallback) {
    number = PendingRuntimeError().number;
    text = PendingRuntimeError().text;
  } else if (code == 9485) {
    number = kReadOnlyMediumError;
    text.clear();
  } else if (IsLockCode(code)) {
    number = kLockedError;
    text = FirstContext({3, 7, 8});
    // The engine names who holds the table when it knows: this program or another.
    if (const std::string reason = EngineReason(code); !reason.empty()) text = JoinMessage(text, reason);
  } else if ((code == 10770 && GetEngineErrorContextText(1, context)) ||
             ((code >> 8) == 0x26 && GetEngineErrorContextText(4, context))) {
    number = kEngineError;
    text = JoinMessage(GetEngineErrorText(code), context);
  } else {
    number = kEngineError;
    text = EngineMessageWithReason(code);
  }
}

// The native code's text read as a decimal number; 0 when the text is not
// one (a SQLSTATE such as "42P07"), or when the number does not fit the 16
// bits the code is kept in, where it would wrap into another error's number.
int16_t NativeCodeOfText(const std::string &text) {
  int32_t value = 0;
  const char *end = text.data() + text.size();
  const auto [last, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || last != end || value < INT16_MIN || value > INT16_MAX) return 0;
  return static_cast<int16_t>(value);
}

std::vector<EngineErrorEntry> ReadErrorStack(uint16_t code) {
  EngineErrorEntry first;
  first.code = code;
  first.message = GetEngineErrorText(code);
  first.context = FirstContext({1, 3, 4, 6, 7, 8, 11, 20});
  std::vector<EngineErrorEntry> entries{first};
  for (uint16_t next = 1;; ++next) {
    char text[kEngineNameLength] = {};
    int32_t native = 0;
    const uint16_t stackCode = EngineGetErrorStackEntry(next, &native, text);
    if (stackCode == 0 || stackCode == kInitEntryMissing) break;
    const EngineErrorEntry &last = entries.back();
    if (stackCode == last.code && native == last.nativeCode && last.message == text) {
      // The engine's first entry is its own record of the failing result,
      // which the list starts with; the causes after it are still read.
      if (next == 1) continue;
      break;
    }
    entries.push_back(EngineErrorEntry{stackCode, native, text, {}});
  }
  return entries;
}

}  // namespace

std::string EngineReason(uint16_t code) {
  char text[kEngineNameLength] = {};
  int32_t native = 0;
  if (EngineGetErrorStackEntry(1, &native, text) != code) return {};
  std::string reason = text;
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  if (reason.empty() || GetEngineErrorText(code).rfind(reason, 0) == 0) return {};
  return reason;
}

std::string EngineMessageWithReason(uint16_t code) {
  const std::string message = GetEngineErrorText(code), reason = EngineReason(code);
  return reason.empty() ? message : JoinMessage(message, reason);
}

PendingError &PendingRuntimeError() {
  static PendingError pending;
  return pending;
}

void RaisePendingRuntimeError() {
  PendingError &pending = PendingRuntimeError();
  if (pending.number == 0) return;
  const PendingError error = pending;
  pending = PendingError{};
  RaiseErrorText(error.number, error.text.c_str());
}

void RecordEngineFailure(uint16_t code) {
  lastEngineResult = code;
  if (code == 0) return;
  engineContextText.clear();
  nativeErrorCode = 0;
  std::string server;
  if (GetEngineErrorContextText(kContextServerMessage, server)) {
    char cause[kEngineNameLength] = {};
    int32_t native = 0;
    EngineGetErrorStackEntry(2, &native, cause);
    engineContextText = ServerContextText(server, cause);
    std::string nativeText;
    if (GetEngineErrorContextText(kContextNativeCode, nativeText)) nativeErrorCode = NativeCodeOfText(nativeText);
  }
}

void ReportEngineError(uint16_t code, bool raise) {
  RecordEngineFailure(code);
  if (code == 0) return;
  int number = 0;
  std::string text;
  ChooseRuntimeError(code, number, text);
  if (raise) {
    RaiseErrorText(number, text.c_str());
    return;
  }
  PendingRuntimeError() = PendingError{static_cast<uint16_t>(number), text};
}

int RaiseEngineError(uint16_t code, bool raise) {
  if (code == 0) return 0;
  ReportEngineError(code, false);
  if (raise) RaisePendingEngineError(code);
  return 0;
}

void RaisePendingEngineError(uint16_t code) {
  const PendingError error = PendingRuntimeError();
  PendingRuntimeError() = PendingError{};
  // Released however the report ends, unless a try or a nested
  // evaluation's end took the object.
  ScopedCell value;
  if (IsTryActive() && dbExceptionFactory) {
    if (ISupports *exception = dbExceptionFactory->NewDbException(ReadErrorStack(code))) {
      CVar::SetObject(*value, exception);
      exception->Release();  // the cell holds it
    }
  }
  ReportRuntimeError(error.number, error.text.c_str(), &*value);
}

uint16_t GetLastEngineResult() { return lastEngineResult; }

std::string GetLastEngineErrorText() { return GetEngineErrorText(lastEngineResult); }

int16_t GetLastNativeErrorCode() { return lastEngineResult ? nativeErrorCode : 0; }

std::string GetLastEngineContextText() { return lastEngineResult ? engineContextText : std::string(); }

IDbExceptionFactory *SetDbExceptionFactory(IDbExceptionFactory *factory) {
  IDbExceptionFactory *previous = dbExceptionFactory;
  dbExceptionFactory = factory;
  return previous;
}
