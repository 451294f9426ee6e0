// The menu bar: its references to the Window and Edit items, the checks a
// reference passes, the final source lines and the script class "MenuBar"
// with its constructor.
#include "forms/menu_bar.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "forms/control_container.h"
#include "forms/form_services.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/member_helpers.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"

namespace {

// Keeps a form's menu bar: references to the items behind its Window and Edit commands, and the
// means for scripts to create such a bar. One shared method checks, stores and reads a reference,
// and the source writer turns the set ones into assignment lines. Bars enter themselves in a
// common list when constructed, so that an ending item can be cleared out of them. The constructor
// function checks its arguments, ends the form's old menu tree, then wraps the new bar in a script
// object.
constexpr int kErrorMenuBarWrongKind = 143;
constexpr int kErrorMenuBarForeignItem = 33;
constexpr int kErrorMenuBarNoForm = 188;
constexpr int kErrorMenuBarNoParent = 58;
constexpr int kErrorMenuBarExtraArguments = 59;

// The pointers own nothing: a bar's constructor adds it and its destructor takes it out.
std::vector<COrvikWinMenuBar *> &LiveMenuBars() {
  static std::vector<COrvikWinMenuBar *> bars;
  return bars;
}

// Indexed by ReferenceSlot, so the order must follow that enum: entry 0 goes with kWindow, entry 4
// with kEditUndo.
const char *const menuBarFinalLineStarts[] = {"this.windowMenu = ", "this.editCutMenu = ", "this.editCopyMenu = ",
                                              "this.editPasteMenu = ", "this.editUndoMenu = "};

}  // namespace

COrvikWinMenuBar::COrvikWinMenuBar(IControlContainer *owner, int16_t nameId) : COrvikWinMenu(owner, nameId, false) {
  LiveMenuBars().push_back(this);
}

COrvikWinMenuBar::~COrvikWinMenuBar() {
  auto &live = LiveMenuBars();
  // Relies on the constructor's entry: if find gave end(), this erase would be undefined.
  live.erase(std::find(live.begin(), live.end(), this));
}

void *COrvikWinMenuBar::GetInterface(int id) {
  if (id == IID_IMenuBarProps) return static_cast<IMenuBarProps *>(this);
  if (id == IID_IFinalStream) return static_cast<IFinalStream *>(this);
  return COrvikWinMenu::GetInterface(id);
}

// Compares addresses without reading the item, so it can run while the item is being destroyed. It
// goes on after a match, since one item may stand in several slots or bars.
void COrvikWinMenuBar::ForgetItemEverywhere(const COrvikWinMenu *item) {
  for (COrvikWinMenuBar *bar : LiveMenuBars())
    for (COrvikWinMenu *&reference : bar->m_references)
      if (reference == item) reference = nullptr;
}

// Climbs to the topmost ancestor, so an item at any depth is found; one in another tree ends at a
// different root.
bool COrvikWinMenuBar::HoldsInTree(const COrvikWinMenu &item) const {
  const COrvikWinMenu *root = &item;
  while (root->ParentMenu()) root = root->ParentMenu();
  return root == this;
}

// Getter and setter in one: with set 0 the value is ignored. Setting null clears the slot, while a
// refused value leaves the slot as it was and answers the item already there.
ISupports *COrvikWinMenuBar::Reference(ReferenceSlot slot, ISupports *value, int set) {
  if (set) {
    COrvikWinMenu *item = nullptr;
    if (value) {
      auto *props = GetInterfaceAs<IMenuProps>(value, IID_IMenuProps);
      if (!props) {
        RaiseError(kErrorMenuBarWrongKind);
        return Reference(slot, nullptr, 0);
      }
      item = props->MenuObject();
      // Only the window slot asks for an item of this bar; the four edit slots take a menu from
      // any tree.
      if (slot == kWindow && !HoldsInTree(*item)) {
        RaiseError(kErrorMenuBarForeignItem);
        return Reference(slot, nullptr, 0);
      }
    }
    // Stored without adding a count; ForgetItemEverywhere clears the pointer when the item ends.
    m_references[slot] = item;
    // The window menu is always shown as a drop-down: the bar changes.
    if (slot == kWindow && OwnerForm())
      if (IFormServices *services = OwnerForm()->GetFormServices()) services->RefreshMenu();
  }
  return m_references[slot] ? m_references[slot]->GetScriptObject() : nullptr;
}

int32_t COrvikWinMenuBar::FinalLineCount() {
  return static_cast<int32_t>(std::count_if(std::begin(m_references), std::end(m_references),
                                            [](const COrvikWinMenu *item) { return item != nullptr; }));
}

void COrvikWinMenuBar::FinalLine(int32_t index, std::string &text) {
  text.clear();
  for (int slot = 0; slot < kReferenceSlots; ++slot) {
    COrvikWinMenu *item = m_references[slot];
    // The index counts down on filled slots only. With window and copy set and index 1, window
    // lowers it to 0, the empty cut slot is passed over, and copy is the line written. An index
    // past the last leaves the text empty.
    if (!item || index-- != 0) continue;
    // The item's path below the bar, from "this".
    std::string path;
    // Built from the item upwards, with each name put in front: cut below edit gives .cut, then
    // .edit.cut, so the line reads this.editCutMenu = this.edit.cut.
    for (COrvikWinMenu *step = item; step && step != this; step = step->ParentMenu())
      path.insert(0, "." + std::string(step->NameId() > 0 ? NameText(step->NameId()) : ""));
    text = menuBarFinalLineStarts[slot] + ("this" + path);
    return;
  }
}

