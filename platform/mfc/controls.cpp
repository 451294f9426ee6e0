// The control wrappers: thin message calls, owner-draw reflection, and the
// check list box's own drawing and clicks.
#include "platform/mfc/controls.h"

#include <algorithm>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/scroll_bar.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/virtual_keys.h"
#include "platform/win32/user/window_procedure.h"

// Turns method calls on list boxes, edits, buttons and the like into window messages, so the state
// lives in the controls and the objects add little of their own. Owner-draw messages reflected by
// the parent arrive in OnChildNotify and are passed to virtuals that a derived class overrides.
// The check list box is the exception: it keeps check and enabled states in a vector beside the
// control's items. Its WindowProc watches the messages that add and remove items so that index i
// means the same row in both.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

namespace {

LPARAM Text(LPCSTR text) { return reinterpret_cast<LPARAM>(text); }

// The owner-draw questions a list or combo box answers through its
// virtuals; FALSE for other messages.
template <class Control>
BOOL AnswerOwnerDraw(Control &control, UINT message, LPARAM lParam, LRESULT *pResult) {
  // Drawing, measuring and deleting answer TRUE through pResult, while a comparison answers the
  // order that CompareItem found.
  switch (message) {
    case WM_DRAWITEM: control.DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: control.MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM:
      *pResult = control.CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam));
      return TRUE;
    case WM_DELETEITEM: control.DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    // pResult is left alone here, so the caller can pass the message on to CWnd.
    default: return FALSE;
  }
  *pResult = TRUE;
  return TRUE;
}

}  // namespace

// ---- CButton ----
BOOL CButton::Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create("Button", lpszCaption, dwStyle, rect, pParentWnd, nID);
}
// 0 is unchecked, 1 checked and 2 the indeterminate state of a three-state button.
int CButton::GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int nCheck) { ::SendMessageA(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(nCheck), 0); }
UINT CButton::GetState() const { return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
void CButton::SetState(BOOL bHighlight) { ::SendMessageA(m_hWnd, BM_SETSTATE, static_cast<WPARAM>(bHighlight), 0); }
// The low byte holds the button type together with flags such as BS_LEFTTEXT, so mask further
// before comparing with a single type.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFF; }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
  ::SendMessageA(m_hWnd, BM_SETSTYLE, nStyle, static_cast<LPARAM>(bRedraw));
}

// ---- CStatic ----
BOOL CStatic::Create(LPCSTR lpszText, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID);
}
// Answers the icon shown before. Neither icon is destroyed here.
HICON CStatic::SetIcon(HICON hIcon) {
  return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_SETICON, reinterpret_cast<WPARAM>(hIcon), 0));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, STM_GETICON, 0, 0)); }

