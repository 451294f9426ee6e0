// Cuts server paths out of the texts of message pages: the application
// folder in each spelling the run time uses, then whatever drive path is
// left down to its file name.
#include "server/page_paths.h"

#include <strings.h>

#include <cctype>
#include <vector>

#include "platform/win32/kernel/path_model.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The folder's spellings, each with its closing separator.
std::vector<std::string> FolderSpellings(const std::string &folder) {
  std::vector<std::string> spellings;
  ResolvedPath resolved;
  std::string drive = folder, system = ResolvePath(folder.c_str(), resolved) ? resolved.linuxPath : "";
  for (std::string *spelling : {&drive, &system}) {
    while (spelling->size() > 1 && IsSeparator(spelling->back())) spelling->pop_back();
    if (spelling->size() < 2) continue;
    spellings.push_back(*spelling + (spelling == &drive ? "\\" : "/"));
  }
  return spellings;
}

// A drive path starts at its letter: "C:\" or "C:/".
bool StartsDrivePath(const std::string &text, size_t at) {
  return at + 2 < text.size() && std::isalpha(static_cast<unsigned char>(text[at])) && text[at + 1] == ':' &&
         IsSeparator(text[at + 2]) && (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1])));
}

// Where a path written into a message ends: at a blank, a quote, a comma or
// a closing parenthesis, or the end of the line.
size_t PathEnd(const std::string &text, size_t at) {
  while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])) && text[at] != '"' &&
         text[at] != '\'' && text[at] != ',' && text[at] != ')')
    ++at;
  return at;
}

}  // namespace

std::string WithoutServerPaths(const std::string &text, const std::string &applicationDirectory) {
  const std::vector<std::string> folders =
      applicationDirectory.empty() ? std::vector<std::string>{} : FolderSpellings(applicationDirectory);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool cut = false;
    for (const std::string &folder : folders) {
      if (text.size() - at >= folder.size() && strncasecmp(text.c_str() + at, folder.c_str(), folder.size()) == 0) {
        at += folder.size();
        cut = true;
        break;
      }
    }
    if (cut) continue;
    if (StartsDrivePath(text, at)) {
      const size_t end = PathEnd(text, at);
      size_t name = at;
      for (size_t i = at; i < end; ++i)
        if (IsSeparator(text[i])) name = i + 1;
      out.append(text, name, end - name);
      at = end;
      continue;
    }
    out += text[at++];
  }
  return out;
}
