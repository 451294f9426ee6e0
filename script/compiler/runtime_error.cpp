// The raise of numbered run-time errors and the error word and text it leaves
// behind. Only the main thread raises; the state is global like the rest of
// the run time's.
#include "script/compiler/runtime_error.h"

#include "script/compiler/compiler_messages.h"

#include <utility>

namespace {
uint16_t errorWord = 0;
std::string &ErrorText() {
  static std::string text;
  return text;
}
}  // namespace

CRuntimeException::CRuntimeException(int number, std::string text)
    : m_number(number), m_text(std::move(text)) {
  m_what = "run-time error " + std::to_string(m_number);
  if (!m_text.empty()) m_what += ":  " + m_text;
}

void RaiseError(int number) { RaiseErrorText(number, ""); }

void RaiseErrorText(int number, const char *text) {
  errorWord = static_cast<uint16_t>(number);
  SetErrorText(text);
  throw CRuntimeException(number, ErrorText());
}

void RaiseTypeError(int message) { RaiseErrorText(163, CompilerMessage(message)); }

uint16_t GetErrorWord() { return errorWord; }

void SetErrorWord(uint16_t number) { errorWord = number; }

const std::string &GetErrorText() { return ErrorText(); }

const std::string &SetErrorText(const char *text) {
  ErrorText() = text ? text : "";
  return ErrorText();
}
