// Wrappers of the tab control, the tree view and the trackbar: each call is
// one message to the control.
#pragma once

#include <cstring>

#include "platform/mfc/image_list.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/comctl/common_controls.h"
#include "platform/win32/comctl/tab_control.h"
#include "platform/win32/comctl/trackbar.h"
#include "platform/win32/comctl/tree_view.h"
#include "platform/win32/user/window_procedure.h"

// Like the two wrappers below, it adds no fields: items and selection live in the control, so a
// window must be attached before the message calls are made.
class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
    // Registers the common control window classes; without that, creating a window by the class
    // name below could fail.
    InitCommonControls();
    return CWnd::Create(WC_TABCONTROLA, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  using CWnd::Create;
  LONG InsertItem(int nItem, LPCSTR lpszItem, int nImage = -1) {
    // The image field counts only when its mask bit is set, so the default -1 inserts a tab
    // without touching images. The const_cast is needed because TCITEMA serves reads as well and
    // has a writable text pointer; an insert only reads it.
    TCITEMA item{TCIF_TEXT | (nImage >= 0 ? UINT(TCIF_IMAGE) : 0u), 0, 0, const_cast<LPSTR>(lpszItem), 0, nImage, 0};
    return LONG(::SendMessageA(m_hWnd, TCM_INSERTITEMA, WPARAM(nItem), reinterpret_cast<LPARAM>(&item)));
  }
  BOOL DeleteItem(int nItem) { return BOOL(::SendMessageA(m_hWnd, TCM_DELETEITEM, WPARAM(nItem), 0)); }
  BOOL DeleteAllItems() { return BOOL(::SendMessageA(m_hWnd, TCM_DELETEALLITEMS, 0, 0)); }
  int GetItemCount() const { return int(::SendMessageA(m_hWnd, TCM_GETITEMCOUNT, 0, 0)); }
  // The caller sets pItem->mask to choose the fields; to read text it must also supply a buffer
  // and its size.
  BOOL GetItem(int nItem, TCITEMA *pItem) const {
    return BOOL(::SendMessageA(m_hWnd, TCM_GETITEMA, WPARAM(nItem), reinterpret_cast<LPARAM>(pItem)));
  }
  BOOL SetItem(int nItem, TCITEMA *pItem) {
    return BOOL(::SendMessageA(m_hWnd, TCM_SETITEMA, WPARAM(nItem), reinterpret_cast<LPARAM>(pItem)));
  }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const {
    return BOOL(::SendMessageA(m_hWnd, TCM_GETITEMRECT, WPARAM(nItem), reinterpret_cast<LPARAM>(lpRect)));
  }
  int GetCurSel() const { return int(::SendMessageA(m_hWnd, TCM_GETCURSEL, 0, 0)); }
  // Returns the index selected before, or -1 if there was none. The parent gets no TCN_SELCHANGE
  // for a change made this way, so callers must switch pages themselves.
  int SetCurSel(int nItem) { return int(::SendMessageA(m_hWnd, TCM_SETCURSEL, WPARAM(nItem), 0)); }
  // Converts in place: with bLarger TRUE a display area becomes the window rectangle that
  // surrounds it, with FALSE a window rectangle becomes its display area.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) {
    ::SendMessageA(m_hWnd, TCM_ADJUSTRECT, WPARAM(bLarger), reinterpret_cast<LPARAM>(lpRect));
  }
  CSize SetItemSize(CSize size) {
    // Width and height travel as the low and high 16 bits of one value, and the former size comes
    // back the same way: 80 by 20 is 0x00140050, whose low word is 80 and high word 20.
    const LRESULT old = ::SendMessageA(m_hWnd, TCM_SETITEMSIZE, 0, MAKELPARAM(size.cx, size.cy));
    return CSize(LOWORD(old), HIWORD(old));
  }
  void SetPadding(CSize size) { ::SendMessageA(m_hWnd, TCM_SETPADDING, 0, MAKELPARAM(size.cx, size.cy)); }
  int GetRowCount() const { return int(::SendMessageA(m_hWnd, TCM_GETROWCOUNT, 0, 0)); }
  // Gives the tab's index or -1; the control also writes what was hit into the structure's flags.
  int HitTest(TCHITTESTINFO *pHitTestInfo) const {
    return int(::SendMessageA(m_hWnd, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
  // The list stays the caller's; the control only draws from it.
  HIMAGELIST SetImageList(CImageList *pImageList) {
    // A null pImageList sends a null handle, which takes the present list off. The result is the
    // handle set before.
    return reinterpret_cast<HIMAGELIST>(
        ::SendMessageA(m_hWnd, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
  }
};

class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
    InitCommonControls();
    return CWnd::Create(WC_TREEVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  using CWnd::Create;
  HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST) {
    // Only the text is marked valid in the mask, so images and item data need the structure
    // overload or a later SetItem or SetItemData.
    TVINSERTSTRUCTA insert{hParent, hInsertAfter, {TVIF_TEXT, nullptr, 0, 0, const_cast<LPSTR>(lpszItem), 0, 0, 0, 0, 0}};
    return InsertItem(&insert);
  }
  HTREEITEM InsertItem(TVINSERTSTRUCTA *lpInsertStruct) {
    return reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
  }
  BOOL DeleteItem(HTREEITEM hItem) { return BOOL(::SendMessageA(m_hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(hItem))); }
  // Deleting an item takes its descendants with it, so deleting the root empties the tree.
  BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
  BOOL Expand(HTREEITEM hItem, UINT nCode) {
    return BOOL(::SendMessageA(m_hWnd, TVM_EXPAND, nCode, reinterpret_cast<LPARAM>(hItem)));
  }
  BOOL GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
    // TVM_GETITEMRECT has no parameter left for the item, so its handle goes in at the start of
    // the rectangle that the control then overwrites. Use the rectangle only when the result is
    // TRUE; an item under a collapsed parent has none.
    memcpy(lpRect, &hItem, sizeof hItem);
    return BOOL(::SendMessageA(m_hWnd, TVM_GETITEMRECT, WPARAM(bTextOnly), reinterpret_cast<LPARAM>(lpRect)));
  }
  UINT GetCount() const { return UINT(::SendMessageA(m_hWnd, TVM_GETCOUNT, 0, 0)); }
  UINT GetIndent() const { return UINT(::SendMessageA(m_hWnd, TVM_GETINDENT, 0, 0)); }
  void SetIndent(UINT nIndent) { ::SendMessageA(m_hWnd, TVM_SETINDENT, nIndent, 0); }
  // The TVGN_ code picks the relation to hItem. The root and caret queries do not depend on an
  // item, which is why their wrappers pass null.
  HTREEITEM GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_GETNEXTITEM, nCode, reinterpret_cast<LPARAM>(hItem)));
  }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
  HTREEITEM GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  BOOL SelectItem(HTREEITEM hItem) {
    // TVGN_CARET moves the selection itself; a null hItem clears it.
    return BOOL(::SendMessageA(m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(hItem)));
  }
  BOOL GetItem(TVITEMA *pItem) const { return BOOL(::SendMessageA(m_hWnd, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(pItem))); }
  BOOL SetItem(TVITEMA *pItem) { return BOOL(::SendMessageA(m_hWnd, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(pItem))); }
  DWORD_PTR GetItemData(HTREEITEM hItem) const {
    TVITEMA item{TVIF_PARAM, hItem, 0, 0, nullptr, 0, 0, 0, 0, 0};
    // A failed read and a stored 0 both give 0, so callers that must tell them apart need GetItem.
    return GetItem(&item) ? DWORD_PTR(item.lParam) : 0;
  }
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    // With TVIF_PARAM alone in the mask, the item's text, images and state stay as they are.
    TVITEMA item{TVIF_PARAM, hItem, 0, 0, nullptr, 0, 0, 0, 0, LPARAM(dwData)};
    return SetItem(&item);
  }
  HTREEITEM HitTest(TVHITTESTINFO *pHitTestInfo) const {
    return reinterpret_cast<HTREEITEM>(::SendMessageA(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
  }
  BOOL EnsureVisible(HTREEITEM hItem) {
    // FALSE is not a sure sign of failure: the control also gives it when no scrolling was needed
    // or when parents had to be expanded.
    return BOOL(::SendMessageA(m_hWnd, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(hItem)));
  }
  HIMAGELIST SetImageList(CImageList *pImageList, int) {
    return reinterpret_cast<HIMAGELIST>(
        ::SendMessageA(m_hWnd, TVM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(pImageList ? pImageList->m_hImageList : nullptr)));
  }
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
    InitCommonControls();
    return CWnd::Create(TRACKBAR_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  using CWnd::Create;
  int GetPos() const { return int(::SendMessageA(m_hWnd, TBM_GETPOS, 0, 0)); }
  // TRUE asks for a redraw, so the thumb moves at once.
  void SetPos(int nPos) { ::SendMessageA(m_hWnd, TBM_SETPOS, TRUE, nPos); }
  // The lower bound is set without a redraw and bRedraw goes with the upper one, so the slider is
  // not repainted for a half-changed range.
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    ::SendMessageA(m_hWnd, TBM_SETRANGEMIN, FALSE, nMin);
    ::SendMessageA(m_hWnd, TBM_SETRANGEMAX, bRedraw, nMax);
  }
  void GetRange(int &nMin, int &nMax) const {
    nMin = int(::SendMessageA(m_hWnd, TBM_GETRANGEMIN, 0, 0));
    nMax = int(::SendMessageA(m_hWnd, TBM_GETRANGEMAX, 0, 0));
  }
  // Returns the former page size, the step for Page Up, Page Down and clicks in the channel; the
  // line size is the step for the arrow keys.
  int SetPageSize(int nSize) { return int(::SendMessageA(m_hWnd, TBM_SETPAGESIZE, 0, nSize)); }
  int GetPageSize() const { return int(::SendMessageA(m_hWnd, TBM_GETPAGESIZE, 0, 0)); }
  int SetLineSize(int nSize) { return int(::SendMessageA(m_hWnd, TBM_SETLINESIZE, 0, nSize)); }
  int GetLineSize() const { return int(::SendMessageA(m_hWnd, TBM_GETLINESIZE, 0, 0)); }
};
