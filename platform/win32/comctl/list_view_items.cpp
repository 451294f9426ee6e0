// The list view's items and columns: insertion (sorted when the style asks),
// deletion, texts and pictures from the item or from the parent, state
// changes asked and told, searching and sorting.
#include <algorithm>
#include <cstring>

#include "platform/win32/comctl/list_view_state.h"
#include "platform/win32/nls/compare_string.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_long.h"
#include "platform/win32/user/window_procedure.h"

namespace listview {

// SendMessageA returns only once the parent has handled WM_NOTIFY, so the header may live on the
// caller's stack and the caller can read what the parent wrote into it. The header has to be the
// first member of its structure, because the parent gets only its address and casts that to the
// full type.
LRESULT Notify(HWND hwnd, UINT code, NMHDR &header) {
  header.hwndFrom = hwnd;
  header.idFrom = UINT_PTR(GetDlgCtrlID(hwnd));
  header.code = code;
  return SendMessageA(GetParent(hwnd), WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// Returns the parent's answer, which the asking notifications treat as a refusal when it is not
// zero.
LRESULT NotifyItem(HWND hwnd, UINT code, int item, int subItem, UINT changed, UINT oldState, UINT newState,
                   POINT at) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = subItem;
  nm.uChanged = changed;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.ptAction = at;
  // The item's own lParam goes along, so an item must still be in the list when its notification
  // is sent. An index outside the list, such as the -1 of LVN_DELETEALLITEMS, leaves lParam at
  // zero.
  if (State *s = StateOf(hwnd); s && item >= 0 && item < int(s->items.size())) nm.lParam = s->items[size_t(item)].data;
  return Notify(hwnd, code, nm.hdr);
}

void NotifySimple(HWND hwnd, UINT code) {
  NMHDR header{};
  Notify(hwnd, code, header);
}

namespace {

// Asks the parent for what the item leaves to it; LVIF_DI_SETITEM in the
// answer keeps the answer.
void AskDisplayInfo(HWND hwnd, State &s, int index, int subItem, UINT mask, std::string *text, int *image) {
  char buffer[260] = "";
  NMLVDISPINFOA info{};
  info.item.mask = mask;
  info.item.iItem = index;
  info.item.iSubItem = subItem;
  info.item.pszText = buffer;
  info.item.cchTextMax = int(sizeof buffer);
  info.item.lParam = s.items[size_t(index)].data;
  Notify(hwnd, LVN_GETDISPINFOA, info.hdr);
  if (index >= int(s.items.size())) return;  // the parent deleted it meanwhile
  // The reference is taken only after the parent has answered, since its handler may have inserted
  // items and so moved the vector's storage.
  Item &item = s.items[size_t(index)];
  if (text) {
    // The parent may fill the buffer or point pszText at a string of its own. A null pointer or a
    // repeated LPSTR_TEXTCALLBACKA counts as empty text, and at most 260 characters are taken.
    const char *answer = info.item.pszText && info.item.pszText != LPSTR_TEXTCALLBACKA ? info.item.pszText : "";
    *text = std::string(answer, strnlen(answer, sizeof buffer));
    // Clearing the callback flag along with storing the answer means TextOf finds the text in the
    // item next time and does not ask again.
    if ((info.item.mask & LVIF_DI_SETITEM) && size_t(subItem) < item.texts.size())
      item.texts[size_t(subItem)] = Text{*text, false};
  }
  if (image) {
    *image = info.item.iImage;
    if (info.item.mask & LVIF_DI_SETITEM) item.image = *image;
  }
}

void StoreText(Item &item, int subItem, LPCSTR text) {
  // Grows the texts just far enough: sub-item 3 on an item holding one text makes it four. A null
  // text is stored as an empty one.
  if (item.texts.size() <= size_t(subItem)) item.texts.resize(size_t(subItem) + 1);
  item.texts[size_t(subItem)] = text == LPSTR_TEXTCALLBACKA ? Text{"", true} : Text{text ? text : "", false};
}

bool SortedStyle(HWND hwnd) { return (GetWindowLongPtrA(hwnd, GWL_STYLE) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) != 0; }

// Runs after a change to items or columns. The scroll position is clamped first, because the
// content may have shrunk and both the repaint and the scroll bars depend on that position.
void AfterChange(HWND hwnd, State &s) {
  ClampScroll(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateScrollBars(hwnd, s);
}

}  // namespace

// Gives empty text for an index outside the list or a sub-item never stored. For a callback text
// it sends LVN_GETDISPINFOA, so the parent's code can run inside this call and change the list;
// references to items should not be held across it.
std::string TextOf(HWND hwnd, State &s, int index, int subItem) {
  if (index < 0 || index >= int(s.items.size()) || subItem < 0) return {};
  const Item &item = s.items[size_t(index)];
  if (size_t(subItem) >= item.texts.size()) return {};
  if (!item.texts[size_t(subItem)].callback) return item.texts[size_t(subItem)].value;
  std::string text;
  AskDisplayInfo(hwnd, s, index, subItem, LVIF_TEXT, &text, nullptr);
  return text;
}

// Unlike TextOf this does not check the index, so the caller must pass a valid one. A parent that
// leaves the request unanswered yields picture 0, the value the zeroed structure starts with.
int ImageOf(HWND hwnd, State &s, int index) {
  if (s.items[size_t(index)].image != I_IMAGECALLBACK) return s.items[size_t(index)].image;
  int image = I_IMAGECALLBACK;
  AskDisplayInfo(hwnd, s, index, 0, LVIF_IMAGE, nullptr, &image);
  return image;
}

// All the state changes in this file pass through here, so the parent is asked before and told
// after each one. Returns true when the item already has the wanted state, without any
// notification, and false when the parent refuses or the item is gone.
bool ChangeState(HWND hwnd, State &s, int index, UINT state, UINT mask) {
  if (index < 0 || index >= int(s.items.size())) return false;
  const UINT old = s.items[size_t(index)].state;
  // Only bits in the mask change: a selected item (2) given state 1 with mask 3 becomes 1, focused
  // and no longer selected.
  const UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  if (NotifyItem(hwnd, LVN_ITEMCHANGING, index, 0, LVIF_STATE, old, now)) return false;
  // The parent's handler may have deleted items, so the index is checked again before use.
  if (index >= int(s.items.size())) return false;
  // One focused item at most; one selected in a single-selection list.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // The nested call only clears a bit, so it never reaches this branch itself and the recursion
    // ends after one level. If the old item may not lose the focus, this one does not get it.
    const int other = FocusedItem(s);
    if (other >= 0 && other != index && !ChangeState(hwnd, s, other, 0, LVIS_FOCUSED)) return false;
  }
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (GetWindowLongPtrA(hwnd, GWL_STYLE) & LVS_SINGLESEL))
    for (int k = 0; k < int(s.items.size()); ++k)
      if (k != index && (s.items[size_t(k)].state & LVIS_SELECTED) && !ChangeState(hwnd, s, k, 0, LVIS_SELECTED))
        return false;
  // Stored only after the parent and the other items have agreed, and before LVN_ITEMCHANGED, so a
  // parent that queries the list from that notification sees the new state.
  s.items[size_t(index)].state = now;
  InvalidateItem(hwnd, s, index);
  NotifyItem(hwnd, LVN_ITEMCHANGED, index, 0, LVIF_STATE, old, now);
  return true;
}

bool SetStateAll(HWND hwnd, State &s, UINT state, UINT mask) {
  bool all = true;
  // ChangeState stands to the left of the && so that it still runs for the remaining items after
  // one refusal; the result is then false.
  for (int k = 0; k < int(s.items.size()); ++k) all = ChangeState(hwnd, s, k, state, mask) && all;
  return all;
}

int FocusedItem(const State &s) {
  for (size_t k = 0; k < s.items.size(); ++k)
    if (s.items[k].state & LVIS_FOCUSED) return int(k);
  return -1;
}

// An index of -1 just clears the selection. The selection mark moves only if the parent accepts
// the new state.
void SelectOnly(HWND hwnd, State &s, int index) {
  for (int k = 0; k < int(s.items.size()); ++k)
    if (k != index && (s.items[size_t(k)].state & LVIS_SELECTED)) ChangeState(hwnd, s, k, 0, LVIS_SELECTED);
  if (index >= 0 && ChangeState(hwnd, s, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED))
    s.selectionMark = index;
}

// The ends may come in either order: from 5 to 2 selects items 2 to 5 and deselects the others. A
// negative start selects just the target. The focus goes to the target, and the selection mark
// stays where it was.
void SelectRange(HWND hwnd, State &s, int from, int to) {
  if (from < 0) from = to;
  const int low = std::min(from, to), high = std::max(from, to);
  for (int k = 0; k < int(s.items.size()); ++k)
    ChangeState(hwnd, s, k, (k >= low && k <= high) ? LVIS_SELECTED : 0, LVIS_SELECTED);
  ChangeState(hwnd, s, to, LVIS_FOCUSED, LVIS_FOCUSED);
}

void MoveFocus(HWND hwnd, State &s, int index) { ChangeState(hwnd, s, index, LVIS_FOCUSED, LVIS_FOCUSED); }

int InsertItem(HWND hwnd, State &s, const LVITEMA &in) {
  if (in.iSubItem != 0 || in.iItem < 0) return -1;
  Item item;
  // Gives the item a label even when none was passed, so texts[0] exists for the sorting below.
  StoreText(item, 0, (in.mask & LVIF_TEXT) ? in.pszText : "");
  if (in.mask & LVIF_IMAGE) item.image = in.iImage;
  if (in.mask & LVIF_PARAM) item.data = in.lParam;
  if (in.mask & LVIF_INDENT) item.indent = std::max(0, in.iIndent);
  // The initial state is not written into the item here but applied after insertion through
  // ChangeState, so the parent is asked and the single focus and selection rules hold.
  const UINT stateMask = (in.mask & LVIF_STATE) ? in.stateMask : 0;
  // A position past the end appends: 10 in a list of three items becomes 3.
  int at = std::min<int>(in.iItem, int(s.items.size()));
  if (SortedStyle(hwnd)) {
    // A sorted list places the item by its label; a label left to the
    // parent cannot be sorted on.
    if (item.texts[0].callback) return -1;
    const bool descending = (GetWindowLongPtrA(hwnd, GWL_STYLE) & LVS_SORTDESCENDING) != 0;
    // Finds the first item that must come after the new one, so equal labels keep their order of
    // insertion. Ignoring case, "b" put into a, b, c lands at index 2; with the descending style,
    // "b" put into c, b, a also lands at 2.
    auto place = std::find_if(s.items.begin(), s.items.end(), [&](const Item &other) {
      const int order = lstrcmpiA(item.texts[0].value.c_str(), other.texts[0].value.c_str());
      return descending ? order > 0 : order < 0;
    });
    at = int(place - s.items.begin());
  }
  s.items.insert(s.items.begin() + at, std::move(item));
  // Keeps the mark on the same item, which has moved one place down. A mark of -1 is never
  // touched, as the position is at least 0.
  if (s.selectionMark >= at) ++s.selectionMark;
  NotifyItem(hwnd, LVN_INSERTITEM, at);
  if (stateMask) ChangeState(hwnd, s, at, in.state, stateMask);
  AfterChange(hwnd, s);
  return at;
}

bool DeleteItem(HWND hwnd, State &s, int index) {
  if (index < 0 || index >= int(s.items.size())) return false;
  // Sent before the erase, while the item's lParam can still be passed on for the parent to free
  // what it refers to.
  NotifyItem(hwnd, LVN_DELETEITEM, index);
  if (index >= int(s.items.size())) return false;
  s.items.erase(s.items.begin() + index);
  // The mark is lost with its item, or follows an item that moves up: with the mark at 4, deleting
  // item 2 makes it 3.
  if (s.selectionMark == index) s.selectionMark = -1;
  else if (s.selectionMark > index) --s.selectionMark;
  AfterChange(hwnd, s);
  return true;
}

bool DeleteAllItems(HWND hwnd, State &s) {
  // TRUE from the parent spares it one LVN_DELETEITEM per item.
  if (!NotifyItem(hwnd, LVN_DELETEALLITEMS, -1))
    for (int k = 0; k < int(s.items.size()); ++k) NotifyItem(hwnd, LVN_DELETEITEM, k);
  s.items.clear();
  s.selectionMark = -1;
  s.top = s.scrollX = s.scrollY = 0;
  AfterChange(hwnd, s);
  return true;
}

bool GetItem(HWND hwnd, State &s, LVITEMA &out) {
  if (out.iItem < 0 || out.iItem >= int(s.items.size()) || out.iSubItem < 0) return false;
  // A sub-item is valid if there is a column at that position or the item has a text stored for
  // it, so texts set before their columns exist can be read back.
  if (out.iSubItem > 0 && out.iSubItem >= int(s.columns.size()) &&
      size_t(out.iSubItem) >= s.items[size_t(out.iItem)].texts.size())
    return false;
  if ((out.mask & LVIF_TEXT) && out.pszText && out.cchTextMax > 0) {
    const std::string text = TextOf(hwnd, s, out.iItem, out.iSubItem);
    // Leaves room for the terminator: "hello" into a buffer of 4 gives "hel".
    const size_t n = std::min(text.size(), size_t(out.cchTextMax - 1));
    memcpy(out.pszText, text.data(), n);
    out.pszText[n] = '\0';
  }
  const Item &item = s.items[size_t(out.iItem)];
  // The stored value is returned as it is, so I_IMAGECALLBACK comes back without asking the
  // parent, whereas a callback text is resolved above.
  if (out.mask & LVIF_IMAGE) out.iImage = item.image;
  if (out.mask & LVIF_PARAM) out.lParam = item.data;
  if (out.mask & LVIF_STATE) out.state = item.state & out.stateMask;
  if (out.mask & LVIF_INDENT) out.iIndent = item.indent;
  return true;
}

bool SetItem(HWND hwnd, State &s, const LVITEMA &in) {
  if (in.iItem < 0 || in.iItem >= int(s.items.size()) || in.iSubItem < 0) return false;
  if (in.iSubItem > 0) {
    // Sub-items carry text alone.
    if (in.mask & LVIF_TEXT) StoreText(s.items[size_t(in.iItem)], in.iSubItem, in.pszText);
    InvalidateItem(hwnd, s, in.iItem);
    return true;
  }
  // Only these three are asked and told together here. State has its own pair of notifications in
  // ChangeState, and a change of indent alone sends none.
  const UINT changed = in.mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM);
  if (changed) {
    const UINT state = s.items[size_t(in.iItem)].state;
    if (NotifyItem(hwnd, LVN_ITEMCHANGING, in.iItem, 0, changed, state, state)) return false;
    if (in.iItem >= int(s.items.size())) return false;
    Item &item = s.items[size_t(in.iItem)];
    if (in.mask & LVIF_TEXT) StoreText(item, 0, in.pszText);
    if (in.mask & LVIF_IMAGE) item.image = in.iImage;
    if (in.mask & LVIF_PARAM) item.data = in.lParam;
    if (in.mask & LVIF_INDENT) item.indent = std::max(0, in.iIndent);
    NotifyItem(hwnd, LVN_ITEMCHANGED, in.iItem, 0, changed, state, state);
  } else if (in.mask & LVIF_INDENT) {
    s.items[size_t(in.iItem)].indent = std::max(0, in.iIndent);
  }
  if ((in.mask & LVIF_STATE) && !ChangeState(hwnd, s, in.iItem, in.state, in.stateMask)) return false;
  AfterChange(hwnd, s);
  return true;
}

