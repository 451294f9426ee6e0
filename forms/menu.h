// `COrvikWinMenu`: one node of a menu tree that scripts build with the class
// "Menu". A node is an item and the list of its own drop-down at once; the
// root of a form's tree is the form's menu. The tree holds the item states,
// names, command ids, shortcut keys and item bitmaps, builds window-layer
// menus from itself and maps command ids back to items and their events.
// Served forms build the tree only: a menu has no page item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/object_key.h"
#include "objects/object_path.h"
#include "objects/stream_parts.h"
#include "objects/wrapper_parts.h"
#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

class CAutoDispatch;
struct CDispatchMap;
class IControlContainer;
struct ClassDescriptor;
class IFormServices;

// Interface 37, in slot order. Property operations take (value, set) and
// answer the current value.
class IMenuProps {
 public:
  virtual int32_t Id(int32_t value, int set) = 0;
  virtual int32_t DropDownHandle(int32_t value, int set) = 0;
  virtual int32_t Enabled(int32_t value, int set) = 0;
  virtual int32_t Checked(int32_t value, int set) = 0;
  virtual int32_t BulletGroup(int32_t value, int set) = 0;
  virtual const char *UncheckedBitmap(const char *value, int set) = 0;
  virtual const char *CheckedBitmap(const char *value, int set) = 0;
  virtual const char *Text(const char *value, int set) = 0;
  virtual const char *StatusMessage(const char *value, int set) = 0;
  virtual ISupports *Parent(ISupports *value, int set) = 0;
  virtual const char *FormName() = 0;
  virtual int32_t Separator(int32_t value, int set) = 0;
  virtual const char *ShortCut(const char *value, int set) = 0;
  virtual ISupports *Before(ISupports *value, int set) = 0;
  virtual const char *Name(const char *value, int set) = 0;
  virtual const char *HelpFile(const char *value, int set) = 0;
  virtual const char *HelpId(const char *value, int set) = 0;
  virtual int32_t IsItem() = 0;
  virtual int16_t NameId() = 0;
  virtual int32_t CommandId() = 0;
  virtual IControlContainer *OwnerForm() = 0;
  virtual const char *StatusText() = 0;
  virtual class COrvikWinMenu *MenuObject() = 0;
  // Ends the menu and its tree; answers 1.
  virtual int32_t ReleaseMenu() = 0;
  virtual ISupports *FormObject() = 0;

 protected:
  ~IMenuProps() = default;
};

