// The class library's wrappers of the standard controls: each call is the
// control's own message. CListBox and CComboBox take their owner-draw
// questions back from the parent (DrawItem, MeasureItem, CompareItem,
// DeleteItem); CCheckListBox draws a check box before each item and toggles
// it on a click in the box or the space bar.
#pragma once

#include <vector>

#include "platform/mfc/wnd.h"
#include "platform/win32/user/controls/controls.h"

// Gives the standard button, static, edit, scroll bar, list and combo controls an object with
// typed calls that work through the window it holds. For list and combo boxes some traffic runs
// the other way: owner-draw questions arrive at OnChildNotify and go on to virtual methods for a
// derived class to override. The check list box stands on that path and also takes input in its
// window procedure. Its check and enabled states live in a vector beside the control's own items,
// so the two have to change in step.
class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  using CWnd::Create;
  BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetState() const;
  void SetState(BOOL bHighlight);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE);
};

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  using CWnd::Create;
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID = 0xFFFF);
  HICON SetIcon(HICON hIcon);
  HICON GetIcon() const;
};

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  void GetSel(int &nStartChar, int &nEndChar) const;
  // Positions count characters from 0 and the end is exclusive: 2, 5 selects three characters. 0,
  // -1 selects the whole text, and a start of -1 drops the selection.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE);
  void LimitText(int nChars = 0);
  int GetLineCount() const;
  int LineIndex(int nLine = -1) const;
  int LineLength(int nLine = -1) const;
  int LineFromChar(int nIndex = -1) const;
  BOOL CanUndo() const;
  BOOL Undo();
  void EmptyUndoBuffer();
  BOOL GetModify() const;
  void SetModify(BOOL bModified = TRUE);
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  void Cut();
  void Copy();
  void Paste();
  void Clear();
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  int GetScrollPos() const;
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE);
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  int AddString(LPCSTR lpszItem);
  int InsertString(int nIndex, LPCSTR lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  // -1 clears the selection, and the control then answers LB_ERR although nothing failed. Meant
  // for a single-selection list; SetSel serves the multiple one.
  int SetCurSel(int nSelect);
  int GetText(int nIndex, CString &rString) const;
  int GetTextLen(int nIndex) const;
  // Matches the start of an item, ignoring case. The search begins after nStartAfter and wraps to
  // the top: 4 tests item 5 first, -1 starts at item 0.
  int FindString(int nStartAfter, LPCSTR lpszItem) const;
  int FindStringExact(int nStartAfter, LPCSTR lpszItem) const;
  int SelectString(int nStartAfter, LPCSTR lpszItem);
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);
  int GetSelCount() const;
  std::vector<int> GetSelItems() const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  int GetItemHeight(int nIndex) const;
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  int GetTopIndex() const;
  int SetTopIndex(int nIndex);
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  void SetHorizontalExtent(int cxExtent);
  BOOL SetTabStops(int nTabStops, const int *rgTabStops);
  int Dir(UINT attr, LPCSTR lpszWildCard);

  // Owner draw: the parent's questions about this list come here.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  // A fixed-height list asks this while it is being created, so an object attached to an existing
  // list comes too late to answer.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  // The sign of the answer places the first item before or after the second, 0 meaning equal; a
  // sorted owner-draw list without strings depends on it for its order.
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  int AddString(LPCSTR lpszString);
  int InsertString(int nIndex, LPCSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  void GetLBText(int nIndex, CString &rString) const;
  int GetLBTextLen(int nIndex) const;
  int FindString(int nStartAfter, LPCSTR lpszString) const;
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCSTR lpszString);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  int GetItemHeight(int nIndex) const;
  // Index -1 sets the height of the selection field; 0 or above sets that of the list items.
  int SetItemHeight(int nIndex, UINT cyItemHeight);
  void ShowDropDown(BOOL bShowIt = TRUE);
  BOOL GetDroppedState() const;
  BOOL SetEditSel(int nStartChar, int nEndChar);
  BOOL LimitText(int nMaxChars);
  void SetHorizontalExtent(UINT nExtent);
  int SetDroppedWidth(UINT nWidth);

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  virtual int CompareItem(LPCOMPAREITEMSTRUCT lpCompareItemStruct);
  virtual void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct);

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
};

// The check box's state changed by the user (sent to the parent as a
// WM_COMMAND notification).
#define CLBN_CHKCHANGE 40

class CCheckListBox : public CListBox {
  DECLARE_DYNAMIC(CCheckListBox)
 public:
  using CListBox::Create;
  // The list must be owner-drawn with strings (LBS_OWNERDRAWFIXED |
  // LBS_HASSTRINGS); FALSE otherwise.
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  // nCheck 0, 1, or 2 (indeterminate).
  void SetCheck(int nIndex, int nCheck);
  int GetCheck(int nIndex) const;
  void Enable(int nIndex, BOOL bEnabled = TRUE);
  BOOL IsEnabled(int nIndex) const;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;
  void DeleteItem(LPDELETEITEMSTRUCT lpDeleteItemStruct) override;

 protected:
  // Clicks and keys go to the list's own window, not to the parent, so they are caught here rather
  // than in OnChildNotify.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The defaults are the state of an item nobody has touched: unchecked and enabled.
  struct ItemState {
    int check = 0;
    bool enabled = true;
  };
  // Kept per item index; moved as items come and go.
  std::vector<ItemState> m_items;
  // Take the reference again after items come or go, since a change in the vector's size can leave
  // it dangling.
  ItemState &At(int nIndex);
  void Toggle(int nIndex);
};