// ---- CEdit ----
BOOL CEdit::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create("Edit", "", dwStyle, rect, pParentWnd, nID);
}
void CEdit::GetSel(int &nStartChar, int &nEndChar) const {
  // The positions come back through pointers because the message's packed return value has only 16
  // bits for each.
  DWORD start = 0, end = 0;
  ::SendMessageA(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  nStartChar = static_cast<int>(start);
  nEndChar = static_cast<int>(end);
}
// 0 and -1 select the whole text; a start of -1 removes the selection.
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
  ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
  // EM_SETSEL does not scroll by itself, so the caret is brought into view separately.
  if (!bNoScroll) ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
}
// With bCanUndo FALSE the replacement cannot be undone.
void CEdit::ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo) {
  ::SendMessageA(m_hWnd, EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), Text(lpszNewText));
}
// Limits what a user can type or paste, not text set by the program; 0 means the control's
// maximum.
void CEdit::LimitText(int nChars) { ::SendMessageA(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0); }
int CEdit::GetLineCount() const { return static_cast<int>(::SendMessageA(m_hWnd, EM_GETLINECOUNT, 0, 0)); }
// Answers the index of the line's first character, -1 past the last line. A line of -1 means the
// one with the caret.
int CEdit::LineIndex(int nLine) const {
  return static_cast<int>(::SendMessageA(m_hWnd, EM_LINEINDEX, static_cast<WPARAM>(nLine), 0));
}
// EM_LINELENGTH takes a character index and answers the length of the line holding it. For the
// third line pass LineIndex(2), not 2.
int CEdit::LineLength(int nLine) const {
  return static_cast<int>(::SendMessageA(m_hWnd, EM_LINELENGTH, static_cast<WPARAM>(nLine), 0));
}
// An index of -1 asks for the line with the caret.
int CEdit::LineFromChar(int nIndex) const {
  return static_cast<int>(::SendMessageA(m_hWnd, EM_LINEFROMCHAR, static_cast<WPARAM>(nIndex), 0));
}
BOOL CEdit::CanUndo() const { return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_CANUNDO, 0, 0)); }
BOOL CEdit::Undo() { return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_UNDO, 0, 0)); }
void CEdit::EmptyUndoBuffer() { ::SendMessageA(m_hWnd, EM_EMPTYUNDOBUFFER, 0, 0); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_GETMODIFY, 0, 0)); }
void CEdit::SetModify(BOOL bModified) { ::SendMessageA(m_hWnd, EM_SETMODIFY, static_cast<WPARAM>(bModified), 0); }
BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
  return static_cast<BOOL>(::SendMessageA(m_hWnd, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly), 0));
}
void CEdit::Cut() { ::SendMessageA(m_hWnd, WM_CUT, 0, 0); }
void CEdit::Copy() { ::SendMessageA(m_hWnd, WM_COPY, 0, 0); }
void CEdit::Paste() { ::SendMessageA(m_hWnd, WM_PASTE, 0, 0); }
void CEdit::Clear() { ::SendMessageA(m_hWnd, WM_CLEAR, 0, 0); }

// ---- CScrollBar ----
int CScrollBar::GetScrollPos() const { return ::GetScrollPos(m_hWnd, SB_CTL); }
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw); }
void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw) {
  ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
}

