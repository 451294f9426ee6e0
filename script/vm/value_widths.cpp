// The display and text widths of values.
#include "script/vm/value_widths.h"

#include "foundation/runtime_settings.h"
#include "foundation/value_text.h"
#include "script/vm/conversions.h"

namespace {
// The tag of a character field reference of a table.
constexpr uint8_t kCharacterFieldTag = 1;
constexpr int32_t kDateTimeWidth = 17;
constexpr int32_t kDateOrTimeWidth = 8;
// Numbers are measured with as many decimal places as they can show.
constexpr int32_t kMeasuredDecimals = 18;

// The run time's decimal places set for a while, restored also when the
// formatting raises.
class CDecimalsFor {
 public:
  explicit CDecimalsFor(int32_t decimals) : m_saved(GetRuntimeSettings().decimals) {
    GetRuntimeSettings().decimals = decimals;
  }
  ~CDecimalsFor() { GetRuntimeSettings().decimals = m_saved; }
  CDecimalsFor(const CDecimalsFor &) = delete;
  CDecimalsFor &operator=(const CDecimalsFor &) = delete;

 private:
  int32_t m_saved;
};
}  // namespace

int32_t DisplayWidth(const CVar &cell) {
  if (cell.tag == kCharacterFieldTag) return CVar::FieldWidth(cell);
  return ValueLength(cell);
}

int32_t TextWidth(const CVar &cell) {
  const uint32_t flags = CVar::Flags(cell);
  if (flags & TF_FIELD) return CVar::FieldWidth(cell);
  if (flags & TF_CHARACTER) return ValueLength(cell);
  if (flags & TF_LOGICAL) return 1;
  if (cell.tag == TAG_DATETIME) return kDateTimeWidth;
  if (flags & (TF_DATE | TF_TIME)) return kDateOrTimeWidth;
  if (flags & TF_NUMERIC) {
    CDecimalsFor decimals(kMeasuredDecimals);
    return static_cast<int32_t>(FormatValueToText(cell, false).size());
  }
  return 0;
}
