// The menu tree: item states, names, moves between parents, release order,
// the window-layer menus built from a tree and the commands routed back to
// its items. The script class and the bitmap cache live beside it.
#include "forms/menu.h"
#include "forms/application_menu.h"
#include "forms/menu_bar.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

#include "forms/control_container.h"
#include "forms/form_services.h"
#include "forms/image_source.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/event_firing.h"
#include "objects/member_helpers.h"
#include "platform/win32/user/menu.h"
#include "script/vm/key_names.h"

namespace {

constexpr int kErrorMenuBadName = 105;
constexpr size_t kMenuTextFromNameLength = 80;
constexpr int kMenuShortcutTextSize = 64;

// The text must be a letter, an underscore or a byte above 127, then those or digits: "File_1"
// passes, "1File" and an empty text fail. The bytes are read as unsigned because the ctype calls
// have no defined result for negative values.
bool IsMenuNameIdentifier(const char *text) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  if (!*p || !(std::isalpha(*p) || *p == '_' || *p > 127)) return false;
  for (++p; *p; ++p)
    if (!(std::isalnum(*p) || *p == '_' || *p > 127)) return false;
  return true;
}

IFormServices *ServicesOfMenuOwner(IControlContainer *owner) { return owner ? owner->GetFormServices() : nullptr; }

// The member of the name in the bag, taken out when it holds `face`;
// nothing when the bag is closing.
void DeleteMenuMember(ISupports *bag, int16_t nameId, const ISupports *face) {
  // Both interfaces are needed: one finds and reads the member, the other deletes it. A name id
  // below 1 means the menu has no name, so it cannot be a member of the bag.
  auto *dispatch = GetInterfaceAs<IBDispatch>(bag, IID_IBDispatch);
  auto *members = GetInterfaceAs<IBDispatchBag>(bag, IID_IBDispatchBag);
  if (nameId < 1 || !face || !dispatch || !members || dispatch->IsReleased()) return;
  uint32_t handle = 0;
  if (!dispatch->FindMember(nameId, &handle, 0)) return;
  ScopedCell held;
  dispatch->GetValue(handle, *held);
  // The comparison is by identity. A script may have stored another value under the same name
  // since, and that value must stay.
  if (held->tag == TAG_OBJECT && CVar::GetObject(*held) == face) members->DeleteMember(handle);
}

// Every live menu, for the forms that end before menus scripts hold.
std::vector<COrvikWinMenu *> &LiveMenus() {
  // The pointers are not counted. The constructor adds each menu and the destructor takes it out,
  // so an entry never outlives its menu.
  static std::vector<COrvikWinMenu *> menus;
  return menus;
}

void CloseMenuScriptObject(ISupports *face) {
  if (auto *bag = GetInterfaceAs<IBDispatch>(face, IID_IBDispatch)) bag->Close();
}

// Ends a menu: through its script object when it has one.
void EndMenu(COrvikWinMenu &menu) {
  // A menu with a script object ends by closing that object, not by a direct Release. Only a menu
  // without one gives up its reference here.
  if (ISupports *face = menu.GetScriptObject()) {
    CloseMenuScriptObject(face);
    return;
  }
  menu.Release();
}

}  // namespace

COrvikWinMenu::COrvikWinMenu(IControlContainer *owner, int16_t nameId, bool popup)
    : m_owner(owner), m_nameId(nameId), m_popup(popup) {
  // Registered before anything else, as the destructor erases the entry without testing that it
  // was found.
  LiveMenus().push_back(this);
  if (IFormServices *services = ServicesOfMenuOwner(owner)) {
    // An owner that is not running hands out no ids, so the item keeps -1.
    if (owner->IsContainerRunning()) m_commandId = services->NextMenuCommandId();
    // Only the first menu that is no popup claims the form. Later ones stay outside the form's bag
    // until they are moved under a parent or onto the form.
    if (!popup && !services->RootMenu()) {
      services->SetRootMenu(this);
      m_inFormBag = true;
    }
  } else if (!owner && ApplicationMenu()) {
    m_commandId = NextApplicationCommandId();
  }
  if (nameId < 0) {
    m_text = "MENU";
  } else {
    // The name is cut to 80 characters first, then lowered, then its first letter is raised. The
    // empty test guards the access to that first letter.
    m_text = std::string(NameText(nameId)).substr(0, kMenuTextFromNameLength);
    for (char &c : m_text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!m_text.empty()) m_text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(m_text[0])));
  }
}