// ---- CListBox ----
BOOL CListBox::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create("ListBox", "", dwStyle, rect, pParentWnd, nID);
}
// With LBS_SORT the item lands in sorted order, so use the returned index rather than assuming the
// end. A negative answer is an error.
int CListBox::AddString(LPCSTR lpszItem) { return static_cast<int>(::SendMessageA(m_hWnd, LB_ADDSTRING, 0, Text(lpszItem))); }
// An index of -1 appends, and the list is not sorted even with LBS_SORT.
int CListBox::InsertString(int nIndex, LPCSTR lpszItem) {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(nIndex), Text(lpszItem)));
}
// Answers the number of items left, or LB_ERR for a bad index.
int CListBox::DeleteString(UINT nIndex) { return static_cast<int>(::SendMessageA(m_hWnd, LB_DELETESTRING, nIndex, 0)); }
void CListBox::ResetContent() { ::SendMessageA(m_hWnd, LB_RESETCONTENT, 0, 0); }
int CListBox::GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
int CListBox::GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }
// -1 clears the selection, and the answer is LB_ERR in that case too. Meant for single-selection
// lists; SetSel serves the others.
int CListBox::SetCurSel(int nSelect) {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(nSelect), 0));
}
int CListBox::GetTextLen(int nIndex) const {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex), 0));
}
int CListBox::GetText(int nIndex, CString &rString) const {
  int length = GetTextLen(nIndex);
  // On a bad index rString keeps its old value.
  if (length < 0) return LB_ERR;
  // The extra character takes the terminator that the control writes, and is cut off again below.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::SendMessageA(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  rString = text.c_str();
  return length;
}
// Matches the beginning of an item, ignoring case. The search starts after the given index and
// wraps round; -1 starts at the top.
int CListBox::FindString(int nStartAfter, LPCSTR lpszItem) const {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszItem)));
}
int CListBox::FindStringExact(int nStartAfter, LPCSTR lpszItem) const {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_FINDSTRINGEXACT, static_cast<WPARAM>(nStartAfter), Text(lpszItem)));
}
// Finds by prefix as FindString does, then selects the item it found.
int CListBox::SelectString(int nStartAfter, LPCSTR lpszItem) {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszItem)));
}
int CListBox::GetSel(int nIndex) const {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_GETSEL, static_cast<WPARAM>(nIndex), 0));
}
int CListBox::SetSel(int nIndex, BOOL bSelect) {
  // Here the flag goes in wParam and the index in lParam, the reverse of the neighbouring calls.
  // An index of -1 applies to all items of a multiple-selection list.
  return static_cast<int>(::SendMessageA(m_hWnd, LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex));
}
int CListBox::GetSelCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETSELCOUNT, 0, 0)); }
std::vector<int> CListBox::GetSelItems() const {
  int count = GetSelCount();
  // A single-selection list answers LB_ERR (-1) for the count, which becomes an empty vector here.
  std::vector<int> items(static_cast<size_t>(std::max(count, 0)));
  if (count > 0)
    ::SendMessageA(m_hWnd, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data()));
  return items;
}
// An error comes back as LB_ERR, which looks the same as stored data of -1.
DWORD_PTR CListBox::GetItemData(int nIndex) const {
  return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return static_cast<int>(
      ::SendMessageA(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}
int CListBox::GetItemHeight(int nIndex) const {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex), 0));
}
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
  return static_cast<int>(
      ::SendMessageA(m_hWnd, LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0)));
}
int CListBox::GetTopIndex() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETTOPINDEX, 0, 0)); }
int CListBox::SetTopIndex(int nIndex) {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_SETTOPINDEX, static_cast<WPARAM>(nIndex), 0));
}
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
  return static_cast<int>(
      ::SendMessageA(m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}
void CListBox::SetHorizontalExtent(int cxExtent) {
  ::SendMessageA(m_hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent), 0);
}
// The stops are in dialog template units, not pixels, and the list needs LBS_USETABSTOPS.
BOOL CListBox::SetTabStops(int nTabStops, const int *rgTabStops) {
  return static_cast<BOOL>(
      ::SendMessageA(m_hWnd, LB_SETTABSTOPS, static_cast<WPARAM>(nTabStops), reinterpret_cast<LPARAM>(rgTabStops)));
}
int CListBox::Dir(UINT attr, LPCSTR lpszWildCard) {
  return static_cast<int>(::SendMessageA(m_hWnd, LB_DIR, attr, Text(lpszWildCard)));
}
// The owner-draw defaults do nothing; a derived class overrides those its style calls for.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
// 0 means the two items sort as equal.
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) {}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  // The virtuals get the first look; other messages go on to CWnd.
  if (AnswerOwnerDraw(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CComboBox ----
BOOL CComboBox::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  return CWnd::Create("ComboBox", "", dwStyle, rect, pParentWnd, nID);
}
int CComboBox::AddString(LPCSTR lpszString) {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_ADDSTRING, 0, Text(lpszString)));
}
int CComboBox::InsertString(int nIndex, LPCSTR lpszString) {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(nIndex), Text(lpszString)));
}
int CComboBox::DeleteString(UINT nIndex) { return static_cast<int>(::SendMessageA(m_hWnd, CB_DELETESTRING, nIndex, 0)); }
void CComboBox::ResetContent() { ::SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0); }
int CComboBox::GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
int CComboBox::GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
// -1 clears the selection and the edit field.
int CComboBox::SetCurSel(int nSelect) {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(nSelect), 0));
}
int CComboBox::GetLBTextLen(int nIndex) const {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex), 0));
}
void CComboBox::GetLBText(int nIndex, CString &rString) const {
  int length = GetLBTextLen(nIndex);
  // Unlike CListBox::GetText there is no return value to tell of an error, so the string is
  // emptied.
  if (length < 0) {
    rString = "";
    return;
  }
  std::string text(static_cast<size_t>(length) + 1, '\0');
  ::SendMessageA(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  rString = text.c_str();
}
int CComboBox::FindString(int nStartAfter, LPCSTR lpszString) const {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszString)));
}
int CComboBox::FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), Text(lpszFind)));
}
int CComboBox::SelectString(int nStartAfter, LPCSTR lpszString) {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), Text(lpszString)));
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
  return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return static_cast<int>(
      ::SendMessageA(m_hWnd, CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}
// An index of -1 asks for the height of the selection field instead of a list item.
int CComboBox::GetItemHeight(int nIndex) const {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex), 0));
}
int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
  return static_cast<int>(
      ::SendMessageA(m_hWnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), MAKELPARAM(cyItemHeight, 0)));
}
void CComboBox::ShowDropDown(BOOL bShowIt) { ::SendMessageA(m_hWnd, CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt), 0); }
BOOL CComboBox::GetDroppedState() const {
  return static_cast<BOOL>(::SendMessageA(m_hWnd, CB_GETDROPPEDSTATE, 0, 0));
}
BOOL CComboBox::SetEditSel(int nStartChar, int nEndChar) {
  // Both positions share lParam as 16-bit words. An end of -1 becomes 0xFFFF, which selects to the
  // end of the text.
  return static_cast<BOOL>(::SendMessageA(
      m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(nStartChar), static_cast<WORD>(nEndChar))));
}
BOOL CComboBox::LimitText(int nMaxChars) {
  return static_cast<BOOL>(::SendMessageA(m_hWnd, CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars), 0));
}
void CComboBox::SetHorizontalExtent(UINT nExtent) { ::SendMessageA(m_hWnd, CB_SETHORIZONTALEXTENT, nExtent, 0); }
int CComboBox::SetDroppedWidth(UINT nWidth) {
  return static_cast<int>(::SendMessageA(m_hWnd, CB_SETDROPPEDWIDTH, nWidth, 0));
}
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CComboBox::CompareItem(LPCOMPAREITEMSTRUCT) { return 0; }
void CComboBox::DeleteItem(LPDELETEITEMSTRUCT) {}
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) {
  if (AnswerOwnerDraw(*this, message, lParam, pResult)) return TRUE;
  return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- CCheckListBox ----
namespace {
// Side of the check box in pixels, shared by the row height, the drawing and the click test.
constexpr int kCheckBox = 13;
}

BOOL CCheckListBox::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  // DrawItem paints the rows itself and reads their captions from the list, so both styles are
  // required; without them no window is made.
  if (!(dwStyle & LBS_OWNERDRAWFIXED) || !(dwStyle & LBS_HASSTRINGS)) return FALSE;
  return CListBox::Create(dwStyle, rect, pParentWnd, nID);
}

