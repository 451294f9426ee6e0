// The dialog mix-in for choosing an ordered subset: an "available" and a
// "selected" list side by side with add, add all, remove and remove all
// between them. Items move with their data, duplicates are refused, and the
// buttons' enabled state, the default button and the focus follow the
// lists' contents. A dialog fills and shapes the lists through the hooks.
#pragma once

#include "controls/field_list_box.h"
#include "platform/mfc/dialog.h"

class CDualListBoxes {
 public:
  static constexpr UINT kDuplicateText = 33641;

  virtual ~CDualListBoxes() = default;

  // Fills the available list.
  virtual bool FillAvailable() { return true; }
  // Whether an item removed from the selection goes back to the available
  // list.
  virtual bool ReturnsToAvailable(DWORD_PTR /*itemData*/) { return true; }
  // Before an item enters the selection; may change its data.
  virtual void OnAdd(DWORD_PTR & /*itemData*/) {}
  // After every update of the buttons.
  virtual void OnSelectionChanged() {}
  // False: the list's horizontal extent is refitted after changes.
  virtual bool KeepsAvailableExtent() { return false; }
  virtual bool KeepsSelectedExtent() { return false; }

  // The id of the pair's control: 0 available, 1 selected, 2 add, 3 add
  // all, 4 remove, 5 remove all (set 1: 2030 to 2035).
  UINT ControlId(int control) const { return static_cast<UINT>(2000 + (idSet + 2) * 10 + control); }
  // The owner's controls of the pair's id set; nothing for another set.
  void SubclassControls();
  void UnsubclassControls();
  bool AddSelected(bool allowDuplicates, bool removeFromSource);
  bool AddAll(bool allowDuplicates, bool removeFromSource);
  bool RemoveSelected();
  bool Reset(bool clearSelection);
  void UpdateButtons();

  CDialog *owner = nullptr;
  CTListBox available, selected;
  CButton addAll, add, removeAll, remove;
  UINT defaultId = 1;
  int idSet = 1;
  bool enabled = true;
  bool defaultAlwaysEnabled = false;
  bool defaultFollowsFocus = false;

 private:
  // Moves the available item; a duplicate counts as done without moving.
  bool MoveItem(int index, bool allowDuplicates, bool removeFromSource, int *newIndex, bool *duplicate);
  void RefitExtents();
};
