// Splitting an INI file's text into lines and joining them again.
#include "platform/win32/kernel/ini_text.h"

IniText::IniText(const std::string &contents) {
  // LF is kept only when no CR LF occurs anywhere; mixed text, or text without a line break, is
  // joined with CR LF.
  if (contents.find("\r\n") == std::string::npos && contents.find('\n') != std::string::npos) newline = "\n";
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    std::string line = contents.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // A final line break adds no empty line: a text of one LF gives one empty line.
    start = end == std::string::npos ? contents.size() : end + 1;
  }
}

std::string IniText::Text() const {
  std::string out;
  for (const std::string &line : lines) out += line + newline;
  return out;
}