// Grows the vector on demand with default states. The index must not be negative, and the
// reference holds only until the vector next changes size.
CCheckListBox::ItemState &CCheckListBox::At(int nIndex) {
  if (nIndex >= static_cast<int>(m_items.size())) m_items.resize(static_cast<size_t>(nIndex) + 1);
  return m_items[static_cast<size_t>(nIndex)];
}

void CCheckListBox::SetCheck(int nIndex, int nCheck) {
  // Checked against the control's count, so At never makes states for rows that do not exist.
  if (nIndex < 0 || nIndex >= GetCount()) return;
  At(nIndex).check = nCheck;
  RECT item;
  if (GetItemRect(nIndex, &item) != LB_ERR) ::InvalidateRect(m_hWnd, &item, FALSE);
}

// A row with no stored state yet reads as unchecked.
int CCheckListBox::GetCheck(int nIndex) const {
  return nIndex >= 0 && nIndex < static_cast<int>(m_items.size()) ? m_items[static_cast<size_t>(nIndex)].check : 0;
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  At(nIndex).enabled = bEnabled != 0;
}

BOOL CCheckListBox::IsEnabled(int nIndex) const {
  // Rows without a stored state count as enabled, and so does an index out of range.
  return nIndex < 0 || nIndex >= static_cast<int>(m_items.size()) || m_items[static_cast<size_t>(nIndex)].enabled;
}

