// Document associations over the kernel's registry and FindExecutableA.
#include "foundation/file_association.h"

#include <cstring>
#include <string>

#include "foundation/file_name.h"
#include "platform/win32/kernel/find_executable.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/registry.h"

namespace {

// The default value of a key below HKEY_CLASSES_ROOT (at most 511
// characters); false when the key is missing.
bool ClassesDefault(const std::string &key, std::string &value) {
  char buffer[512];
  LONG size = sizeof buffer;
  // Any result but success gives false and leaves the value as it was, not just a missing key.
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), buffer, &size) != ERROR_SUCCESS) return false;
  value = buffer;
  return true;
}

void ReplaceAll(std::string &text, const std::string &what, const std::string &with) {
  // The search goes on behind the inserted text. A document that itself contains "%1" would
  // otherwise be replaced within itself without end.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

}  // namespace

bool IsRegisteredExtension(const char *name) {
  const char *extension = FindFileExtensionOrNull(name);
  std::string value;
  // The value is read only to learn whether the key can be queried; an empty one still counts as
  // registered.
  return extension && ClassesDefault(extension, value);
}

bool FindAssociatedExecutable(const char *document, CString &program) {
  char found[MAX_PATH] = {};
  // FindExecutableA reports success by a result above 32; smaller values are error codes. The
  // program is left unchanged on failure.
  if (reinterpret_cast<ULONG_PTR>(FindExecutableA(document, "", found)) <= 32) return false;
  program = found;
  return true;
}

bool GetAssociatedOpenCommand(const char *name, CString &command, const char *document) {
  const char *extension = FindFileExtensionOrNull(name);
  std::string typeName, text;
  if (!extension || !ClassesDefault(extension, typeName) || typeName.empty()) return false;
  // The lookup takes two steps: ".txt" gives a class such as "txtfile", whose
  // "txtfile\shell\open\command" gives the command line.
  if (!ClassesDefault(typeName + "\\shell\\open\\command", text) || text.empty()) return false;
  size_t length = std::strlen(document);
  bool quoted = length >= 2 && document[0] == '"' && document[length - 1] == '"';
  // In a quoted document the search starts behind the opening quote, so the first quote found must
  // be the closing one. An earlier one refuses the document.
  const char *inside = std::strchr(quoted ? document + 1 : document, '"');
  if (inside && !(quoted && inside == document + length - 1)) return false;
  if (text.find("%1") != std::string::npos) {
    ReplaceAll(text, "%1", document);
  } else if (size_t at = text.find("%l"); at != std::string::npos) {
    text.replace(at, 2, document);
  } else {
    text += ' ';
    text += document[0] == '"' ? std::string(document) : "\"" + std::string(document) + "\"";
  }
  command = text.c_str();
  return true;
}
