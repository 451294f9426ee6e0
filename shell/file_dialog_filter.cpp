// The file dialog's filter from the file-type table, and the texts derived
// from its entries.
#include "shell/file_dialog_filter.h"

#include <strings.h>

#include <vector>

#include "foundation/file_types.h"
#include "foundation/res_string.h"
#include "foundation/setting_keys.h"

namespace {

// Each filter entry is a description and its patterns, both closed by '|', so entries can be
// appended one after another. BuildFileDialogFilter picks one of three routes by the count: all
// files alone, one combined entry, or an entry per type, and only the last looks at the initial
// name. The remaining functions are pure text helpers that answer an empty string when there is
// nothing to extract.
constexpr int kAllFilesFileType = 42;
constexpr unsigned kAllFilesFilterText = 22152;
constexpr int kFilterTextLength = 128;

struct CombinedFilter {
  int count;
  unsigned description;
  int types[3];
  int typeCount;
};

constexpr CombinedFilter kCombinedFilters[] = {
    {kScriptsAndFormsFilter, 31837, {12, 4}, 2},
    {kScriptsFormsAndObjectsFilter, 31838, {12, 4, 13}, 3},
    {kTablesAndQueriesFilter, 31839, {0, 1, 3}, 3},
    {kImagesFilter, 31841, {21, 22}, 2},
};

// The type's entry: its filter text is "description|patterns".
std::string FilterEntryOfType(int type) {
  std::string text = LoadResourceText(static_cast<UINT>(GetFileTypeFilterTextId(type)), kFilterTextLength);
  // A text without patterns gets '*' and the type's own extension as its pattern.
  if (text.find('|') == std::string::npos) text += '|' + std::string("*") + GetFileTypeExtension(type);
  return text + '|';
}

bool ListsTypeInAllTypes(int type) {
  // BuildFileDialogFilter has already put this type first, so listing it here would show it twice.
  if (type == kAllFilesFileType) return false;
  return GetDesktopOlderFileTypes() ? HasFileTypeActionText(type) : GetFileTypeFlagBit1(type) != 0;
}

}  // namespace

std::string ExtensionOfName(const std::string &name) {
  const size_t start = name.find_last_of("\\/:");
  const size_t dot = name.find_last_of('.');
  // A dot before the last separator belongs to a folder: "C:\dir.jfm\plain" has its dot at 6 and
  // its last backslash at 10, so it has no extension.
  if (dot == std::string::npos || (start != std::string::npos && dot < start)) return {};
  return name.substr(dot + 1);
}

int BuildFileDialogFilter(const int *types, int count, std::string &filter, const char *initialName) {
  filter.clear();
  if (count == 0) {
    filter = LoadResourceText(kAllFilesFilterText, kFilterTextLength) + '|';
    return 1;
  }
  // An unknown count matches no row and leaves the filter empty, still with position 1.
  if (count > 999) {
    for (const CombinedFilter &combined : kCombinedFilters) {
      if (combined.count != count) continue;
      filter = LoadResourceText(combined.description, kFilterTextLength) + '|';
      for (int i = 0; i < combined.typeCount; ++i)
        filter += (i ? ";*" : "*") + std::string(GetFileTypeExtension(combined.types[i]));
      filter += '|';
    }
    return 1;
  }
  std::vector<int> listed;
  if (count == kAllFileTypes) {
    listed.push_back(kAllFilesFileType);
    for (int type = 0; type < kFileTypeCount; ++type)
      if (ListsTypeInAllTypes(type)) listed.push_back(type);
  } else {
    listed.assign(types, types + count);
  }
  const std::string extension = ExtensionOfName(initialName ? initialName : "");
  int index = 0;
  for (size_t i = 0; i < listed.size(); ++i) {
    filter += FilterEntryOfType(listed[i]);
    const char *own = GetFileTypeExtension(listed[i]);
    // Zero means no match yet, so the first of several types sharing an extension wins.
    if (!index && !extension.empty() && *own == '.' && strcasecmp(own + 1, extension.c_str()) == 0)
      index = static_cast<int>(i) + 1;
  }
  return index ? index : 1;
}

std::string FilterPatternOf(const std::string &description) {
  const size_t open = description.find('(');
  if (open == std::string::npos) return {};
  size_t end = description.find(';', open);
  if (end == std::string::npos) end = description.find(')', open);
  return description.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
}

std::string DefaultExtensionOf(const std::string &extension) {
  size_t at = 0;
  if (at < extension.size() && extension[at] == '*') ++at;
  if (at < extension.size() && extension[at] == '.') ++at;
  std::string rest = extension.substr(at);
  // "*.dbf" leaves "dbf", but "tar.gz" still holds a dot and gives none.
  if (rest.find_first_of("*. ?") != std::string::npos) return {};
  return rest;
}
