// Numbered run-time errors: the one raise operation through which every
// subsystem reports a failure a script can see, and the decision of what the
// raise does. The error's class and the current run-time mode choose: write a
// warning and carry on, end the application, end a nested evaluation
// silently, hand the error to a script's try, stop at the prompt with a
// message box, or show the error dialog (an error page in a server agent)
// and then cancel the run, skip the statement or stop to fix it.
//
// Error n (1 to 381) has the message text 10000 + n of the resource library.
// The raise leaves the number in the error word and its argument in the
// error text; nested runs clear the word before they start and read it
// afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/user/message_box.h"
#include "foundation/interpreter_exceptions.h"  // the exceptions a raise ends in

struct CVar;
struct ErrorPosition;

constexpr int kLastErrorNumber = 381;
constexpr int kErrorTextBase = 10000;

enum ErrorClass : int32_t {
  kErrorClassWarning = 1,             // written to the output; the run goes on
  kErrorClassError = 2,
  kErrorClassConditionalWarning = 3,  // a warning while no error-handler command is installed
  kErrorClassFatal = 5,               // an error box, then the application ends
  kErrorClassPlain = 6,               // an error without a text prefix
};

// ---- Raising ----
// Each reports the error through ReportRuntimeError. The raise returns only
// for a warning, or when the error dialog was answered with a button that
// resumes; the caller then carries on after it.
void RaiseError(int number);
void RaiseErrorText(int number, const char *text);
// The error word again, with the error text.
void RaiseLastError();
// A type mismatch: error 163 whose argument is compiler message `message`
// (130 numeric, 131 string, 132 logical, 136 object, 137 function, 138
// pointer, 139 code block).
void RaiseTypeError(int message);
// Error 34 for a work area that is not in use: its number (index + 1)
// right-aligned in three characters.
void RaiseAreaError(int workAreaIndex);
// The central routine: decides the path of error `number` with its argument
// text (null for none) and an Exception object for a script's try (null: a
// new one is made). Returns what the error dialog answered when it resumes,
// 0 after a warning; every other path throws.
int ReportRuntimeError(int number, const char *text, CVar *exception);
// The error of a run whose frames are gone (kept while its last objects were
// destroyed): reported as the run's error, at the run's position then.
int ReportErrorOfEndedRun(const ErrorPosition &position, int number, const char *text, CVar *exception);

// ---- The text of an error ----
// The class table entry of an error number.
int GetErrorClass(int number);
// The decoration, the class's prefix, the message text of the number without
// its trailing blanks, and ":  " with the argument when there is one.
std::string FormatErrorText(int number, const char *text);
// FormatErrorText, then the error box.
void ShowErrorMessage(int number, const char *text, HWND owner);

// ---- The error state ----
uint16_t GetErrorWord();
void SetErrorWord(uint16_t number);
const std::string &GetErrorText();
// Stores the text as the error text and returns it (for code that leaves an
// error in the error word instead of raising it).
const std::string &SetErrorText(const char *text);
// Help for the next error's dialog: a help file (at most 327 characters) and
// a context.
void SetErrorHelp(const char *helpFile, int32_t helpContext);
// 1 after the position of an error inside a nested evaluation was recorded;
// code that catches the end of that evaluation and raises the error again
// adds 1 first, so that the dialog shows the recorded position.
uint8_t GetReraiseCount();
void SetReraiseCount(uint8_t count);
// The last error number that reached the full path; the procedure editor
// reads it and the command-string runner clears it.
uint16_t GetCommandErrorNumber();
void SetCommandErrorNumber(uint16_t number);
// Where the last error with a recorded position failed; the compile driver
// opens the source there.
ErrorPosition &RecordedErrorPosition();
// Records a position, its source cut to 259 and its procedure to 79
// characters.
void RecordErrorPosition(const ErrorPosition &position);
// The line of the failing statement, or the recorded line when nothing runs.
int32_t GetCurrentLineNumber();

// ---- Start-up ----
// Until the run-time initialisation has finished, every error is fatal.
bool IsRuntimeReady();
void SetRuntimeReady(bool ready);
// Loads the text that opens every error text (resource 30050, at most 32
// characters); called once by the run-time initialisation.
void LoadErrorDecoration();
