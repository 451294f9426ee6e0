// An INI file's text as a list of lines with the line ending it uses. The
// profile functions read and edit it in this form, and the read cache keeps
// it so that the many reads of one unchanged file split it only once.
#pragma once

#include <string>
#include <vector>

struct IniText {
  std::vector<std::string> lines;
  std::string newline = "\r\n";  // CR LF for a new file

  explicit IniText(const std::string &contents);
  // The lines joined again, each ended by the file's line ending.
  std::string Text() const;
};
