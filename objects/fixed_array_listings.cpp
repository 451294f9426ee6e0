// Arrays filled from outside data: a directory listing (`dir`, `dirExt`)
// and the field list of the current work area. Each counts what it will list
// with a first walk, shapes the array to that many rows (an array that is
// already two-dimensional and large enough is reused as it is) and fills it
// with a second walk, which never writes more rows than the first counted:
// a file or field that appears between the two walks is left out.
#include "objects/fixed_array.h"

#include "foundation/find_file.h"
#include "foundation/value_text.h"
#include "objects/file_entry_times.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/volumes.h"
#include "foundation/var.h"
#include "script/vm/visible_fields.h"
#include "script/vm/work_area_names.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

namespace {
// Texts of the listing arguments are cut to this many characters.
constexpr size_t kListingTextLength = 254;
constexpr int32_t kDirColumns = 5;
constexpr int32_t kDirExtColumns = 9;
constexpr int32_t kFieldListColumns = 4;

std::string ListingText(const char *text) {
  if (!text) return "";
  while (*text == ' ') ++text;
  return std::string(text).substr(0, kListingTextLength);
}

// R A S H D, each the letter when the entry has the attribute, else ".".
std::string AttributeLetters(DWORD attributes) {
  const struct {
    DWORD bit;
    char letter;
  } letters[] = {{FILE_ATTRIBUTE_READONLY, 'R'},
                 {FILE_ATTRIBUTE_ARCHIVE, 'A'},
                 {FILE_ATTRIBUTE_SYSTEM, 'S'},
                 {FILE_ATTRIBUTE_HIDDEN, 'H'},
                 {FILE_ATTRIBUTE_DIRECTORY, 'D'}};
  std::string text;
  for (const auto &entry : letters) text += (attributes & entry.bit) ? entry.letter : '.';
  return text;
}

void SetSize(CVar &cell, DWORD size) {
  if (size <= static_cast<DWORD>(std::numeric_limits<int32_t>::max()))
    CVar::SetInt(cell, static_cast<int32_t>(size));
  else
    CVar::SetFloat(cell, size);
}

// One listing row from a directory entry, from cell `row`.
void FillEntryRow(CVar *row, const WIN32_FIND_DATAA &entry, bool extended) {
  CVar::SetCString(row[0], entry.cFileName);
  SetSize(row[1], entry.nFileSizeLow);
  CVar::SetDate(row[2], LocalDayOfFileTime(entry.ftLastWriteTime));
  CVar::SetCString(row[3], LocalTimeTextOfFileTime(entry.ftLastWriteTime).c_str());
  CVar::SetCString(row[4], AttributeLetters(entry.dwFileAttributes).c_str());
  if (!extended) return;
  const bool created = !IsZeroFileTime(entry.ftCreationTime);
  CVar::SetCString(row[5], entry.cAlternateFileName);
  CVar::SetDate(row[6], created ? LocalDayOfFileTime(entry.ftCreationTime) : kBlankDay);
  CVar::SetCString(row[7], created ? LocalTimeTextOfFileTime(entry.ftCreationTime).c_str() : "");
  CVar::SetDate(row[8], created ? LocalDayOfFileTime(entry.ftLastAccessTime) : kBlankDay);
}

// The entries of a search that a listing takes, counted.
template <typename Visit>
void WalkEntries(const char *pattern, DWORD mask, bool maskFilter, Visit visit) {
  CFindFile finder;
  for (int found = finder.FindFirst(pattern, mask); found == 0; found = finder.FindNext()) {
    if (maskFilter && !(finder.Attributes() & mask)) continue;
    if (!visit(finder.FindData())) return;
  }
}
}  // namespace

int32_t CFixedArray::LoadDir(const char *patternText, const char *attributeText, int extended) {
  if (!CheckTwoDimensions()) return 0;
  std::string pattern = ListingText(patternText);
  const std::string attributes = ListingText(attributeText);
  DWORD mask = kFindNormal;
  bool volumeLabel = false;
  for (char letter : attributes) {
    switch (std::toupper(static_cast<unsigned char>(letter))) {
      case 'D': mask |= FILE_ATTRIBUTE_DIRECTORY; break;
      case 'H': mask |= FILE_ATTRIBUTE_HIDDEN; break;
      case 'S': mask |= FILE_ATTRIBUTE_SYSTEM; break;
      case 'V': volumeLabel = true; break;
      default: break;
    }
  }

  if (volumeLabel) {
    // The label of the drive the pattern names (by its first letter), else
    // of the current volume; volumes here keep no label.
    std::string root;
    if (!pattern.empty() && std::isalpha(static_cast<unsigned char>(pattern[0]))) root = pattern.substr(0, 1) + ":\\";
    char label[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA(root.empty() ? nullptr : root.c_str(), label, sizeof label, nullptr, nullptr, nullptr,
                               nullptr, 0))
      label[0] = '\0';
    if (m_run.count == 0 && m_dims.size() == 1 && !SetCount(1)) return 0;
    CVar::SetCString(m_run.cells[0], label);
    return 1;
  }

  const bool maskFilter = pattern.empty() && !attributes.empty();
  if (pattern.empty()) pattern = "*.*";
  int32_t found = 0;
  WalkEntries(pattern.c_str(), mask, maskFilter, [&found](const WIN32_FIND_DATAA &) {
    ++found;
    return true;
  });
  if (found == 0) return 0;
  if (!ShapeForRows(found, extended ? kDirExtColumns : kDirColumns)) return 0;
  return FillDirectoryRows(pattern.c_str(), mask, maskFilter, extended != 0, found);
}

int32_t CFixedArray::FillDirectoryRows(const char *pattern, uint32_t mask, bool maskFilter, bool extended,
                                       int32_t rowsSized) {
  const int32_t rows = std::min(rowsSized, Rows());
  const int32_t columns = Columns();
  if (columns < (extended ? kDirExtColumns : kDirColumns)) return 0;
  int32_t filled = 0;
  WalkEntries(pattern, mask, maskFilter, [&](const WIN32_FIND_DATAA &entry) {
    if (filled >= rows) return false;
    FillEntryRow(&m_run.cells[filled * columns], entry, extended);
    ++filled;
    return true;
  });
  return filled;
}

int32_t CFixedArray::LoadFieldList() {
  if (!CheckTwoDimensions()) return 0;
  IVisibleFields &fields = VisibleFields();
  if (!fields.IsAreaInUse(WorkAreaNames().CurrentWorkArea())) return 0;
  int32_t count = 0;
  for (const CVar *field = fields.FirstVisibleField(); field; field = fields.NextVisibleField()) ++count;
  if (count == 0) return 0;
  if (!ShapeForRows(count, kFieldListColumns)) return 0;
  const int32_t columns = Columns();
  int32_t filled = 0;
  for (const CVar *field = fields.FirstVisibleField(); field && filled < count; field = fields.NextVisibleField()) {
    CVar *row = &m_run.cells[filled * columns];
    const bool logical = CVar::Flags(*field) & TF_LOGICAL;
    CVar::SetCString(row[0], fields.GetFieldRefName(*field).c_str());
    CVar::SetCString(row[1], GetValueTypeName(*field, true).substr(0, 1).c_str());
    CVar::SetInt(row[2], logical ? 1 : CVar::FieldWidth(*field));
    CVar::SetInt(row[3], CVar::FieldDecimals(*field));
    ++filled;
  }
  return filled;
}
