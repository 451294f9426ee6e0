// `COrvikWinMenuBar`: the menu of a form that also names the items standing
// for the Window and Edit commands, and writes those names as the last lines
// of its saved source. The bar refers to its items without owning them: an
// item that ends leaves the bar's references.
#pragma once

#include <cstdint>
#include <string>

#include "forms/menu.h"

// Interface 38, in slot order. Each takes (value, set) and answers the
// current item's script object, or null.
class IMenuBarProps {
 public:
  virtual ISupports *EditCutMenu(ISupports *value, int set) = 0;
  virtual ISupports *EditCopyMenu(ISupports *value, int set) = 0;
  virtual ISupports *EditPasteMenu(ISupports *value, int set) = 0;
  virtual ISupports *EditUndoMenu(ISupports *value, int set) = 0;
  virtual ISupports *WindowMenu(ISupports *value, int set) = 0;

 protected:
  ~IMenuBarProps() = default;
};

class COrvikWinMenuBar : public COrvikWinMenu, public IMenuBarProps, public IFinalStream {
 public:
  COrvikWinMenuBar(IControlContainer *owner, int16_t nameId);
  ~COrvikWinMenuBar() override;

  // 38 and 126 besides the menu's.
  void *GetInterface(int id) override;

  // ---- IMenuBarProps: a value that is no menu raises 143; the window
  // menu must also be an item of this bar (33) ----
  ISupports *EditCutMenu(ISupports *value, int set) override { return Reference(kEditCut, value, set); }
  ISupports *EditCopyMenu(ISupports *value, int set) override { return Reference(kEditCopy, value, set); }
  ISupports *EditPasteMenu(ISupports *value, int set) override { return Reference(kEditPaste, value, set); }
  ISupports *EditUndoMenu(ISupports *value, int set) override { return Reference(kEditUndo, value, set); }
  ISupports *WindowMenu(ISupports *value, int set) override { return Reference(kWindow, value, set); }

  // The lines the source writer puts after the bar's other lines: one per
  // reference set, in the order window, cut, copy, paste, undo, such as
  // "this.windowMenu = this.window".
  int32_t FinalLineCount() override;
  void FinalLine(int32_t index, std::string &text) override;

  // Every bar lets go of the item: it is ending.
  static void ForgetItemEverywhere(const COrvikWinMenu *item);

 protected:
  COrvikWinMenu *WindowMenu() override { return m_references[kWindow]; }

 private:
  // In the order of the final lines.
  enum ReferenceSlot { kWindow, kEditCut, kEditCopy, kEditPaste, kEditUndo, kReferenceSlots };
  ISupports *Reference(ReferenceSlot slot, ISupports *value, int set);
  bool HoldsInTree(const COrvikWinMenu &item) const;

  COrvikWinMenu *m_references[kReferenceSlots] = {};
};

// Called by every menu as it ends.
inline void ForgetMenuBarReferences(const COrvikWinMenu *item) { COrvikWinMenuBar::ForgetItemEverywhere(item); }

// Registers the script constructor of "MenuBar": a form and an optional
// name ("MENUBAR" and the first free number without one).
bool RegisterMenuBarClass();
ISupports *NewMenuBarObject(int32_t count, ...);