namespace {

enum MenuBarPropertyId : uint32_t {
  kPropIdMenuBarEditCut = 0x4400,
  kPropIdMenuBarEditCopy,
  kPropIdMenuBarEditPaste,
  kPropIdMenuBarEditUndo,
  kPropIdMenuBarWindow,
};

PropertyDescriptor menuBarEditCutRow = PlainPropertyRow(kPropIdMenuBarEditCut, "EditCutMenu", kPropTypeObject, 0,
                                                        IID_IMenuBarProps, Accessor<&IMenuBarProps::EditCutMenu>);
PropertyDescriptor menuBarEditCopyRow = PlainPropertyRow(kPropIdMenuBarEditCopy, "EditCopyMenu", kPropTypeObject, 0,
                                                         IID_IMenuBarProps, Accessor<&IMenuBarProps::EditCopyMenu>);
PropertyDescriptor menuBarEditPasteRow = PlainPropertyRow(kPropIdMenuBarEditPaste, "EditPasteMenu", kPropTypeObject, 0,
                                                          IID_IMenuBarProps, Accessor<&IMenuBarProps::EditPasteMenu>);
PropertyDescriptor menuBarEditUndoRow = PlainPropertyRow(kPropIdMenuBarEditUndo, "EditUndoMenu", kPropTypeObject, 0,
                                                         IID_IMenuBarProps, Accessor<&IMenuBarProps::EditUndoMenu>);
PropertyDescriptor menuBarWindowRow = PlainPropertyRow(kPropIdMenuBarWindow, "WindowMenu", kPropTypeObject, 0,
                                                       IID_IMenuBarProps, Accessor<&IMenuBarProps::WindowMenu>);

// The menu's rows, then the bar's.
const ClassDescriptor &MenuBarClass() {
  // Kept static because the descriptor below stores the pointer from rows.data().
  static const std::vector<PropertyDescriptor *> rows = [] {
    std::vector<PropertyDescriptor *> all;
    for (PropertyDescriptor *const *row = MenuClassDescriptor().properties; *row; ++row) all.push_back(*row);
    for (PropertyDescriptor *row : {&menuBarEditCutRow, &menuBarEditCopyRow, &menuBarEditPasteRow,
                                    &menuBarEditUndoRow, &menuBarWindowRow})
      all.push_back(row);
    all.push_back(nullptr);
    return all;
  }();
  // OnHelp, onClick, and OnInitMenu, which fires as the bar's menu opens.
  static constexpr int32_t menuBarEvents[] = {28, 29, 40, kEndOfEvents};
  static const ClassDescriptor descriptor = {"MenuBar", rows.data(), MenuClassDescriptor().methods, menuBarEvents};
  return descriptor;
}
CDispatchMap *menuBarClassMap = nullptr;

// "MENUBAR" and the first number that is no member of the form yet.
int16_t DefaultMenuBarName(ISupports *bag) {
  auto *members = GetInterfaceAs<IBDispatch>(bag, IID_IBDispatch);
  for (int32_t n = 1;; ++n) {
    const std::string name = "MENUBAR" + std::to_string(n);
    uint32_t handle = 0;
    const int16_t id = LookupName(name.c_str());
    // A name with no id above 0 is taken as free without asking the bag. If MENUBAR1 is a member
    // already, MENUBAR2 is tried next.
    if (id < 1 || !members || !members->FindMember(id, &handle, 0)) return InternCString(name);
  }
}

}  // namespace

ISupports *NewMenuBarObject(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  if (arguments.Count() < 1) {
    RaiseErrorText(kErrorMenuBarNoParent, "1");
    return nullptr;
  }
  if (arguments.Count() > 2) {
    RaiseErrorText(kErrorMenuBarExtraArguments, "2");
    return nullptr;
  }
  ISupports *object = arguments[0].tag == TAG_OBJECT ? CVar::GetObject(arguments[0]) : nullptr;
  auto *form = GetInterfaceAs<IControlContainer>(object, IID_IControlContainer);
  IFormServices *services = form ? form->GetFormServices() : nullptr;
  if (!services) {
    RaiseError(kErrorMenuBarNoForm);
    return nullptr;
  }
  ISupports *bag = form->GetObjectOfView();
  // A second argument that is not text raises no error here; the default name is used instead.
  const int16_t nameId = arguments.Has(1) && (CVar::Flags(arguments[1]) & TF_CHARACTER)
                             ? InternCString(CVar::GetText(arguments[1]))
                             : DefaultMenuBarName(bag);
  // The bar becomes the form's menu: the tree it had ends.
  if (COrvikWinMenu *oldRoot = services->RootMenu()) {
    // Reached only after the arguments have passed, so a refused call leaves the form's present
    // menu alone. The descendants are released while the form still has their root.
    COrvikWinMenu::ReleaseDescendants(*oldRoot);
    services->SetRootMenu(nullptr);
  }
  auto *bar = new COrvikWinMenuBar(form, nameId);
  ISupports *face = bar->MakeScriptObjectOf(MenuBarClass(), menuBarClassMap);
  // Drops the creator's count, which must wait until the script object exists to hold the bar.
  bar->Release();
  if (bag) SetMemberObject(bag, face, nameId);
  services->RefreshMenu();
  return face;
}

bool RegisterMenuBarClass() {
  static constexpr int32_t menuBarConstructorTypes[] = {kTypeObject};
  // The 1 covers the typed argument, the form. The optional name comes through the variable
  // arguments, so the function checks the count itself.
  static const BuiltinDescriptor record = {"MenuBar::MenuBar", NativeEntryOf(&NewMenuBarObject),
                                           1 | kBuiltinVarArgs, menuBarConstructorTypes};
  return RegisterBuiltinDescriptor(record);
}