COrvikWinMenu::~COrvikWinMenu() {
  for (const std::string &text : m_bitmaps)
    if (!text.empty()) DropMenuBitmap(text);
  // These four are read before anything is taken apart. The bag and the application test both
  // follow m_parent, which Unlink clears, so asking later would give the answers of a menu that
  // stands alone.
  IFormServices *services = ServicesOfMenuOwner(m_owner);
  ISupports *bag = ParentBag();
  const bool root = services && services->RootMenu() == this;
  const bool applicationTree = IsInApplicationMenu();
  if (m_parent) {
    Unlink();
  } else if (root) {
    services->RemoveMenu();
  }
  if (services) services->ForgetMenuBarItem(this);
  ForgetMenuBarReferences(this);
  // The list is read afresh on each pass and the child is erased before it ends. As its m_parent
  // is already null, the child's own destructor does not reach back into this list.
  while (!m_children.empty()) {
    COrvikWinMenu *child = m_children.front();
    // The child leaves first, so a script that still holds it holds a
    // menu of no tree.
    child->m_parent = nullptr;
    m_children.erase(m_children.begin());
    EndMenu(*child);
  }
  // Uses the bag found at the start, since ParentBag would no longer name the old parent's bag
  // here.
  DeleteOwnMember(bag);
  // The form keeps this menu as its root until the children are gone, and is cleared before
  // RefreshMenu so that the refresh does not meet a dying root.
  if (root) services->SetRootMenu(nullptr);
  if (services) services->RefreshMenu();
  if (ApplicationMenu() == this) {
    SetApplicationMenu(nullptr);
  } else if (applicationTree && GetApplicationFrame()) {
    GetApplicationFrame()->ApplicationMenuChanged();
  }
  auto &live = LiveMenus();
  live.erase(std::find(live.begin(), live.end(), this));
}

// Each base has its own address inside the object, and a void pointer loses its type. The cast to
// the exact base is therefore needed before returning, and callers must read the result as that
// same type. No reference is added.
void *COrvikWinMenu::GetInterface(int id) {
  switch (id) {
    case IID_IMenuProps: return static_cast<IMenuProps *>(this);
    case IID_COrvikWinMenu: return this;
    case IID_IGetFormObj: return static_cast<IGetFormObj *>(this);
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_IQueryStream: return static_cast<IQueryStream *>(this);
    case IID_IStreamInstance: return static_cast<IStreamInstance *>(this);
    case IID_IContainer: return static_cast<IContainer *>(this);
    case IID_IName: return static_cast<IName *>(this);
    default: return nullptr;
  }
}

// The key is the position among the siblings, from zero: the third item of a drop-down answers 2.
// A menu without a parent answers 0.
int32_t COrvikWinMenu::GetKey(int32_t &key) {
  key = 0;
  if (m_parent) {
    const auto &siblings = m_parent->m_children;
    key = static_cast<int32_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
  }
  return key;
}

// An index other than 0 and 1 leaves the text as it was. For index 1 and the name "MyMenu" the
// text is NEW MyMenu(FormObj,"Root").
void COrvikWinMenu::GetCommandText(std::string &text, int32_t index, const char *name) {
  if (index == 0) text = "Parameter FormObj";
  if (index == 1) text = std::string("NEW ") + (name ? name : "") + "(FormObj,\"Root\")";
}

