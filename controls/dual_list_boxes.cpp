// The dual list boxes: moving items between the lists and keeping the
// buttons, the default button and the focus in step.
#include "controls/dual_list_boxes.h"

#include <algorithm>

#include "foundation/message_format.h"
#include "foundation/prompts.h"
#include "foundation/window_helpers.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Moves items between two list boxes and afterwards brings the dialog's buttons, default button
// and focus in line with what the lists hold. Adding goes through MoveItem, which copies text and
// data and may delete the source item; removing does the reverse in RemoveSelected. Each
// successful operation ends by refitting the extents and calling UpdateButtons, whose last step is
// the OnSelectionChanged hook. SubclassControls must have run with an owner and a set from 1 to 3
// before the lists can be used. The constants are the offsets ControlId adds to the set's base, so
// set 1 has add at 2032.
constexpr int kAvailable = 0, kSelected = 1, kAdd = 2, kAddAll = 3, kRemove = 4, kRemoveAll = 5;

int ItemCount(const CListBox &list) { return list.GetCount(); }

// After a removal the selection stays at its index, or on the last item.
void KeepSelectionAt(CListBox &list, int index) {
  const int count = list.GetCount();
  // When item 2 of three is deleted, two remain and min(2, 1) selects item 1. An empty list has
  // nothing to select.
  if (count > 0) list.SetCurSel(std::min(index, count - 1));
}

void SetPushStyle(HWND button, UINT style) {
  if (button) SendMessageA(button, BM_SETSTYLE, style, TRUE);
}

}  // namespace

void CDualListBoxes::SubclassControls() {
  if (idSet < 1 || idSet > 3 || !owner) return;
  available.SubclassDlgItem(ControlId(kAvailable), owner);
  selected.SubclassDlgItem(ControlId(kSelected), owner);
  add.SubclassDlgItem(ControlId(kAdd), owner);
  addAll.SubclassDlgItem(ControlId(kAddAll), owner);
  remove.SubclassDlgItem(ControlId(kRemove), owner);
  removeAll.SubclassDlgItem(ControlId(kRemoveAll), owner);
}

void CDualListBoxes::UnsubclassControls() {
  // Controls without a window are skipped, so this also works when SubclassControls attached
  // nothing.
  for (CWnd *control : {static_cast<CWnd *>(&available), static_cast<CWnd *>(&selected), static_cast<CWnd *>(&add),
                        static_cast<CWnd *>(&addAll), static_cast<CWnd *>(&remove), static_cast<CWnd *>(&removeAll)})
    if (control->m_hWnd) control->UnsubclassWindow();
}

bool CDualListBoxes::MoveItem(int index, bool allowDuplicates, bool removeFromSource, int *newIndex, bool *duplicate) {
  *duplicate = false;
  CString text;
  // With no current item the index is -1 and the move fails here, before anything has changed.
  if (available.GetText(index, text) == LB_ERR) return false;
  // The list box compares whole strings without regard to case, so "BETA" counts as a duplicate of
  // "Beta". newIndex stays unset on this path, and callers must test the duplicate flag first.
  if (!allowDuplicates && selected.FindStringExact(-1, text) != LB_ERR) {
    *duplicate = true;
    ShowErrorBox(FormatResourceText(kDuplicateText, static_cast<const char *>(text)), owner ? owner->m_hWnd : nullptr);
    return true;
  }
  DWORD_PTR data = available.GetItemData(index);
  // LB_ERR is -1, so an item must not carry -1 as its data: it would read as a failure.
  if (data == static_cast<DWORD_PTR>(LB_ERR)) return false;
  available.SetCurSel(index);
  // The hook gets the data by reference, and the value it leaves is what the new item stores.
  OnAdd(data);
  // The new item goes below the current one, so current 0 inserts at 1. Without a current item, -1
  // appends.
  const int current = selected.GetCurSel();
  const int at = selected.InsertString(current < 0 ? -1 : current + 1, text);
  if (at == LB_ERR || at == LB_ERRSPACE) return false;
  if (selected.SetItemData(at, data) == LB_ERR) return false;
  // Deletion comes last, so that a failed insertion leaves the item in the available list.
  if (removeFromSource && available.DeleteString(static_cast<UINT>(index)) == LB_ERR) return false;
  *newIndex = at;
  return true;
}

void CDualListBoxes::RefitExtents() {
  if (!KeepsAvailableExtent()) available.UpdateHorizontalExtent();
  if (!KeepsSelectedExtent()) selected.UpdateHorizontalExtent();
}

bool CDualListBoxes::AddSelected(bool allowDuplicates, bool removeFromSource) {
  const int index = available.GetCurSel();
  int moved = -1;
  bool duplicate = false;
  if (!MoveItem(index, allowDuplicates, removeFromSource, &moved, &duplicate)) return false;
  KeepSelectionAt(available, index);
  if (!duplicate) selected.SetCurSel(moved);
  RefitExtents();
  UpdateButtons();
  return true;
}

