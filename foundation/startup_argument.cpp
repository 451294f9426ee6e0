// The start-up argument's decision and the argument list of a program run
// from the command line.
#include "foundation/startup_argument.h"

#include <cstring>
#include <vector>

#include "foundation/locale.h"
#include "foundation/message_format.h"
#include "foundation/command_settings.h"
#include "foundation/source_string.h"

namespace {

// Resource formats: run a program without and with arguments.
constexpr UINT kRunProgramFormat = 35150;
constexpr UINT kRunProgramWithArgumentsFormat = 35157;

bool StartupArgumentIsBlank(char c) { return c == ' ' || c == '\t'; }

// Counts bytes of the finished text, so a long command can lose its closing quote and bracket.
std::string Cut(std::string text) {
  if (text.size() > kMaxStartupText) text.resize(kMaxStartupText);
  return text;
}

}  // namespace

// The text must not be null. Leading, repeated and trailing blanks add no empty words, so blanks
// alone give an empty list.
std::string BuildStartupArgumentList(const char *rest) {
  std::string list;
  const char *p = rest;
  for (;;) {
    while (StartupArgumentIsBlank(*p)) ++p;
    if (!*p) break;
    const char first = *p;
    const char closer = first == '[' ? ']' : (first == '"' || first == '\'') ? first : 0;
    const char *end;
    std::string word;
    if (closer) {
      // The search starts after the opening delimiter, since a quote would otherwise match itself.
      // The delimited word is copied unescaped: 'b c' stays 'b c'.
      const char *close = std::strchr(p + 1, closer);
      end = close ? close + 1 : p + std::strlen(p);
      word.assign(p, end);
    } else {
      end = p;
      while (*end && !StartupArgumentIsBlank(*end)) ++end;
      // A plain word becomes a literal of its own, whatever it holds.
      word = "\"" + EscapeSourceString(std::string_view(p, static_cast<size_t>(end - p))) + "\"";
    }
    if (!list.empty()) list += ",";
    list += word;
    p = end;
  }
  return list;
}

std::optional<StartupText> DecideStartupArgument(const char *argument) {
  // A null and an empty argument are treated alike; the setting's text is passed on as a command,
  // without escaping.
  if (!argument || !*argument) {
    char command[MAX_PATH];
    if (!ReadCommandShellSetting(command)) return std::nullopt;
    return StartupText{Cut(command), false};
  }
  // The conversion works in place, so it gets a writable copy that includes the terminating zero.
  std::vector<char> text(argument, argument + std::strlen(argument) + 1);
  LocaleAnsiToNative(text.data());
  const std::string converted(text.data());

  const size_t length = converted.size();
  // The length test keeps a lone quote, which is both first and last character, from counting as a
  // quoted name; it goes on as a program name.
  if (length >= 2 && converted.front() == '"' && converted.back() == '"')
    return StartupText{Cut(converted.substr(1, length - 2)), true};
  // MAIN.JS is a file, but C:\TOOLS\RUN.ME now has a blank and so runs as a program with one
  // argument.
  if (converted.find(' ') == std::string::npos && converted.find('.') != std::string::npos)
    return StartupText{Cut(converted), true};

  const size_t blank = converted.find(' ');
  const std::string program = EscapeSourceString(converted.substr(0, blank));
  if (blank == std::string::npos)
    return StartupText{Cut(FormatResourceText(kRunProgramFormat, program.c_str())), false};
  // The list text starts at the blank itself, which BuildStartupArgumentList skips.
  const std::string list = BuildStartupArgumentList(converted.c_str() + blank);
  return StartupText{Cut(FormatResourceText(kRunProgramWithArgumentsFormat, program.c_str(), list.c_str())), false};
}
