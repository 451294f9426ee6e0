// The key range a work area's records are limited to: low and high values
// (one per key field, or one for an expression key) and the flags of the
// command that set it. The driver owns it while it is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/var.h"

// Without high values the low values are the high values too.
constexpr uint32_t kKeyRangeLowIsHigh = 0x01;
// The bounds themselves lie outside the range.
constexpr uint32_t kKeyRangeExcludeBounds = 0x08;

class CDbSetKey {
 public:
  CDbSetKey(uint32_t flags, int32_t lowCount, int32_t highCount);
  ~CDbSetKey();
  CDbSetKey(const CDbSetKey &) = delete;
  CDbSetKey &operator=(const CDbSetKey &) = delete;

  // Copies the value into a low (or high) component.
  void SetValue(bool high, int32_t component, const CVar &value);
  // The source text of the low (or high) values as the command wrote them;
  // a text of several values (one with a comma) loses its runs of blanks
  // outside quoted parts ("...", '...', :...:, [...]).
  void SetKeyText(bool high, const std::string &text);
  const std::string &LowText() const { return m_lowText; }
  const std::string &HighText() const { return m_highText; }
  const CVar *LowValues() const { return m_low.data(); }
  const CVar *HighValues() const { return m_high.data(); }
  int32_t LowCount() const { return static_cast<int32_t>(m_low.size()); }
  int32_t HighCount() const { return static_cast<int32_t>(m_high.size()); }
  uint32_t Flags() const { return m_flags; }

 private:
  std::vector<CVar> m_low, m_high;
  std::string m_lowText, m_highText;
  uint32_t m_flags;
};