// Without a direction the search runs in index order from the item after the start, so -1 begins
// at the first. Every requested state bit must be set, and with none requested any item fits.
int NextItem(HWND hwnd, State &s, int start, UINT flags) {
  const int count = int(s.items.size());
  const UINT wanted = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  auto fits = [&](int k) { return (s.items[size_t(k)].state & wanted) == wanted; };
  const UINT direction = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
  if (!direction) {
    for (int k = std::max(0, start + 1); k < count; ++k)
      if (fits(k)) return k;
    return -1;
  }
  if (start < 0 || start >= count) return -1;
  // Neighbours on the screen: a step along the view's rows or columns.
  int step = 1;
  // Turns a direction into an index distance. In a list view with 10 rows per column, right of
  // item 3 is item 13; in an icon view with 5 per row, above item 7 is item 2. A report has no
  // neighbours sideways.
  switch (ViewOf(hwnd)) {
    case LVS_REPORT: step = (direction & (LVNI_ABOVE | LVNI_BELOW)) ? 1 : 0; break;
    case LVS_LIST: step = (direction & (LVNI_ABOVE | LVNI_BELOW)) ? 1 : RowsPerColumn(hwnd, s); break;
    default: step = (direction & (LVNI_ABOVE | LVNI_BELOW)) ? PerRow(hwnd, s) : 1; break;
  }
  // A zero step would keep the loop below on the same item forever.
  if (step == 0) return -1;
  const int sign = (direction & (LVNI_ABOVE | LVNI_TOLEFT)) ? -1 : 1;
  for (int k = start + sign * step; k >= 0 && k < count; k += sign * step)
    if (fits(k)) return k;
  return -1;
}