class COrvikWinMenu : public CSupports,
                      public IMenuProps,
                      public IGetFormObj,
                      public IKey,
                      public IStreamInstance,
                      public IQueryStream,
                      public IContainer,
                      public IName {
 public:
  // With a running owner form the menu takes the form's next command id;
  // without a popup flag it becomes the form's menu when the form has none.
  // The text comes from the name: "FILE" gives "File", no name "Menu".
  COrvikWinMenu(IControlContainer *owner, int16_t nameId, bool popup);
  ~COrvikWinMenu() override;

  // 37 the properties, 56 the menu itself, 59 its form, and the parts the
  // source writer asks: 62, 63, 71, 89, 111; every other number null.
  void *GetInterface(int id) override;

  // ---- IMenuProps ----
  int32_t Id(int32_t value, int set) override;
  int32_t DropDownHandle(int32_t value, int set) override;
  int32_t Enabled(int32_t value, int set) override;
  int32_t Checked(int32_t value, int set) override;
  int32_t BulletGroup(int32_t value, int set) override;
  const char *UncheckedBitmap(const char *value, int set) override { return Bitmap(kBitmapUnchecked, value, set); }
  const char *CheckedBitmap(const char *value, int set) override { return Bitmap(kBitmapChecked, value, set); }
  const char *Text(const char *value, int set) override;
  const char *StatusMessage(const char *value, int set) override;
  ISupports *Parent(ISupports *value, int set) override;
  const char *FormName() override;
  int32_t Separator(int32_t value, int set) override;
  const char *ShortCut(const char *value, int set) override;
  ISupports *Before(ISupports *value, int set) override;
  const char *Name(const char *value, int set) override;
  const char *HelpFile(const char *value, int set) override;
  const char *HelpId(const char *value, int set) override;
  int32_t IsItem() override { return m_children.empty() ? 1 : 0; }
  int16_t NameId() override { return m_nameId; }
  int32_t CommandId() override { return m_commandId; }
  IControlContainer *OwnerForm() override { return m_owner; }
  const char *StatusText() override { return m_statusMessage.c_str(); }
  COrvikWinMenu *MenuObject() override { return this; }
  int32_t ReleaseMenu() override;
  ISupports *FormObject() override;

  // ---- IGetFormObj: an item's events are heard while its form is ----
  ISupports *GetFormObject() override { return FormObject(); }
  int GetFormState() override;

  // ---- What the source writer asks ----
  // IKey: the items of a menu are written in the order they show.
  int32_t GetKeyKind() override { return 4; }
  int32_t GetKey(int32_t &key) override;
  const char *GetKeyType() override { return "MENUOBJECT"; }
  KeyCompareRoutine GetKeyCompare() override { return &CompareIntKeys; }
  // IStreamInstance: a menu's own file starts "Parameter FormObj" and
  // makes its root with NEW C(FormObj,"Root").
  const char *GetCommandArguments() override { return "FormObj,Name"; }
  int32_t GetCommandCount() override { return 2; }
  void GetCommandText(std::string &text, int32_t index, const char *name) override;
  // IQueryStream: an item is written in its owner's source; a root in a
  // menu file of its own.
  int32_t WrittenInOwner() override { return m_parent ? 1 : 0; }
  // IContainer
  int32_t Query() override { return 0; }
  // IName: the text (the name for a separator or an empty text) in lower
  // case without its "&" marks.
  const char *GetObjectName() override;
  int ListChildren(std::vector<std::string> &, std::vector<ISupports *> &) override { return 0; }

  const std::vector<COrvikWinMenu *> &Children() const { return m_children; }
  COrvikWinMenu *ParentMenu() const { return m_parent; }
  bool IsPopup() const { return m_popup; }
  // The menu's script object; not counted. Null until the constructor made
  // it and after it let go of the menu.
  ISupports *GetScriptObject() const;
  // Makes the script object over the class "Menu", with a reference for
  // the caller.
  ISupports *MakeScriptObject();
  // The same over another class of menus.
  ISupports *MakeScriptObjectOf(const ClassDescriptor &descriptor, CDispatchMap *&classSlot);
  // Appends the menu under `parent` (no bag entry).
  void LinkUnder(COrvikWinMenu &parent);
  // Every live menu of the form lets go of it: the form is going, while
  // scripts may still hold menus.
  static void ForgetOwnerEverywhere(IControlContainer *owner);
  // The menu alone lets go of its form.
  void ForgetOwner();
  // The root of the application menu: a member of the main frame's bag.
  void MarkApplicationMenu() { m_applicationRoot = true; }
  // A new application menu replaces this one: it leaves the frame's bag
  // (which may end it) and is the application menu no more.
  void DetachApplicationMenu();
  // Whether the menu is in the application menu's tree.
  bool IsInApplicationMenu() const;
  // Whether an item of the tree holds the command id (drop-downs aside).
  static bool HoldsCommand(const COrvikWinMenu &menu, int32_t id);
  // The script object made for the menu, for comparing only: it may have
  // let go of the menu already.
  const ISupports *ScriptFace() const { return m_face; }

  // Appends the menu's children to `menu`: plain items with their state,
  // shortcut text after a tab below the bar's top level, drop-downs as
  // popups (the bar's window menu one even when empty).
  static void BuildWindowsMenu(COrvikWinMenu &menu, HMENU windowsMenu);
  // Whether an item of the tree holds the id; an enabled one fires its
  // onClick.
  static bool DispatchCommand(COrvikWinMenu &root, int32_t id);
  // The menu itself or the descendant whose command id or drop-down handle
  // is `id`; null for none.
  static COrvikWinMenu *FindByCommand(COrvikWinMenu &menu, int32_t id);
  // Ends every descendant, the deepest last child first.
  static void ReleaseDescendants(COrvikWinMenu &root);
  // The drop-down built last for a menu bar's window menu; null for none.
  HMENU WindowMenuDropDown();
  // Stores the enabled state alone: the caller changes the built menu.
  void StoreEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }

  // The record of the script object, cleared when it lets go of the menu.
  CAutoDispatch *wrapper = nullptr;

 protected:
  // Whether a menu is drawn checked: never on a bar's top level.
  bool ShowsCheck() const;
  // Takes the menu's member out of the bag when the member still holds
  // the menu's script object.
  void DeleteOwnMember(ISupports *bag);
  // The window menu of a menu bar; none for a plain menu.
  virtual COrvikWinMenu *WindowMenu() { return nullptr; }

 private:
  enum BitmapSlot { kBitmapUnchecked, kBitmapChecked, kBitmapSlots };
  const char *Bitmap(BitmapSlot slot, const char *value, int set);
  // The bag the menu is a member of: the parent menu's script object or
  // the owner form's; not counted.
  ISupports *ParentBag();
  void Unlink();
  void RefreshOwnerMenu();
  void SetOwnerOfTree(IControlContainer *owner);
  // The menu and its descendants take new command ids from their owner:
  // the running form's counter or the application menu's.
  void TakeCommandIdsOfOwner();
  bool HasPopupAncestor() const;

  IControlContainer *m_owner = nullptr;
  COrvikWinMenu *m_parent = nullptr;
  std::vector<COrvikWinMenu *> m_children;
  std::string m_text;
  int32_t m_enabled = 1;
  int32_t m_checked = 0;
  std::string m_helpId;
  std::string m_helpFile;
  std::string m_statusMessage;
  int16_t m_nameId = -1;
  int32_t m_commandId = -1;
  int32_t m_dropDown = -1;
  int32_t m_separator = 0;
  std::string m_shortCut;
  std::string m_bitmaps[kBitmapSlots];
  int32_t m_bulletGroup = -1;
  bool m_popup = false;
  // The root of a form, or a menu moved onto a form: a member of the
  // form's bag.
  bool m_inFormBag = false;
  bool m_applicationRoot = false;
  // The script object made for the menu, compared only: a bag member that
  // still holds it is the menu's own.
  const ISupports *m_face = nullptr;
  std::string m_scratch;
};

// The item bitmaps, shared by normalised source text with a use count.
// Acquire loads a text not yet held (LoadImageSource's errors raised, null
// then, nothing counted); Drop lets one use go.
HBITMAP AcquireMenuBitmap(const std::string &normalized);
void DropMenuBitmap(const std::string &normalized);
HBITMAP FindMenuBitmap(const std::string &normalized);
int32_t MenuBitmapUses(const std::string &normalized);

// The script constructor of "Menu": a form or a menu as the parent and an
// optional name.
ISupports *NewMenuObject(int32_t count, ...);
// The class "Menu" as its descendants extend it.
const ClassDescriptor &MenuClassDescriptor();
