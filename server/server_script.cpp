// Splits a script reference into its file path and arguments and writes the
// command: every argument becomes a number or a string literal of its own
// text, so a quote, a parenthesis or a statement inside it stays data.
#include "server/server_script.h"

#include <cctype>
#include <vector>

#include "foundation/source_string.h"

namespace {

bool IsScriptPathComponentSafe(std::string_view component) {
  if (component.empty() || component.front() == '.') return false;
  for (unsigned char c : component)
    if (c < 0x20 || c == 0x7F || c == ':') return false;
  return true;
}

bool IsScriptPathInsideApplication(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find_first_of("/\\", start);
    if (!IsScriptPathComponentSafe(path.substr(start, end == std::string_view::npos ? end : end - start)))
      return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

// An optional sign, digits, at most one decimal point, and a digit somewhere.
bool IsScriptNumberArgument(std::string_view text) {
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  bool digit = false, point = false;
  for (; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit;
}

std::string ScriptStringLiteral(std::string_view text) { return "\"" + EscapeSourceString(text) + "\""; }

// The arguments after "(": a quoted one runs to its matching quote, any
// other to the next "," or ")"; one that no separator ends is dropped.
std::vector<std::string> SplitScriptArguments(std::string_view rest) {
  std::vector<std::string> arguments;
  size_t at = 0;
  while (at < rest.size()) {
    size_t end;
    if (rest[at] == '"' || rest[at] == '\'') {
      const size_t close = rest.find(rest[at], at + 1);
      if (close == std::string_view::npos) break;
      end = close + 1;
      if (end >= rest.size()) break;  // no separator after it
    } else {
      end = rest.find_first_of(",)", at);
      if (end == std::string_view::npos) break;
    }
    // Empty parentheses hold no argument.
    if (!(end == 0 && rest[end] == ')')) arguments.emplace_back(rest.substr(at, end - at));
    if (rest[end] == ')') break;
    at = end + 1;
  }
  return arguments;
}

std::string ScriptArgumentSource(const std::string &argument) {
  if (argument.size() >= 2 && (argument.front() == '"' || argument.front() == '\'') &&
      argument.back() == argument.front())
    return ScriptStringLiteral(std::string_view(argument).substr(1, argument.size() - 2));
  if (IsScriptNumberArgument(argument)) return argument;
  return ScriptStringLiteral(argument);
}

}  // namespace

bool BuildServerScriptCommand(std::string_view scriptReference, ServerScriptCommand &out) {
  const size_t paren = scriptReference.find('(');
  const std::string_view path = scriptReference.substr(0, paren);
  if (!IsScriptPathInsideApplication(path)) return false;
  const size_t slash = path.find_last_of("/\\");
  out.directory = slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
  out.command = "_sys.forms.run(" + ScriptStringLiteral(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
  if (paren != std::string_view::npos)
    for (const std::string &argument : SplitScriptArguments(scriptReference.substr(paren + 1)))
      out.command += ", " + ScriptArgumentSource(argument);
  out.command += ")";
  return true;
}
