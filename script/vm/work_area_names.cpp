// The work-area services of a run time with no table open.
#include "script/vm/work_area_names.h"

#include "foundation/text_helpers.h"
#include "script/vm/vm_errors.h"

#include <cctype>
#include <utility>

namespace {
// Digits from `from` to the end, at least one.
bool AllDigits(const std::string &text, size_t from) { return from < text.size() && IsAllDigits(text.c_str() + from); }

class CNoTableOpen final : public IWorkAreaNames {
 public:
  bool FindField(int16_t, CVar &, bool) override { return false; }
  bool FindAreaField(int16_t, uint16_t, CVar &) override { return false; }
  uint16_t FindAreaByAlias(const std::string &) override { return kNoAliasArea; }
  int16_t GetAreaSlot(uint16_t) override { return -1; }
  uint16_t CurrentWorkArea() override { return 0; }
  // Every area is as empty as the next, so none needs selecting.
  void SelectWorkArea(uint16_t) override {}
  // Every area is empty: a name of an area is 34, any other alias 178.
  void FindAliasField(const std::string &alias, int16_t, CVar &) override {
    std::string upper = alias;
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool areaLetter = upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'J';
    const bool areaNumber = AllDigits(upper, 0) || (!upper.empty() && upper[0] == '_' && AllDigits(upper, 1)) ||
                            (upper.rfind("SQL_", 0) == 0 && AllDigits(upper, 4));
    RaiseStatementError(areaLetter || areaNumber ? 34 : 178, alias.c_str());
  }
};

CNoTableOpen noTableOpen;
}  // namespace

namespace {
// Services that count nothing may answer for any name.
constexpr int32_t kUncounted = 1;
}  // namespace

IWorkAreaNames *installedWorkAreaNames = nullptr;
const int32_t *installedOpenTableCount = &kUncounted;

IWorkAreaNames &WorkAreaNames() { return installedWorkAreaNames ? *installedWorkAreaNames : noTableOpen; }

IWorkAreaNames *SetWorkAreaNames(IWorkAreaNames *services, const int32_t *openTables) {
  installedOpenTableCount = openTables ? openTables : &kUncounted;
  return std::exchange(installedWorkAreaNames, services);
}