bool CDualListBoxes::AddAll(bool allowDuplicates, bool removeFromSource) {
  CHourGlass wait;
  // The count is taken once, since the list shrinks during the loop when items are removed.
  const int rounds = ItemCount(available);
  int index = 0;
  bool ok = true;
  for (int round = 0; round < rounds && ok; ++round) {
    int moved = -1;
    bool duplicate = false;
    ok = MoveItem(index, allowDuplicates, removeFromSource, &moved, &duplicate);
    if (!ok) break;
    // After a removal the next item slides into the same index, so the index advances just for
    // items that stay. With Alpha, Beta, Gamma and Beta a duplicate, the indexes used are 0, 0, 1.
    if (duplicate || !removeFromSource) ++index;
    // Selecting the moved item makes the next one land below it, which keeps the source order.
    if (!duplicate) selected.SetCurSel(moved);
  }
  if (!ok) return false;
  RefitExtents();
  UpdateButtons();
  return true;
}

bool CDualListBoxes::RemoveSelected() {
  const int index = selected.GetCurSel();
  CString text;
  if (selected.GetText(index, text) == LB_ERR) return false;
  const DWORD_PTR data = selected.GetItemData(index);
  if (data == static_cast<DWORD_PTR>(LB_ERR)) return false;
  // When the hook answers false, the item is dropped from the selection without going back.
  if (ReturnsToAvailable(data)) {
    const int current = available.GetCurSel();
    const int at = available.InsertString(current < 0 ? -1 : current + 1, text);
    if (at == LB_ERR || at == LB_ERRSPACE || available.SetItemData(at, data) == LB_ERR) return false;
    available.SetCurSel(at);
  }
  selected.DeleteString(static_cast<UINT>(index));
  KeepSelectionAt(selected, index);
  RefitExtents();
  UpdateButtons();
  return true;
}

bool CDualListBoxes::Reset(bool clearSelection) {
  CHourGlass wait;
  available.ResetContent();
  if (clearSelection) selected.ResetContent();
  // If the fill fails, the extents and buttons are not refreshed and the caller gets false.
  const bool filled = FillAvailable();
  if (filled) {
    if (ItemCount(available) > 0) available.SetCurSel(0);
    RefitExtents();
    UpdateButtons();
  }
  return filled;
}

void CDualListBoxes::UpdateButtons() {
  if (!owner) return;
  HWND dialog = owner->m_hWnd;
  const bool canAdd = ItemCount(available) > 0 && enabled, canRemove = ItemCount(selected) > 0 && enabled;
  HWND focus = GetFocus(), moveTo = nullptr;
  if (enabled) {
    // A button about to be disabled must give up the focus, or the keyboard would be stuck on it.
    if ((focus == remove.m_hWnd || focus == removeAll.m_hWnd) && ItemCount(selected) == 0) moveTo = add.m_hWnd;
    else if ((focus == add.m_hWnd || focus == addAll.m_hWnd) && ItemCount(available) == 0) moveTo = remove.m_hWnd;
  }
  // While nothing is selected, Enter means add; afterwards it means the dialog's own default
  // button.
  const UINT defaultButton = enabled && ItemCount(selected) == 0 ? ControlId(kAdd) : defaultId;
  SendMessageA(dialog, DM_SETDEFID, defaultButton, 0);
  for (HWND button : {add.m_hWnd, addAll.m_hWnd, remove.m_hWnd, removeAll.m_hWnd, GetDlgItem(dialog, defaultId)})
    SetPushStyle(button, BS_PUSHBUTTON);
  add.EnableWindow(canAdd);
  addAll.EnableWindow(canAdd);
  remove.EnableWindow(canRemove);
  removeAll.EnableWindow(canRemove);
  // With the pair switched off the default button is enabled, as the selection then no longer
  // matters.
  if (HWND defaultWindow = GetDlgItem(dialog, defaultId))
    EnableWindow(defaultWindow, defaultAlwaysEnabled || canRemove || !enabled);
  const HWND focusAfter = moveTo ? moveTo : focus;
  const bool onButtons = focusAfter == add.m_hWnd || focusAfter == addAll.m_hWnd || focusAfter == remove.m_hWnd ||
                         focusAfter == removeAll.m_hWnd;
  // A pair button holding the focus takes the default frame from the button set by DM_SETDEFID.
  // With defaultFollowsFocus, whatever window has the focus gets the style.
  SetPushStyle(defaultFollowsFocus || onButtons ? focusAfter : GetDlgItem(dialog, defaultButton), BS_DEFPUSHBUTTON);
  // The focus moves after the enabling above, because a disabled window does not accept it.
  if (moveTo) SetFocus(moveTo);
  OnSelectionChanged();
}