int FindItem(HWND hwnd, State &s, int start, const LVFINDINFOA &find) {
  const int count = int(s.items.size());
  if (count == 0) return -1;
  // The search begins after the start item, so -1 covers the whole list. With LVFI_WRAP, 5 items
  // and start 2, it visits 3, 4, 0, 1, 2, coming to the start item last.
  const int first = std::clamp(start + 1, 0, count);
  const int span = (find.flags & LVFI_WRAP) ? count : count - first;
  for (int n = 0; n < span; ++n) {
    const int k = (first + n) % count;
    // LVFI_PARAM takes precedence, and any string in the request is then ignored.
    if (find.flags & LVFI_PARAM) {
      if (s.items[size_t(k)].data == find.lParam) return k;
      continue;
    }
    if (!(find.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find.psz) return -1;
    const std::string text = TextOf(hwnd, s, k, 0);
    const size_t length = strlen(find.psz);
    if (find.flags & LVFI_PARTIAL) {
      // The length test comes first so that the comparison never reads past the end of a label
      // shorter than the prefix.
      if (text.size() >= length &&
          CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), int(length), find.psz, int(length)) ==
              CSTR_EQUAL)
        return k;
    } else if (lstrcmpiA(text.c_str(), find.psz) == 0) {
      return k;
    }
  }
  return -1;
}