// "&Save As" gives "save as". A separator or empty text without a name gives an empty result. The
// pointer leads into m_scratch, which FormName also uses, so it holds only until the next call of
// either.
const char *COrvikWinMenu::GetObjectName() {
  m_scratch = Separator(0, 0) || m_text.empty() ? (m_nameId > 0 ? NameText(m_nameId) : "") : m_text;
  m_scratch.erase(std::remove(m_scratch.begin(), m_scratch.end(), '&'), m_scratch.end());
  for (char &c : m_scratch) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return m_scratch.c_str();
}

// The parent is asked first, then the application mark, then the form. Callers that are about to
// change any of these must fetch the bag beforehand.
ISupports *COrvikWinMenu::ParentBag() {
  if (m_parent) return m_parent->GetScriptObject();
  if (m_applicationRoot) return MainFrameObject();
  return m_inFormBag && m_owner ? m_owner->GetObjectOfView() : nullptr;
}

void COrvikWinMenu::DeleteOwnMember(ISupports *bag) { DeleteMenuMember(bag, m_nameId, m_face); }

void COrvikWinMenu::LinkUnder(COrvikWinMenu &parent) {
  m_parent = &parent;
  parent.m_children.push_back(this);
}

// Takes the menu out of the tree only. Its member in the parent's bag stays, and the caller
// deletes it with a bag fetched earlier.
void COrvikWinMenu::Unlink() {
  if (!m_parent) return;
  auto &siblings = m_parent->m_children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it)
    if (*it == this) {
      siblings.erase(it);
      break;
    }
  siblings.shrink_to_fit();
  m_parent = nullptr;
}

// ForgetOwner changes only fields of the menu, so the list can be walked while it runs.
void COrvikWinMenu::ForgetOwnerEverywhere(IControlContainer *owner) {
  for (COrvikWinMenu *menu : LiveMenus())
    if (menu->m_owner == owner) menu->ForgetOwner();
}

void COrvikWinMenu::ForgetOwner() {
  m_owner = nullptr;
  m_inFormBag = false;
}

// The owner is stored in every node, not looked up through the root, so a move must rewrite the
// whole subtree.
void COrvikWinMenu::SetOwnerOfTree(IControlContainer *owner) {
  m_owner = owner;
  for (COrvikWinMenu *child : m_children) child->SetOwnerOfTree(owner);
}

// The menu takes its id before its children do. Where the owner's form is not running the id
// becomes -1. A menu with neither form services nor a place in the application menu keeps the id
// it had.
void COrvikWinMenu::TakeCommandIdsOfOwner() {
  if (IFormServices *services = ServicesOfMenuOwner(m_owner)) {
    m_commandId = m_owner->IsContainerRunning() ? services->NextMenuCommandId() : -1;
  } else if (!m_owner && IsInApplicationMenu()) {
    m_commandId = NextApplicationCommandId();
  }
  for (COrvikWinMenu *child : m_children) child->TakeCommandIdsOfOwner();
}

// A menu with a form refreshes the form's menu. One without an owner tells the application frame,
// and only while it is in the application menu's tree.
void COrvikWinMenu::RefreshOwnerMenu() {
  if (IFormServices *services = ServicesOfMenuOwner(m_owner)) {
    services->RefreshMenu();
  } else if (!m_owner && IsInApplicationMenu() && GetApplicationFrame()) {
    GetApplicationFrame()->ApplicationMenuChanged();
  }
}

void COrvikWinMenu::DetachApplicationMenu() {
  // Fetched before the mark is cleared, because ParentBag finds the frame's bag by that mark.
  ISupports *frameBag = ParentBag();
  m_applicationRoot = false;
  if (ApplicationMenu() == this) SetApplicationMenu(nullptr);
  // Last: the member may have held the menu's only reference.
  DeleteOwnMember(frameBag);
}

