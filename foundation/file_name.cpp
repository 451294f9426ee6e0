// CFileName and the operations on the parts of a file name.
#include "foundation/file_name.h"

#include <cstring>

#include "foundation/file_system.h"
#include "foundation/file_types.h"
#include "foundation/res_string.h"
#include "foundation/volume_roots.h"

namespace {

bool FileNameIsSlash(char c) { return c == '\\' || c == '/'; }

// Whether a component is longer than a short name may be: 8 characters, 12
// with an extension.
bool IsLongComponent(const char *start, size_t length) {
  // The 12 is 8 characters, the dot and 3 more. Only the total is measured, not the parts on
  // either side of the dot.
  bool dotted = std::memchr(start, '.', length) != nullptr;
  return length > (dotted ? 12u : 8u);
}

}  // namespace

void CFileName::Set(const char *text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > size_t(kMaxLength)) n = kMaxLength;
  // The source may lie inside this same buffer, as when a name is set to its own tail, so the copy
  // has to allow overlap.
  std::memmove(m_text, text ? text : "", n);
  m_text[n] = '\0';
}

void CFileName::Append(const char *text) {
  size_t length = std::strlen(m_text);
  size_t n = std::strlen(text);
  // The subtraction is unsigned and relies on the stored name never exceeding 259 characters. Code
  // that writes through Buffer() must keep to that, or the limit would wrap round to a huge
  // number.
  if (n > kMaxLength - length) n = kMaxLength - length;
  std::memmove(m_text + length, text, n);
  m_text[length + n] = '\0';
}

void CFileName::Truncate(int length) {
  // A negative length is ignored as well.
  if (length >= 0 && length < Length()) m_text[length] = '\0';
}

int CFileName::Length() const { return int(std::strlen(m_text)); }

bool CFileName::NeedsQuotes(const char *name, bool checkLengths) {
  if (std::strpbrk(name, " ,/+=;[]")) return true;
  if (!checkLengths) return false;
  // Walks the components between slashes: "C:\Documents" is checked as "C:" and then "Documents",
  // whose 9 characters without a dot make the answer true.
  for (const char *start = name;;) {
    const char *end = start;
    while (*end && !FileNameIsSlash(*end)) ++end;
    if (IsLongComponent(start, size_t(end - start))) return true;
    if (!*end) return false;
    start = end + 1;
  }
}

void CFileName::GetQuoted(const char *name, CString &out) {
  size_t length = std::strlen(name);
  bool quoted = length >= 2 && name[0] == '"' && name[length - 1] == '"';
  if (!NeedsQuotes(name, false) || name[0] == ':' || quoted) {
    out = name;
    return;
  }
  out = CString("\"") + name + "\"";
}

char *FindFileExtension(char *name) {
  char *dot = std::strrchr(name, '.');
  // In "C:\A.B\FILE" the last dot belongs to a directory, and the backslash behind it rules it
  // out.
  return dot && !std::strpbrk(dot, "\\/") ? dot : nullptr;
}

const char *FindFileExtension(const char *name) { return FindFileExtension(const_cast<char *>(name)); }

const char *FindFileExtensionOrNull(const char *name) { return name ? FindFileExtension(name) : nullptr; }

void StripFileExtension(char *name) {
  if (char *dot = FindFileExtension(name)) *dot = '\0';
}

char *GetFileNamePart(char *name) {
  // Slashes inside the volume root are passed over. The result points into the name itself and is
  // an empty string when the name ends with a slash.
  char *part = const_cast<char *>(SkipVolumeRoot(name));
  for (char *p = part; *p; ++p)
    if (FileNameIsSlash(*p)) part = p + 1;
  return part;
}

const char *GetFileNamePart(const char *name) { return GetFileNamePart(const_cast<char *>(name)); }

char *GetBaseFileName(char *name) {
  char *part = GetFileNamePart(name);
  // The part shares the caller's buffer, so the caller's full name loses its extension too.
  StripFileExtension(part);
  return part;
}

void CutToDirectory(char *name) {
  // A "/" counts only when there is no "\" at all: "A/B\C" becomes "A/B".
  char *slash = std::strrchr(name, '\\');
  if (!slash) slash = std::strrchr(name, '/');
  if (slash) *slash = '\0';
}

void SetFileTypeExtension(CFileName &name, int type) {
  StripFileExtension(name.Buffer());
  name.Append(GetFileTypeExtension(type));
}

bool MakeCompiledFileName(CFileName &name) {
  char *dot = FindFileExtension(name.Buffer());
  if (!dot) {
    name.Append(GetFileTypeExtension(GetCompiledScriptFileType()));
    return false;
  }
  if (dot[1] == '\0') {
    // The name already ends with its dot, so the extension is added without its own.
    name.Append(GetFileTypeExtension(GetCompiledScriptFileType()) + 1);
    return false;
  }
  char &last = name.Buffer()[name.Length() - 1];
  // The test is for the capital letter only: "A.jo" becomes "A.jO" and gives false, and a second
  // call then gives true.
  if (last == 'O') return true;
  last = 'O';
  return false;
}

void MakeBackupFileName(CFileName &name, const char *extension) {
  DWORD maximum = 0;
  if (IsLongNameVolume(name, &maximum)) {
    // The new file-name part is cut to what the directory leaves of 259
    // characters; a cut to 259 less the whole old name would leave a long
    // name's backup with an empty or clipped part that the backup of another
    // file could share.
    char *part = GetFileNamePart(name.Buffer());
    CFileName backup = LoadResString(34210);
    // The old part must be copied before it is cut off below, because it points into the name's
    // own buffer.
    backup.Append(part);
    *part = '\0';
    name.Append(backup);
  } else if (extension) {
    // Stripping removes the dot too, so the given extension has to bring its own.
    StripFileExtension(name.Buffer());
    name.Append(extension);
  } else if (!name.IsEmpty()) {
    // "REPORT.JS" becomes "REPORT.JK"; an empty name has no last character and stays empty.
    name.Buffer()[name.Length() - 1] = 'K';
  }
}

bool IsSourceFileName(const char *name) {
  switch (GetFileTypeFromExtension(FindFileExtensionOrNull(name))) {
    case 4:
    case 6:
    case 8:
    case 10:
    case 12:
    case 19: return true;
    default: return false;
  }
}

void UnquoteFileName(const char *name, CString &out) {
  if (name[0] != '"') {
    out = name;
    return;
  }
  const char *start = name + 1;
  const char *end = std::strchr(start, '"');
  // Text behind the closing quote is dropped, and without a closing quote everything after the
  // first one is taken.
  out = end ? CString(start, int(end - start)) : CString(start);
}
