// The start-up argument: what the program opens or runs once it is up. The
// command line's argument (the text after the switches) names a file to open
// or a program to run with arguments; without one, the "CommandSettings"
// key "COMMAND" is run as it stands.
#pragma once

#include <optional>
#include <string>

// The start-up text is built in the run time's 750-byte command buffer, so
// it holds at most 749 characters; a longer text is cut.
constexpr size_t kMaxStartupText = 749;

struct StartupText {
  std::string text;
  bool isFile = false;  // a file to open, else a command to run
};

// An argument of at least two characters in double quotes, or one without a
// blank that holds a ".", names a file: the text without its quotes. Any
// other argument names a program: its first word, escaped as a script
// string, goes into resource format 35150, or with further words into 35157
// together with their argument list. Without an argument, the "COMMAND"
// setting is the command; none when that is empty too. The argument is in
// the ANSI set and is converted to the locale's.
std::optional<StartupText> DecideStartupArgument(const char *argument);

// The words of the text as a script argument list, joined by ",": a word in
// brackets or quotes (to the next "]" or the same quote, or to the end when
// it is missing) keeps its delimiters; any other word runs to the next blank
// and becomes a string literal.
std::string BuildStartupArgumentList(const char *rest);