bool COrvikWinMenu::IsInApplicationMenu() const {
  const COrvikWinMenu *root = this;
  while (root->m_parent) root = root->m_parent;
  return root->m_applicationRoot;
}

bool COrvikWinMenu::HoldsCommand(const COrvikWinMenu &menu, int32_t id) {
  if (menu.m_commandId == id) return true;
  for (const COrvikWinMenu *child : menu.m_children)
    if (HoldsCommand(*child, id)) return true;
  return false;
}

bool COrvikWinMenu::HasPopupAncestor() const {
  for (const COrvikWinMenu *menu = this; menu; menu = menu->m_parent)
    if (menu->m_popup) return true;
  return false;
}

// With a bar holding File and File holding Save, File's parent is the root and no popup, so File
// shows no check. Save's parent has a parent itself, so Save does. Direct items of a popup root
// show theirs too.
bool COrvikWinMenu::ShowsCheck() const {
  return m_checked && m_parent && (m_parent->m_parent || m_parent->m_popup);
}

int32_t COrvikWinMenu::Id(int32_t value, int set) {
  if (set) {
    m_commandId = value;
    RefreshOwnerMenu();
  }
  return m_commandId;
}

int32_t COrvikWinMenu::DropDownHandle(int32_t value, int set) {
  if (set) m_dropDown = value;
  return m_dropDown;
}

int32_t COrvikWinMenu::Enabled(int32_t value, int set) {
  if (set && m_enabled != (value ? 1 : 0)) {
    m_enabled = value ? 1 : 0;
    RefreshOwnerMenu();
  }
  return m_enabled;
}

// Stores the state but answers what is shown, so setting 1 on an item of a bar's top level still
// answers 0. The stored value counts again once the item moves to where checks show.
int32_t COrvikWinMenu::Checked(int32_t value, int set) {
  if (set && m_checked != (value ? 1 : 0)) {
    m_checked = value ? 1 : 0;
    RefreshOwnerMenu();
  }
  return ShowsCheck() ? 1 : 0;
}

int32_t COrvikWinMenu::BulletGroup(int32_t value, int set) {
  if (set) m_bulletGroup = value;
  return m_bulletGroup;
}

const char *COrvikWinMenu::Text(const char *value, int set) {
  if (set) {
    m_text = value ? value : "";
    RefreshOwnerMenu();
  }
  return m_text.c_str();
}

const char *COrvikWinMenu::StatusMessage(const char *value, int set) {
  if (set) m_statusMessage = value ? value : "";
  return m_statusMessage.c_str();
}

const char *COrvikWinMenu::HelpFile(const char *value, int set) {
  if (set) m_helpFile = value ? value : "";
  return m_helpFile.c_str();
}

const char *COrvikWinMenu::HelpId(const char *value, int set) {
  if (set) m_helpId = value ? value : "";
  return m_helpId.c_str();
}

// The flag stays stored while the menu has children but answers 0 then, since a drop-down cannot
// be a separator.
int32_t COrvikWinMenu::Separator(int32_t value, int set) {
  if (set) m_separator = value ? 1 : 0;
  return m_separator && m_children.empty() ? 1 : 0;
}

const char *COrvikWinMenu::ShortCut(const char *value, int set) {
  if (set) {
    // A bad key name raises before anything is stored.
    if (value && *value && !ParseKeyName(value, true, false)) return m_shortCut.c_str();
    m_shortCut = value ? value : "";
  }
  return m_shortCut.c_str();
}

const char *COrvikWinMenu::FormName() {
  m_scratch.clear();
  ScopedCell name;
  if (m_owner && GetMemberByName(m_owner->GetTopObject(), "name", *name) && (CVar::Flags(*name) & TF_CHARACTER))
    m_scratch = CVar::GetText(*name);
  return m_scratch.c_str();
}

