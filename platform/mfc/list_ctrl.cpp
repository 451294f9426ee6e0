/*
 * Turns loose arguments into the structures that list view messages take, and picks single values
 * out of those that come back. The methods fill a structure on the stack and either hand it to the
 * pointer-taking overload in the header or send it themselves; the send is synchronous, so the
 * structure outlives its use. In item and column structures the mask says which fields count, and
 * the rest hold fillers. The window has to be created before the other calls can reach a control.
 */
#include "platform/mfc/list_ctrl.h"

#include <vector>

IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD dwStyle, const RECT &rect, CWnd *pParentWnd, UINT nID) {
  // Registers the list view's window class; without it the creation below can fail because the
  // class name is unknown.
  InitCommonControls();
  return CWnd::Create(WC_LISTVIEWA, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CListCtrl::SetItem(int nItem, int nSubItem, UINT nMask, LPCSTR lpszItem, int nImage, UINT nState,
                        UINT nStateMask, LPARAM lParam) {
  // The cast drops const only because LVITEMA serves reading and writing alike; setting an item
  // only reads the text.
  LVITEMA item{nMask, nItem, nSubItem, nState, nStateMask, const_cast<LPSTR>(lpszItem), 0, nImage, lParam, 0};
  return SetItem(&item);
}

int CListCtrl::InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                          LPARAM lParam) {
  LVITEMA item{nMask, nItem, 0, nState, nStateMask, const_cast<LPSTR>(lpszItem), 0, nImage, lParam, 0};
  return InsertItem(&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const {
  // Asked with a growing buffer until the text no longer fills it.
  for (int size = 256;; size *= 2) {
    // Zero-filled, so a failed request that writes nothing gives an empty string.
    std::vector<char> buffer(size_t(size), '\0');
    const int n = GetItemText(nItem, nSubItem, buffer.data(), size);
    // A text of 255 characters fills the 256-byte buffer up to its NUL and can't be told from a
    // cut one, so it is asked for again with 512. Growth stops at 1048576 bytes, where the text is
    // returned even if cut.
    if (n < size - 1 || size >= (1 << 20)) return CString(buffer.data());
  }
}

int CListCtrl::GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const {
  // The mask stays 0 because this message is about text by definition; it takes the sub-item,
  // buffer and length from the structure and the item from wParam.
  LVITEMA item{0, nItem, nSubItem, 0, 0, lpszText, nLen, 0, 0, 0};
  return int(Send(LVM_GETITEMTEXTA, WPARAM(nItem), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
  LVITEMA item{0, nItem, nSubItem, 0, 0, const_cast<LPSTR>(lpszText), 0, 0, 0, 0};
  return BOOL(Send(LVM_SETITEMTEXTA, WPARAM(nItem), reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
  LVITEMA item{LVIF_PARAM, nItem, 0, 0, 0, nullptr, 0, 0, 0, 0};
  // A failed lookup gives 0, the same answer as an item whose stored value is 0.
  return GetItem(&item) ? DWORD_PTR(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
  LVITEMA item{LVIF_STATE, nItem, 0, nState, nMask, nullptr, 0, 0, 0, 0};
  return SetItemState(nItem, &item);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
  if (!lpRect) return FALSE;
  // The rectangle works both ways: its left field carries the wanted part in, and the control
  // overwrites all four fields with the answer.
  lpRect->left = LONG(nCode);
  return BOOL(Send(LVM_GETITEMRECT, WPARAM(nItem), reinterpret_cast<LPARAM>(lpRect)));
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, CRect &ref) const {
  // Here too the input travels in the result: left names the area and top the sub-item, so
  // whatever ref held before is lost.
  ref.left = nArea;
  ref.top = iSubItem;
  return BOOL(Send(LVM_GETSUBITEMRECT, WPARAM(iItem), reinterpret_cast<LPARAM>(static_cast<RECT *>(&ref))));
}

int CListCtrl::HitTest(CPoint pt, UINT *pFlags) const {
  LVHITTESTINFO info{pt, 0, -1, 0};
  const int item = HitTest(&info);
  // Written on a miss as well, when the result is -1, so the caller can learn where outside the
  // items the point lay.
  if (pFlags) *pFlags = info.flags;
  return item;
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem) {
  LVCOLUMNA column{LVCF_TEXT | LVCF_FMT, nFormat, 0, const_cast<LPSTR>(lpszColumnHeading), 0, nSubItem};
  if (nWidth != -1) column.mask |= LVCF_WIDTH, column.cx = nWidth;
  // Left out of the mask, the -1 stored in the structure is ignored by the control.
  if (nSubItem != -1) column.mask |= LVCF_SUBITEM;
  const int at = InsertColumn(nCol, &column);
  // The fit needs an existing column, so it follows the insertion and uses the index the control
  // returned rather than nCol.
  if (at >= 0 && nWidth == -1) SetColumnWidth(at, LVSCW_AUTOSIZE_USEHEADER);
  return at;
}
