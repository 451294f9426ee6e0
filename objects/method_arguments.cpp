// Reading the variable arguments of a built-in method, and the direct forms
// kept beside the entries.
#include "objects/method_arguments.h"

#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
// Filled by the entry templates, from static initialisers of other modules
// too (made by its first use); sorted by entry at the first question.
struct DirectForms {
  std::vector<std::pair<NativeEntry, DirectForm>> forms;
  bool sorted = false;
};
DirectForms &KeptForms() {
  static DirectForms kept;
  return kept;
}
}  // namespace

NativeEntry KeepDirectForm(NativeEntry entry, DirectForm form) {
  KeptForms().forms.emplace_back(entry, form);
  // An appended pair breaks the order, so the next lookup has to sort again.
  KeptForms().sorted = false;
  return entry;
}

DirectForm DirectFormOf(NativeEntry entry) {
  DirectForms &kept = KeptForms();
  // std::less gives pointers a total order, which the plain < operator does not promise. The sort
  // and the search must use the same one.
  const std::less<NativeEntry> before;
  if (!kept.sorted) {
    std::sort(kept.forms.begin(), kept.forms.end(),
              [&](const auto &a, const auto &b) { return before(a.first, b.first); });
    kept.sorted = true;
  }
  auto found = std::lower_bound(kept.forms.begin(), kept.forms.end(), entry,
                                [&](const auto &form, NativeEntry key) { return before(form.first, key); });
  // lower_bound stops at the first entry not before the key, which may be a neighbour, so equality
  // decides. A miss answers a form whose entry is null.
  return found != kept.forms.end() && found->first == entry ? found->second : DirectForm{};
}

// A negative count is taken as 0. Eight addresses still fit the inline array; a ninth moves them
// all to the vector.
CMethodArguments::CMethodArguments(int32_t count, va_list list) : m_cells(m_inline), m_count(count > 0 ? count : 0) {
  if (m_count > kInlineCount) {
    m_more.resize(static_cast<size_t>(m_count));
    m_cells = m_more.data();
  }
  // The caller must have passed at least count cell addresses, and it ends the list itself.
  for (int32_t i = 0; i < m_count; ++i) m_cells[i] = va_arg(list, const CVar *);
}

// A memberwise copy would leave m_cells pointing into the other object's storage. Only addresses
// are copied, so the cells must outlive both objects.
CMethodArguments::CMethodArguments(const CMethodArguments &other) : m_cells(m_inline), m_count(other.m_count) {
  if (m_count > kInlineCount) {
    m_more = other.m_more;
    m_cells = m_more.data();
  } else {
    std::copy_n(other.m_cells, m_count, m_inline);
  }
}

bool CMethodArguments::RaiseCountError(int32_t minimum, int32_t maximum) const {
  // CheckCount calls this only for a count out of range, so one not below the minimum is above the
  // maximum: two arguments against 0..1 raise 59 with "1".
  if (Count() < minimum)
    RaiseErrorText(58, std::to_string(minimum).c_str());
  else
    RaiseErrorText(59, std::to_string(maximum).c_str());
  return false;
}

bool CMethodArguments::OptionalText(std::string &text) const {
  constexpr int kWrongTypeError = 163;
  if (!CheckCount(0, 1)) return false;
  if (Count() == 1 && !CVar::IsStringTag((*this)[0].tag)) {
    RaiseError(kWrongTypeError);
    return false;
  }
  // Reached only after both checks, so a refused call leaves the caller's text as it was.
  text = Count() ? std::string(ArgumentText((*this)[0])) : std::string();
  return true;
}