// Answers the sibling after this one, wrapping at the end: of A, B and C, B answers C and C
// answers A. An only child and a menu without a parent answer themselves. Both arguments are
// ignored.
ISupports *COrvikWinMenu::Before(ISupports *, int) {
  if (!m_parent) return GetScriptObject();
  const auto &siblings = m_parent->m_children;
  for (size_t i = 0; i < siblings.size(); ++i)
    if (siblings[i] == this) return siblings[(i + 1) % siblings.size()]->GetScriptObject();
  return GetScriptObject();
}

const char *COrvikWinMenu::Name(const char *value, int set) {
  if (set) {
    const char *text = value ? value : "";
    if (!IsMenuNameIdentifier(text)) {
      RaiseErrorText(kErrorMenuBadName, text);
      return m_nameId > 0 ? NameText(m_nameId) : "";
    }
    // The same name in another case changes nothing. Going on with an equal id would set the
    // member below and then delete that very member.
    if (m_nameId > 0 && strcasecmp(NameText(m_nameId), text) == 0) return NameText(m_nameId);
    const int16_t newId = InternNameCopy(text);
    ISupports *bag = ParentBag();
    ISupports *face = GetScriptObject();
    // The new member is set before the old one goes, so the bag holds the script object
    // throughout. DeleteOwnMember still works with the old m_nameId, which is why the new id is
    // stored last.
    if (bag && face) {
      SetMemberObject(bag, face, newId);
      DeleteOwnMember(bag);
    }
    m_nameId = newId;
  }
  return m_nameId > 0 ? NameText(m_nameId) : "";
}

// Accepts a menu or a form as the new parent; null or any other object changes nothing and only
// the current parent is answered. Moving under the present parent puts the menu last among its
// siblings.
ISupports *COrvikWinMenu::Parent(ISupports *value, int set) {
  if (set && value) {
    auto *newParent = GetInterfaceAs<COrvikWinMenu>(value, IID_COrvikWinMenu);
    auto *form = newParent ? nullptr : GetInterfaceAs<IControlContainer>(value, IID_IControlContainer);
    IFormServices *formServices = form ? form->GetFormServices() : nullptr;
    for (COrvikWinMenu *up = newParent; up; up = up->m_parent)
      if (up == this) return Parent(nullptr, 0);  // a menu never goes under itself
    if (newParent || formServices) {
      ISupports *oldBag = ParentBag();
      IFormServices *oldServices = ServicesOfMenuOwner(m_owner);
      IControlContainer *oldOwner = m_owner;
      const bool leftApplicationMenu = IsInApplicationMenu();
      // The bag members changed below may hold the remaining references, so this one keeps the
      // menu alive until the move is finished.
      AddRef();
      if (m_parent) {
        Unlink();
      } else if (oldServices && oldServices->RootMenu() == this) {
        oldServices->RemoveMenu();
        oldServices->SetRootMenu(nullptr);
      }
      // The root of the application menu going elsewhere leaves the
      // application without one.
      if (m_applicationRoot) {
        m_applicationRoot = false;
        if (ApplicationMenu() == this) SetApplicationMenu(nullptr);
      }
      m_inFormBag = false;
      ISupports *newBag = nullptr;
      if (newParent) {
        LinkUnder(*newParent);
        // The old form is refreshed here because RefreshOwnerMenu, at the end, reaches only the
        // new owner.
        if (newParent->m_owner != m_owner) {
          if (oldServices) oldServices->RefreshMenu();
          SetOwnerOfTree(newParent->m_owner);
        }
        newBag = newParent->GetScriptObject();
      } else {
        // A form holds one menu tree: the moved menu takes the place of
        // the one it has.
        if (COrvikWinMenu *oldRoot = formServices->RootMenu(); oldRoot && oldRoot != this) {
          while (!oldRoot->m_children.empty()) {
            COrvikWinMenu *child = oldRoot->m_children.front();
            child->m_parent = nullptr;
            oldRoot->m_children.erase(oldRoot->m_children.begin());
            EndMenu(*child);
          }
        }
        SetOwnerOfTree(form);
        formServices->SetRootMenu(this);
        m_inFormBag = true;
        newBag = form->GetObjectOfView();
      }
      if (ISupports *face = GetScriptObject(); face && newBag && m_nameId > 0) SetMemberObject(newBag, face, m_nameId);
      // With the same bag on both sides the member just set carries this name and object, and
      // deleting it would undo the step above.
      if (oldBag && oldBag != newBag) DeleteOwnMember(oldBag);
      // Ids are the owner's: ids of the old owner would run the new one's
      // items that hold them.
      if (m_owner != oldOwner || leftApplicationMenu != IsInApplicationMenu()) TakeCommandIdsOfOwner();
      // RefreshOwnerMenu tells the frame only about menus still in the application tree, so a menu
      // that has left it needs this call.
      if (leftApplicationMenu && !IsInApplicationMenu() && GetApplicationFrame())
        GetApplicationFrame()->ApplicationMenuChanged();
      RefreshOwnerMenu();
      Release();
    }
  }
  if (m_parent) return m_parent->GetScriptObject();
  if (m_applicationRoot) return ParentBag();
  return m_owner ? m_owner->GetTopObject() : nullptr;
}

