// The compile file list: the walk over an argument's matches, the entries
// and their flags, and the turning of reported function names into program
// files.
#include "script/compiler/compile_file_list.h"

#include "foundation/current_directory.h"
#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "platform/win32/kernel/ansi_text.h"

#include <algorithm>
#include <cstring>

namespace {

// Not owned: the list clears this pointer itself when it is destroyed.
CCompFileInfo *following = nullptr;

// The directory part of a name with its separator; empty for a bare name.
std::string DirectoryOf(const std::string &name) {
  // The colon counts as a separator, so "c:main.js" gives "c:".
  const size_t cut = name.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
}

bool HasWildcard(const std::string &name) { return name.find_first_of("*?") != std::string::npos; }

}  // namespace

std::string WithSourceExtension(const std::string &name) {
  if (FindFileExtensionOrNull(GetFileNamePart(name.c_str()))) return name;
  return name + GetFileTypeExtension(GetScriptFileType());
}

CCompFileInfo::CCompFileInfo(bool follow) : m_follow(follow) {}

CCompFileInfo::~CCompFileInfo() {
  // Only the list being followed detaches itself; destroying another one leaves the reporting as
  // it is.
  if (following == this) following = nullptr;
}

// The comparison is exact, so callers upper-case the name first. The pointer is good only until an
// entry is added or erased.
CCompFileItem *CCompFileInfo::Find(const std::string &upperName) {
  for (CCompFileItem &item : m_items)
    if (item.name == upperName) return &item;
  return nullptr;
}

bool CCompFileInfo::IsCompiled(const std::string &upperName) {
  const CCompFileItem *item = Find(upperName);
  return item && (item->flags & kCompFileCompiled);
}

std::string CCompFileInfo::NextMatch(bool first) {
  while (m_wildcard) {
    // FindFirst has already loaded the first match, so the first pass must not call FindNext,
    // which would lose it.
    if ((first ? 0 : m_find.FindNext()) != 0) break;
    first = false;
    const std::string path = m_directory + m_find.FileName();
    if (!IsCompiled(AnsiUpper(path))) return path;
  }
  m_wildcard = false;
  return {};
}

std::string CCompFileInfo::AddCompileArgument(const std::string &argument) {
  m_notFound = false;
  m_wildcard = false;
  // Kept for plain file names too, since NextCompileFile looks for functions without a directory
  // beside the current argument.
  m_directory = DirectoryOf(argument);
  if (HasWildcard(argument)) {
    if (m_find.FindFirst(argument.c_str(), kFindNormal) != 0) {
      m_notFound = true;
      return {};
    }
    m_wildcard = true;
    return NextMatch(true);
  }
  if (!FileExists(argument.c_str())) {
    m_notFound = true;
    MarkCompileFile(argument, kCompFileNotFound);
    return {};
  }
  // Handing out a file adds no entry. The caller has to mark it compiled, or a later argument
  // naming it returns it again.
  return IsCompiled(AnsiUpper(argument)) ? std::string() : argument;
}

std::string CCompFileInfo::NextCompileFile() {
  if (m_wildcard) {
    std::string match = NextMatch(false);
    if (!match.empty()) return match;
  }
  while (m_next < m_items.size()) {
    // The index advances before any test, so each continue moves on. An index also survives
    // entries being added between calls, as happens when a compile reports references.
    const size_t index = m_next++;
    CCompFileItem &item = m_items[index];
    if (item.flags & (kCompFileCompiled | kCompFileSkipped | kCompFileNotFound)) continue;
    std::string path = item.name;
    // After the argument "src\main.js" the entry HELPER is looked for as SRC\HELPER plus the
    // script extension.
    if (DirectoryOf(path).empty()) path = m_directory + path;
    path = AnsiUpper(WithSourceExtension(path));
    // Copied now because the erase below invalidates item.
    const bool declared = item.flags & kCompFileDeclared;
    const auto earlier = std::find_if(m_items.begin(), m_items.begin() + static_cast<long>(index),
                                      [&](const CCompFileItem &seen) { return seen.name == path; });
    if (earlier != m_items.begin() + static_cast<long>(index)) {
      if (!declared) {
        m_items.erase(m_items.begin() + static_cast<long>(index));
        // The erase moves later entries down one place. With index 4, m_next goes from 5 back to
        // 4, where the former entry 5 now stands.
        --m_next;
      }
      continue;
    }
    if (!FileExists(path.c_str())) {
      if (!declared) item.flags |= kCompFileNotFound;
      continue;
    }
    // The flag goes on the entry under its listed name; the path returned is not stored.
    item.flags |= kCompFileFound;
    return path;
  }
  return {};
}

void CCompFileInfo::AddReference(const std::string &name, uint16_t flags) {
  const std::string upper = AnsiUpper(name);
  // One name has one entry, so a function first declared and then called carries both flags, 4 and
  // 8, as 12.
  if (CCompFileItem *item = Find(upper)) {
    item->flags |= flags;
    return;
  }
  m_items.push_back(CCompFileItem{upper, flags});
}

void CCompFileInfo::MarkCompileFile(const std::string &name, uint16_t flags) { AddReference(name, flags); }

void CCompFileInfo::DropCompileFile(const std::string &name) {
  const std::string upper = AnsiUpper(name);
  for (size_t i = 0; i < m_items.size(); ++i) {
    if (m_items[i].name != upper) continue;
    m_items.erase(m_items.begin() + static_cast<long>(i));
    // Removing an entry already passed shifts the rest: with m_next at 3, dropping entry 1 makes
    // it 2, and no unexamined entry is missed.
    if (i < m_next) --m_next;
    return;
  }
}

void SetFollowingCompileList(CCompFileInfo *list) { following = list; }

void ReportCompileReference(const std::string &name, uint16_t flags) {
  if (following && following->Follows()) following->AddReference(name, flags);
}
