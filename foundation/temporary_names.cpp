// Temporary names through GetTempPathA and GetTempFileNameA.
#include "foundation/temporary_names.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/file_types.h"
#include "foundation/full_path.h"
#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "platform/win32/kernel/path_functions.h"

namespace {

constexpr size_t kTitleLength = 14;

// The temporary directory with a trailing backslash; empty when there is none.
void TemporaryDirectory(CFileName &out) {
  char directory[MAX_PATH];
  DWORD length = GetTempPathA(sizeof directory, directory);
  out = length > 0 && length < sizeof directory ? directory : "";
  AppendBackslash(out);
}

}  // namespace

bool MakeTempFileName(CFileName &out, const char *prefix) {
  CFileName directory;
  TemporaryDirectory(directory);
  char name[MAX_PATH];
  if (directory.IsEmpty() || GetTempFileNameA(directory, prefix ? prefix : "Temp", 0, name) == 0) {
    out = "";
    return false;
  }
  out = name;
  return true;
}

void MakeTitledTempFileName(CFileName &out, const char *title, int type) {
  CFileName text;
  TemporaryDirectory(text);
  char prefix[128];
  LoadResText(34278, prefix, sizeof prefix);
  text.Append(prefix);
  text.Append(" '");

  // The title becomes part of a file name: characters that separate or mark
  // names go, so the name stays one file in the temporary directory. Windows
  // refuses "/" in names too; it is taken out with the others so that a title
  // cannot lead out of that directory.
  std::string trimmed = title;
  size_t first = trimmed.find_first_not_of(' ');
  size_t last = trimmed.find_last_not_of(' ');
  trimmed = first == std::string::npos ? std::string() : trimmed.substr(first, last - first + 1);
  std::string cleaned;
  for (char ch : trimmed) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (std::strchr("\\/:\r*|<>?\"", c)) continue;
    cleaned += c < 0x20 ? ' ' : ch;
  }

  std::string tail = std::string("...'") + GetFileTypeExtension(type);
  size_t room = size_t(CFileName::kMaxLength) - size_t(text.Length()) - tail.size();
  if (size_t(text.Length()) + tail.size() > size_t(CFileName::kMaxLength)) room = 0;
  text.Append(cleaned.substr(0, std::min(kTitleLength, room)).c_str());
  text.Append(tail.c_str());
  LocaleNativeToAnsi(text.Buffer());
  out = text;
}
