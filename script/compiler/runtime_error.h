// Numbered run-time errors: the one raise operation through which every
// subsystem reports a failure a script can see, the error word that keeps the
// last number and the error text that keeps its argument. This is the raise
// and its state only: which path a raise takes by the error's class and the
// current run-time mode (a warning on the output, the error dialog, an error
// page, a script's catch, the end of a nested run) is decided by the full
// error reporting, which will catch and route the exception thrown here.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

// Carries one run-time error from the raise to the code that reports it: the
// error number (1 to 379) and the argument text, "" when there is none.
class CRuntimeException : public std::exception {
 public:
  CRuntimeException(int number, std::string text);
  int GetNumber() const { return m_number; }
  const std::string &GetText() const { return m_text; }
  const char *what() const noexcept override { return m_what.c_str(); }

 private:
  int m_number;
  std::string m_text;
  std::string m_what;
};

// Records the error in the error word and text, then throws it.
[[noreturn]] void RaiseError(int number);
[[noreturn]] void RaiseErrorText(int number, const char *text);
// A type mismatch: error 163 whose argument is compiler message `message`
// (130 numeric, 131 string, 132 logical, 136 object, 137 function, 138
// pointer, 139 code block).
[[noreturn]] void RaiseTypeError(int message);

// The number of the last error reported, 0 for none. Nested runs clear it
// before they start and read it afterwards.
uint16_t GetErrorWord();
void SetErrorWord(uint16_t number);
// The argument text of the last error reported.
const std::string &GetErrorText();
// Stores the text as the error text and returns it (for code that leaves an
// error in the error word instead of raising it).
const std::string &SetErrorText(const char *text);
