// The entry field's answers to the Edit menu: which edit commands apply to
// its text now (the window runs the commands the menu sends it).
#include <algorithm>

#include "forms/entry_field.h"
#include "platform/win32/user/clipboard.h"

int32_t COrvikEntry::CanUndo() { return HasFlag(kControlValueChanged) ? 1 : 0; }

int32_t COrvikEntry::CanCut() { return !IsEntryReadOnly() && m_edit.HasSelection() ? 1 : 0; }

int32_t COrvikEntry::CanCopy() { return m_edit.HasSelection() ? 1 : 0; }

int32_t COrvikEntry::CanPaste() { return !IsEntryReadOnly() && IsClipboardFormatAvailable(CF_TEXT) ? 1 : 0; }

int32_t COrvikEntry::CanClear() { return IsEntryReadOnly() ? 0 : 1; }

int32_t COrvikEntry::CanSelectAll() {
  const int length = static_cast<int>(m_edit.m_text.size());
  const bool whole = m_edit.HasSelection() && std::min(m_edit.m_nSelAnchor, m_edit.m_nSelEnd) == 0 &&
                     std::max(m_edit.m_nSelAnchor, m_edit.m_nSelEnd) >= length;
  return whole ? 0 : 1;
}
