// Candidates drawn from the run time's second random generator.
#include "script/vm/unique_file_name.h"

#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_management.h"
#include "script/vm/random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {
// One random number gives the digits of at most this many question marks;
// further ones repeat them, and those beyond this position become "@".
constexpr size_t kMaxDigits = 11;
constexpr size_t kMaxMarks = 260;
// The generator repeats itself after this many draws: drawing more would
// only try the same names again.
constexpr long double kGeneratorPeriod = 2796202;

bool Exists(const std::string &name) { return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

std::string MakeUniqueFileName(const char *pattern) {
  std::string name = pattern;
  const size_t namePart = static_cast<size_t>(GetFileNamePart(pattern) - pattern);
  if (namePart == name.size()) name.append(8, '?');
  std::vector<size_t> marks;
  for (size_t i = namePart; i < name.size(); ++i)
    if (name[i] == '?') marks.push_back(i);

  const size_t digits = std::min(marks.size(), kMaxDigits);
  const long double range = std::pow(10.0L, static_cast<long double>(digits));
  bool found = false;
  if (marks.empty()) {
    found = !Exists(name);
  } else {
    for (long double attempt = 0; attempt < std::min(range, kGeneratorPeriod) && !found; ++attempt) {
      char number[kMaxDigits + 1];
      std::snprintf(number, sizeof number, "%0*.0Lf", static_cast<int>(digits),
                    std::floor(RandomNextSecond(0) * range));
      for (size_t k = 0; k < marks.size(); ++k) name[marks[k]] = k < kMaxMarks ? number[k % digits] : '@';
      found = !Exists(name);
    }
  }
  if (!found) return "";
  CFileName normalized;
  NormalizeFileName(normalized, kNoFileType, name.c_str(), kResolveQuiet);
  if (normalized.IsEmpty()) return "";
  return namePart == 0 ? GetFileNamePart(normalized.Text()) : normalized.Text();
}
