// CListCtrl: the list view control as the class library offers it; each
// call is one message to the control.
#pragma once

#include "platform/mfc/geometry.h"
#include "platform/mfc/image_list.h"
#include "platform/mfc/string.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/list_view.h"
#include "platform/win32/user/window_procedure.h"

// Adds no fields to CWnd: items, columns and colours live in the control, and const on a method
// only means that the C++ object stays unchanged. Convenience overloads build a structure and go
// through the pointer-taking ones, which leave the choice of mask to the caller. Results are the
// control's raw replies cast to the declared type, so failure shows as FALSE, 0 or -1 depending on
// the message, not as an exception.
class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  // Declaring this hides the base class's Create overloads, which the using line below brings back
  // into reach.
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID);
  using CWnd::Create;

  COLORREF GetBkColor() const { return COLORREF(Send(LVM_GETBKCOLOR, 0, 0)); }
  BOOL SetBkColor(COLORREF cr) { return BOOL(Send(LVM_SETBKCOLOR, 0, LPARAM(cr))); }
  COLORREF GetTextColor() const { return COLORREF(Send(LVM_GETTEXTCOLOR, 0, 0)); }
  BOOL SetTextColor(COLORREF cr) { return BOOL(Send(LVM_SETTEXTCOLOR, 0, LPARAM(cr))); }
  COLORREF GetTextBkColor() const { return COLORREF(Send(LVM_GETTEXTBKCOLOR, 0, 0)); }
  BOOL SetTextBkColor(COLORREF cr) { return BOOL(Send(LVM_SETTEXTBKCOLOR, 0, LPARAM(cr))); }
  HIMAGELIST GetImageList(int nImageList) const {
    return reinterpret_cast<HIMAGELIST>(Send(LVM_GETIMAGELIST, WPARAM(nImageList), 0));
  }
  // Without LVS_SHAREIMAGELISTS the control destroys the list with itself;
  // the CImageList's own destroy then finds it gone and does nothing.
  HIMAGELIST SetImageList(CImageList *pImageList, int nImageListType) {
    // A null pImageList sends a null handle, which takes the current list off the control. The
    // result is the handle that was replaced, or null if there was none.
    return reinterpret_cast<HIMAGELIST>(Send(LVM_SETIMAGELIST, WPARAM(nImageListType),
                                             reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
  }

  int GetItemCount() const { return int(Send(LVM_GETITEMCOUNT, 0, 0)); }
  // Adds no items to an ordinary list, where it only lets the control reserve room; with
  // LVS_OWNERDATA it sets the number of virtual items.
  void SetItemCount(int nItems) { Send(LVM_SETITEMCOUNT, WPARAM(nItems), 0); }
  // The caller sets mask, iItem and iSubItem beforehand, and for text also a buffer and its
  // length; the control fills in the fields the mask names.
  BOOL GetItem(LVITEMA *pItem) const { return BOOL(Send(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(const LVITEMA *pItem) { return BOOL(Send(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
               LPARAM lParam);
  // Returns the index the item landed on, or -1 on failure. In a sorting list this can differ from
  // the index asked for, so later calls should use the result.
  int InsertItem(const LVITEMA *pItem) { return int(Send(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(pItem))); }
  // Only the text is in the mask, so the trailing zeros for state, image and data are not applied.
  int InsertItem(int nItem, LPCSTR lpszItem) { return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0); }
  int InsertItem(int nItem, LPCSTR lpszItem, int nImage) {
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
  }
  int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
  // Items after nItem move down by one, so a loop that deletes several has to run from the highest
  // index to the lowest.
  BOOL DeleteItem(int nItem) { return BOOL(Send(LVM_DELETEITEM, WPARAM(nItem), 0)); }
  BOOL DeleteAllItems() { return BOOL(Send(LVM_DELETEALLITEMS, 0, 0)); }

  CString GetItemText(int nItem, int nSubItem) const;
  int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData) {
    // With LVIF_PARAM alone in the mask, the null text and the zeros leave the item's other
    // attributes as they are. The value belongs to the whole item, hence sub-item 0; GetItemData
    // reads it back.
    return SetItem(nItem, 0, LVIF_PARAM, nullptr, 0, 0, 0, LPARAM(dwData));
  }
  // Only the bits in nMask are reported; a state left out of it reads as clear even when it is
  // set.
  UINT GetItemState(int nItem, UINT nMask) const { return UINT(Send(LVM_GETITEMSTATE, WPARAM(nItem), LPARAM(nMask))); }
  // Only state and stateMask of the structure matter here, as the item is named by nItem; bits
  // outside stateMask keep their value.
  BOOL SetItemState(int nItem, LVITEMA *pItem) { return BOOL(Send(LVM_SETITEMSTATE, WPARAM(nItem), reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  // The search begins after nItem, so -1 includes the first item. To walk a selection, pass each
  // result back in until -1 is returned.
  int GetNextItem(int nItem, int nFlags) const { return int(Send(LVM_GETNEXTITEM, WPARAM(nItem), MAKELPARAM(nFlags, 0))); }
  UINT GetSelectedCount() const { return UINT(Send(LVM_GETSELECTEDCOUNT, 0, 0)); }
  int GetSelectionMark() const { return int(Send(LVM_GETSELECTIONMARK, 0, 0)); }
  int SetSelectionMark(int iIndex) { return int(Send(LVM_SETSELECTIONMARK, 0, LPARAM(iIndex))); }

  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect &ref) const;
  BOOL GetItemPosition(int nItem, LPPOINT lpPoint) const {
    return BOOL(Send(LVM_GETITEMPOSITION, WPARAM(nItem), reinterpret_cast<LPARAM>(lpPoint)));
  }
  int GetStringWidth(LPCSTR lpsz) const { return int(Send(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(lpsz))); }
  int HitTest(LVHITTESTINFO *pHitTestInfo) const { return int(Send(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo))); }
  int HitTest(CPoint pt, UINT *pFlags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO *pInfo) { return int(Send(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(pInfo))); }
  // As with GetNextItem, the item nStart itself is skipped and the default of -1 searches from the
  // first; no match gives -1.
  int FindItem(LVFINDINFOA *pFindInfo, int nStart = -1) const {
    return int(Send(LVM_FINDITEMA, WPARAM(nStart), reinterpret_cast<LPARAM>(pFindInfo)));
  }
  // The callback is handed the two items' data values, not their indexes, so SetItemData or an
  // insertion with LVIF_PARAM has to come first. dwData reaches it unchanged as the third
  // argument.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return BOOL(Send(LVM_SORTITEMS, WPARAM(dwData), reinterpret_cast<LPARAM>(pfnCompare)));
  }

  BOOL EnsureVisible(int nItem, BOOL bPartialOK) { return BOOL(Send(LVM_ENSUREVISIBLE, WPARAM(nItem), LPARAM(bPartialOK))); }
  BOOL Scroll(CSize size) { return BOOL(Send(LVM_SCROLL, WPARAM(size.cx), LPARAM(size.cy))); }
  // Both ends are included, and the items are only marked for repainting; they are drawn when the
  // window next paints.
  BOOL RedrawItems(int nFirst, int nLast) { return BOOL(Send(LVM_REDRAWITEMS, WPARAM(nFirst), LPARAM(nLast))); }
  BOOL Update(int nItem) { return BOOL(Send(LVM_UPDATE, WPARAM(nItem), 0)); }
  BOOL Arrange(UINT nCode) { return BOOL(Send(LVM_ARRANGE, WPARAM(nCode), 0)); }
  int GetTopIndex() const { return int(Send(LVM_GETTOPINDEX, 0, 0)); }
  int GetCountPerPage() const { return int(Send(LVM_GETCOUNTPERPAGE, 0, 0)); }
  BOOL GetOrigin(LPPOINT lpPoint) const { return BOOL(Send(LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(lpPoint))); }
  BOOL GetViewRect(LPRECT lpRect) const { return BOOL(Send(LVM_GETVIEWRECT, 0, reinterpret_cast<LPARAM>(lpRect))); }

  // The caller picks the wanted fields through the mask in pColumn, and supplies a buffer and its
  // length when asking for the heading.
  BOOL GetColumn(int nCol, LVCOLUMNA *pColumn) const {
    return BOOL(Send(LVM_GETCOLUMNA, WPARAM(nCol), reinterpret_cast<LPARAM>(pColumn)));
  }
  BOOL SetColumn(int nCol, const LVCOLUMNA *pColumn) {
    return BOOL(Send(LVM_SETCOLUMNA, WPARAM(nCol), reinterpret_cast<LPARAM>(pColumn)));
  }
  int GetColumnWidth(int nCol) const { return int(Send(LVM_GETCOLUMNWIDTH, WPARAM(nCol), 0)); }
  // Only the low 16 bits of cx travel, which is enough for the special negative widths:
  // LVSCW_AUTOSIZE_USEHEADER, -2, goes out as 0xFFFE.
  BOOL SetColumnWidth(int nCol, int cx) { return BOOL(Send(LVM_SETCOLUMNWIDTH, WPARAM(nCol), MAKELPARAM(cx, 0))); }
  int InsertColumn(int nCol, const LVCOLUMNA *pColumn) {
    return int(Send(LVM_INSERTCOLUMNA, WPARAM(nCol), reinterpret_cast<LPARAM>(pColumn)));
  }
  // A width of -1 leaves the column as wide as its heading; a sub-item of
  // -1 shows the column's own position.
  int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
  BOOL DeleteColumn(int nCol) { return BOOL(Send(LVM_DELETECOLUMN, WPARAM(nCol), 0)); }

 private:
  // SendMessageA returns only after the control has handled the message, which is why callers may
  // pass pointers to locals. The ANSI messages go with the ANSI structures used throughout the
  // class; a call before creation has no window to reach.
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) const { return ::SendMessageA(m_hWnd, message, wParam, lParam); }
};