void CCheckListBox::Toggle(int nIndex) {
  if (!IsEnabled(nIndex)) return;
  // Both 0 and 2 become 1, and 1 becomes 0.
  SetCheck(nIndex, GetCheck(nIndex) == 1 ? 0 : 1);
  // The parent hears of it after the state has changed, so its handler reads the new value from
  // GetCheck.
  if (CWnd *parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), CLBN_CHKCHANGE),
                        reinterpret_cast<LPARAM>(m_hWnd));
}

void CCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  // At least 15 pixels, the box plus one above and below; a taller row is kept.
  lpMeasureItemStruct->itemHeight = std::max<UINT>(lpMeasureItemStruct->itemHeight, kCheckBox + 2);
}

// A row's state is erased in WindowProc, so nothing is left to free here.
void CCheckListBox::DeleteItem(LPDELETEITEMSTRUCT) {}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  const DRAWITEMSTRUCT &item = *lpDrawItemStruct;
  // An item id of -1 comes when an empty list has the focus; there is no row to draw.
  if (static_cast<int>(item.itemID) < 0) return;
  // Centred in the row: for one from 40 to 56 the spare 3 pixels halve to 1, so the box starts at
  // 41.
  RECT box{item.rcItem.left + 1, item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - kCheckBox) / 2, 0, 0};
  box.right = box.left + kCheckBox;
  box.bottom = box.top + kCheckBox;
  int check = GetCheck(static_cast<int>(item.itemID));
  // State 2 is drawn checked and greyed, which looks the same as a checked row that is disabled.
  UINT look = DFCS_BUTTONCHECK | (check ? DFCS_CHECKED : 0u) |
              (check == 2 || !IsEnabled(static_cast<int>(item.itemID)) ? DFCS_INACTIVE : 0u);
  RECT text = item.rcItem;
  text.left = box.right + 3;
  bool selected = (item.itemState & ODS_SELECTED) != 0;
  // The whole row gets the window colour first, then the part right of the box its own, so the
  // highlight does not run under the box.
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_WINDOW));
  FillRect(item.hDC, &text, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  DrawFrameControl(item.hDC, &box, DFC_BUTTON, look);
  CString caption;
  GetText(static_cast<int>(item.itemID), caption);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  text.left += 1;
  // DT_NOPREFIX shows an ampersand in a caption as it is.
  DrawText(item.hDC, caption, caption.GetLength(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &text);
}

// Works on the messages rather than on AddString and its kin, so items added by a plain
// SendMessage keep their states in step too.
LRESULT CCheckListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: {
      int x = GET_X_LPARAM(lParam);
      LRESULT hit = ::SendMessageA(m_hWnd, LB_ITEMFROMPOINT, 0, lParam);
      // A high word other than 0 means the point is not over an item. The box's zone is the first
      // 15 pixels; the click then goes on to the list, which selects the row as usual.
      if (HIWORD(hit) == 0 && x < kCheckBox + 2) Toggle(LOWORD(hit));
      break;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && GetCurSel() >= 0) {
        Toggle(GetCurSel());
        // The key is used up here, so the list does not act on the space as well.
        return 0;
      }
      break;
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // The list goes first because only it knows where a sorted item lands. Adding B between A
      // and C answers 1, and C's state moves on to 2.
      LRESULT index = CListBox::WindowProc(message, wParam, lParam);
      // A shorter vector needs no entry, since missing ones read as the default state; an error
      // index is negative and changes nothing.
      if (index >= 0 && index <= static_cast<LRESULT>(m_items.size()))
        m_items.insert(m_items.begin() + index, ItemState{});
      return index;
    }
    case LB_DELETESTRING: {
      LRESULT left = CListBox::WindowProc(message, wParam, lParam);
      // Erased only once the list has really removed the item, so a failed call leaves the states
      // aligned.
      if (left != LB_ERR && wParam < m_items.size()) m_items.erase(m_items.begin() + static_cast<long>(wParam));
      return left;
    }
    case LB_RESETCONTENT: m_items.clear(); break;
    default: break;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}