bool SortItems(HWND hwnd, State &s, PFNLVCOMPARE compare, LPARAM sortData) {
  if (!compare) return false;
  // Sorting makes the mark's index meaningless, so its item is recognised afterwards by its
  // lParam; if several items share that value, the last of them gets the mark.
  const LPARAM markData = s.selectionMark >= 0 ? s.items[size_t(s.selectionMark)].data : 0;
  const bool hadMark = s.selectionMark >= 0;
  // The comparison sees copies, so a callback that touches the list cannot
  // pull the items from under the sort.
  std::vector<Item> items = s.items;
  // The callback is given only the lParam values and the caller's sortData. Items it calls equal
  // keep their present order.
  std::stable_sort(items.begin(), items.end(),
                   [&](const Item &a, const Item &b) { return compare(a.data, b.data, sortData) < 0; });
  s.items = std::move(items);
  if (hadMark) {
    s.selectionMark = -1;
    for (size_t k = 0; k < s.items.size(); ++k)
      if (s.items[k].data == markData) s.selectionMark = int(k);
  }
  AfterChange(hwnd, s);
  return true;
}

int InsertColumn(HWND hwnd, State &s, int at, const LVCOLUMNA &in) {
  if (at < 0) return -1;
  at = std::min<int>(at, int(s.columns.size()));
  Column column;
  if ((in.mask & LVCF_TEXT) && in.pszText) column.text = in.pszText;
  if (in.mask & LVCF_FMT) column.fmt = in.fmt & LVCFMT_JUSTIFYMASK;
  if (in.mask & LVCF_WIDTH) column.width = std::max(0, in.cx);
  // Without LVCF_SUBITEM the column shows the sub-item matching its position. The number is
  // stored, so columns pushed right by a later insertion go on showing the same texts.
  column.subItem = (in.mask & LVCF_SUBITEM) ? in.iSubItem : at;
  if (at == 0) column.fmt = LVCFMT_LEFT;  // the label's column keeps to the left
  s.columns.insert(s.columns.begin() + at, column);
  AfterChange(hwnd, s);
  return at;
}

