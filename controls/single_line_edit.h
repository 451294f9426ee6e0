// CSEdit, the one-line edit that the system draws itself: the entry field's
// and the property inspector's template editor. It keeps its text and
// editing state in its edit context and draws through its text display;
// typing, deleting, the caret, the selection and the standard edit messages
// work with or without a window (a served form has none), and only the
// drawing, the caret and the mouse need one.
#pragma once

#include <cstdint>
#include <string>

#include "controls/entry_context.h"
#include "controls/text_display.h"
#include "platform/mfc/wnd.h"

// The commands of the standard edit menu that the edit answers.
constexpr UINT kEditCopyCommand = 57634;
constexpr UINT kEditSelectAllCommand = 57642;

class CSEdit : public CWnd, public CEntryContext, public CTextDisplay {
 public:
  CSEdit();
  ~CSEdit() override = default;

  // ---- The edit operations that the template edit replaces ----
  virtual void Clear();
  virtual void DeleteWordRight();
  virtual void DeleteWordLeft();
  // Copies the selection into *out, or to the clipboard when out is null;
  // false when there was no selection.
  virtual bool CopySelection(std::string *out) = 0;
  virtual void DeleteSelection() = 0;
  virtual void TypeChar(char ch);
  virtual void InsertChar(char ch);
  virtual void DeleteRight(bool cutFirst, bool repaintFromCaret);
  virtual void Backspace();
  // The character index at x pixels from the text's origin: mode 0 the
  // first boundary at or after x, 1 the last at or before, 2 the nearer.
  virtual int HitTest(int x, int mode);
  virtual void Paint(HDC dc, const RECT &rect);

  // The text, when it differs: the selection goes, the view scrolls home.
  void SetEditText(const std::string &text);
  void SetCaret(int position, bool extend);
  void SelectRange(int from, int to);
  void ClearSelection();
  bool HasSelection() const { return m_bSelecting && m_nSelAnchor != m_nSelEnd; }
  void UpdateCaret();
  // Repaints the characters from..to (-1: to the text's end).
  void RedrawRange(int from, int to);
  void CharLeft(bool extend);
  void CharRight(bool extend);
  void WordLeft(bool extend);
  void WordRight(bool extend);
  void CaretHome(bool extend);
  void CaretEnd(bool select);
  void WordAt(int *start, int *end) const;
  // Inserts at the caret in insert mode: a padded field keeps its length.
  void InsertAt(char ch);
  // What the owner's focus handlers call.
  virtual void OnFocusIn();
  void OnFocusOut();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  uint32_t m_bDragging = 0;
  uint8_t m_nClientRightMargin = 0;
  uint32_t m_nAutoscrollTimer = 0;
  int32_t m_nCaretWidth = -1;
  HFONT m_hFont = nullptr;

 protected:
  // A selection was anchored; the entry field fires its onSelect.
  virtual void OnSelectionAnchored() {}
  // Rings the bell when the bell setting is on.
  static void RingBell();
  int TextLength() const { return static_cast<int>(m_text.size()); }
  bool IsAligned() const { return (m_dwFlags & (kEntryRightJustified | kEntryCentred)) != 0; }
  void InvalidateAll();

 private:
  // A device context of the window with its font selected; released by the
  // caller through ReleaseEditDc.
  HDC AcquireEditDc(HGDIOBJ *previousFont) const;
  void ReleaseEditDc(HDC dc, HGDIOBJ previousFont) const;
  RECT EditClientRect() const;
  int CaretPixelWidth(HDC dc) const;
  void MouseTrack(int x, bool timerStep);
  void OnAutoscrollTimer();
};