ISupports *COrvikWinMenu::FormObject() { return m_owner ? m_owner->GetTopObject() : nullptr; }

// Without form services, or without a form window that has the interface, the answer is 1.
int COrvikWinMenu::GetFormState() {
  IFormServices *services = ServicesOfMenuOwner(m_owner);
  auto *form = services ? GetInterfaceAs<IGetFormObj>(services->FormWindowObject(), IID_IGetFormObj) : nullptr;
  return form ? form->GetFormState() : 1;
}

int32_t COrvikWinMenu::ReleaseMenu() {
  if (!GetScriptObject()) {
    Release();
    return 1;
  }
  // Only a root ends its descendants deepest first. A nested menu just closes its own script
  // object, and what is below it ends in its destructor.
  if (!m_parent) ReleaseDescendants(*this);
  CloseMenuScriptObject(GetScriptObject());
  return 1;
}

// For a root with A (a1, a2) and B (b1) the order is b1, B, a2, a1, A. The loop moves on only
// because an ended menu unlinks itself from its parent in its destructor.
void COrvikWinMenu::ReleaseDescendants(COrvikWinMenu &root) {
  while (!root.m_children.empty()) {
    COrvikWinMenu *deepest = root.m_children.back();
    while (!deepest->m_children.empty()) deepest = deepest->m_children.back();
    EndMenu(*deepest);
  }
}

const char *COrvikWinMenu::Bitmap(BitmapSlot slot, const char *value, int set) {
  if (set) {
    const std::string text = value ? value : "";
    const std::string normalized = NormalizeSourceSpec(text.c_str());
    // The new image is taken before the old one goes: a source that
    // cannot be read leaves the item as it was.
    if (!normalized.empty() && !AcquireMenuBitmap(normalized)) return m_bitmaps[slot].c_str();
    // Setting the same image again raises its use count before lowering it, so the shared bitmap
    // is not unloaded in between.
    if (!m_bitmaps[slot].empty()) DropMenuBitmap(NormalizeSourceSpec(m_bitmaps[slot].c_str()));
    m_bitmaps[slot] = text;
    RefreshOwnerMenu();
  }
  return m_bitmaps[slot].c_str();
}