bool SetColumnWidth(HWND hwnd, State &s, int column, int width) {
  if (ViewOf(hwnd) == LVS_LIST) {
    // The list view has one width shared by its columns, addressed as column 0. The autosize
    // values are negative and so are refused here.
    if (column != 0 || width < 0) return false;
    s.listColumnWidth = width;
    AfterChange(hwnd, s);
    return true;
  }
  if (ViewOf(hwnd) != LVS_REPORT || column < 0 || column >= int(s.columns.size())) return false;
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    const int sub = s.columns[size_t(column)].subItem;
    const Metrics m = MeasureView(s);
    int widest = 0;
    // Measures every item, so callback texts are each requested from the parent.
    for (int k = 0; k < int(s.items.size()); ++k) widest = std::max(widest, TextWidth(s, TextOf(hwnd, s, k, sub)));
    // The label's column also needs room for the small picture: a widest text of 80 with smallX 16
    // gives 80 + 16 + 4 = 100, while another column gets 80 + 12 = 92.
    widest += column == 0 ? m.smallX + 2 * kListLabelMargin : 2 * kListSubItemMargin;
    if (width == LVSCW_AUTOSIZE_USEHEADER) {
      widest = std::max(widest, TextWidth(s, s.columns[size_t(column)].text) + 2 * kListSubItemMargin);
      // The last column then fills what is left of the window.
      if (column == int(s.columns.size()) - 1) {
        const RECT area = ItemsArea(hwnd, s);
        // If the area ends at 500 and the column starts at 300, it becomes at least 200 wide;
        // wider content keeps its own width.
        widest = std::max(widest, int(area.right) - ColumnLeft(s, column));
      }
    }
    width = widest;
  }
  // Turns away negative widths other than the two autosize values, which have been replaced by a
  // measured width by now.
  if (width < 0) return false;
  s.columns[size_t(column)].width = width;
  AfterChange(hwnd, s);
  return true;
}

}  // namespace listview