void COrvikWinMenu::BuildWindowsMenu(COrvikWinMenu &menu, HMENU windowsMenu) {
  COrvikWinMenu *windowMenu = menu.WindowMenu();
  // Direct items of a bar show no shortcut text. Items further down and those of a popup do.
  const bool showShortcuts = menu.m_parent || menu.HasPopupAncestor();
  for (size_t i = 0; i < menu.m_children.size(); ++i) {
    COrvikWinMenu &child = *menu.m_children[i];
    const UINT checkFlag = child.ShowsCheck() ? MF_CHECKED : 0;
    // The child's index serves as its position in the built menu. That holds because each child
    // appends exactly one entry and needs windowsMenu to be empty at the start.
    const UINT position = static_cast<UINT>(i);
    if (child.m_children.empty() && &child != windowMenu) {
      if (child.Separator(0, 0)) {
        AppendMenuA(windowsMenu, checkFlag | MF_SEPARATOR, static_cast<UINT_PTR>(child.m_commandId), "");
      } else {
        std::string label = child.m_text;
        if (!child.m_shortCut.empty() && showShortcuts) {
          char keyText[kMenuShortcutTextSize] = {};
          KeyNameToDisplayText(child.m_shortCut.c_str(), keyText, sizeof keyText);
          label += '\t';
          label += keyText;
        }
        AppendMenuA(windowsMenu, checkFlag, static_cast<UINT_PTR>(child.m_commandId), label.c_str());
      }
      EnableMenuItem(windowsMenu, position, MF_BYPOSITION | (child.m_enabled ? 0 : MF_GRAYED));
    } else {
      // The drop-down is filled first, then attached to its parent menu. Its handle is kept as 32
      // bits in m_dropDown, where FindByCommand and WindowMenuDropDown look for it.
      HMENU dropDown = CreatePopupMenu();
      BuildWindowsMenu(child, dropDown);
      AppendMenuA(windowsMenu, checkFlag | MF_POPUP, reinterpret_cast<UINT_PTR>(dropDown), child.m_text.c_str());
      child.m_dropDown = static_cast<int32_t>(reinterpret_cast<intptr_t>(dropDown));
    }
    if (!child.m_bitmaps[kBitmapUnchecked].empty() || !child.m_bitmaps[kBitmapChecked].empty())
      SetMenuItemBitmaps(windowsMenu, position, MF_BYPOSITION,
                         FindMenuBitmap(NormalizeSourceSpec(child.m_bitmaps[kBitmapUnchecked].c_str())),
                         FindMenuBitmap(NormalizeSourceSpec(child.m_bitmaps[kBitmapChecked].c_str())));
  }
}

// Searches depth first, a menu before its children, so the first match in display order wins.
COrvikWinMenu *COrvikWinMenu::FindByCommand(COrvikWinMenu &menu, int32_t id) {
  if (menu.m_commandId == id || menu.m_dropDown == id) return &menu;
  for (COrvikWinMenu *child : menu.m_children)
    if (COrvikWinMenu *found = FindByCommand(*child, id)) return found;
  return nullptr;
}

bool COrvikWinMenu::DispatchCommand(COrvikWinMenu &root, int32_t id) {
  if (IFormServices *services = ServicesOfMenuOwner(root.m_owner)) services->RunEditMenuCommand(id);
  COrvikWinMenu *item = nullptr;
  // FindByCommand also matches drop-down handles, so the command id is compared again before the
  // search stops, and once more after the loop for a match left by the last child. The root itself
  // is not tried.
  for (COrvikWinMenu *child : root.m_children)
    if ((item = FindByCommand(*child, id)) && item->m_commandId == id) break;
  if (!item || item->m_commandId != id) return false;
  // A disabled item fires nothing, yet the command still counts as handled.
  if (item->m_enabled)
    if (ISupports *face = item->GetScriptObject()) FireOnClick(face);
  return true;
}

HMENU COrvikWinMenu::WindowMenuDropDown() {
  COrvikWinMenu *windowMenu = WindowMenu();
  // -1 means that no drop-down has been built for the window menu yet.
  if (!windowMenu || windowMenu->m_dropDown == -1) return nullptr;
  return reinterpret_cast<HMENU>(static_cast<intptr_t>(windowMenu->m_dropDown));
}
