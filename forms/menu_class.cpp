// The script class "Menu": its rows, its release method, its constructor
// (a form or a menu as the parent, an optional name) and the script object
// that takes a new menu over.
#include <cstdarg>
#include <string>

#include "forms/application_menu.h"
#include "forms/control_container.h"
#include "forms/form_services.h"
#include "forms/menu.h"
#include "forms/menu_bar.h"
#include "forms/menu_popup.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/member_helpers.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"

namespace {

// Describes the script class Menu in static tables and builds its objects. The constructor
// function reads the parent argument into a MenuPlace, picks a name, ends the form's old tree if
// the menu goes directly on a form, then creates the menu, wraps it and enters it in the parent's
// bag. A menu placed on the main frame becomes the application menu instead. The bar and the popup
// reuse the property rows and the wrapping step, and one static initialiser registers the three
// classes.
constexpr int kErrorMenuNoParent = 58;
constexpr int kErrorMenuExtraArguments = 59;
constexpr int kErrorMenuParentNoForm = 188;

// The ids run from 0x4300 to 0x430E. The bar and the popup show these rows beside their own, whose
// ids start at 0x4400 and 0x4410, so the ranges must not meet.
enum MenuPropertyId : uint32_t {
  kPropIdMenuId = 0x4300,
  kPropIdMenuText,
  kPropIdMenuParent,
  kPropIdMenuChecked,
  kPropIdMenuEnabled,
  kPropIdMenuShortCut,
  kPropIdMenuBefore,
  kPropIdMenuSeparator,
  kPropIdMenuStatusMessage,
  kPropIdMenuName,
  kPropIdMenuHelpId,
  kPropIdMenuHelpFile,
  kPropIdMenuBulletGroup,
  kPropIdMenuUncheckedBitmap,
  kPropIdMenuCheckedBitmap,
};

PropertyDescriptor menuIdRow = PlainPropertyRow(kPropIdMenuId, "Id", kPropTypeInteger, kPropReadOnly | kPropNeverStreamed,
                                                IID_IMenuProps, Accessor<&IMenuProps::Id>);
PropertyDescriptor menuTextRow =
    PlainPropertyRow(kPropIdMenuText, "text", kPropTypeText, 0, IID_IMenuProps, Accessor<&IMenuProps::Text>);
// Not streamed: the parent is the constructor's first argument. PopupClass leaves this row out by
// comparing its name with "parent", so the spelling here matters.
PropertyDescriptor menuParentRow = PlainPropertyRow(kPropIdMenuParent, "parent", kPropTypeObject, kPropNeverStreamed,
                                                    IID_IMenuProps, Accessor<&IMenuProps::Parent>);
PropertyDescriptor menuCheckedRow = PlainPropertyRow(kPropIdMenuChecked, "Checked", kPropTypeLogical,
                                                     kPropStreamedWhenChanged, IID_IMenuProps, Accessor<&IMenuProps::Checked>);
PropertyDescriptor menuEnabledRow = PlainPropertyRow(kPropIdMenuEnabled, "Enabled", kPropTypeLogical,
                                                     kPropStreamedWhenChanged, IID_IMenuProps, Accessor<&IMenuProps::Enabled>);
PropertyDescriptor menuShortCutRow = PlainPropertyRow(kPropIdMenuShortCut, "ShortCut", kPropTypeText,
                                                      kPropStreamedWhenChanged, IID_IMenuProps, Accessor<&IMenuProps::ShortCut>);
PropertyDescriptor menuBeforeRow = PlainPropertyRow(kPropIdMenuBefore, "Before", kPropTypeObject, kPropNeverStreamed,
                                                    IID_IMenuProps, Accessor<&IMenuProps::Before>);
PropertyDescriptor menuSeparatorRow =
    PlainPropertyRow(kPropIdMenuSeparator, "Separator", kPropTypeLogical, kPropStreamedWhenChanged, IID_IMenuProps,
                     Accessor<&IMenuProps::Separator>);
PropertyDescriptor menuStatusMessageRow =
    PlainPropertyRow(kPropIdMenuStatusMessage, "StatusMessage", kPropTypeText, kPropStreamedWhenChanged, IID_IMenuProps,
                     Accessor<&IMenuProps::StatusMessage>);
// Not streamed either, as the constructor takes the name as its second argument.
PropertyDescriptor menuNameRow = PlainPropertyRow(kPropIdMenuName, "Name", kPropTypeText, kPropNeverStreamed,
                                                  IID_IMenuProps, Accessor<&IMenuProps::Name>);
PropertyDescriptor menuHelpIdRow = PlainPropertyRow(kPropIdMenuHelpId, "HelpId", kPropTypeText, kPropStreamedWhenChanged,
                                                    IID_IMenuProps, Accessor<&IMenuProps::HelpId>);
PropertyDescriptor menuHelpFileRow = PlainPropertyRow(kPropIdMenuHelpFile, "HelpFile", kPropTypeText,
                                                      kPropStreamedWhenChanged, IID_IMenuProps, Accessor<&IMenuProps::HelpFile>);
PropertyDescriptor menuBulletGroupRow =
    PlainPropertyRow(kPropIdMenuBulletGroup, "BulletGroup", kPropTypeInteger, kPropStreamedWhenChanged, IID_IMenuProps,
                     Accessor<&IMenuProps::BulletGroup>);
PropertyDescriptor menuUncheckedBitmapRow =
    PlainPropertyRow(kPropIdMenuUncheckedBitmap, "UncheckedBitmap", kPropTypeText, kPropStreamedWhenChanged,
                     IID_IMenuProps, Accessor<&IMenuProps::UncheckedBitmap>);
PropertyDescriptor menuCheckedBitmapRow =
    PlainPropertyRow(kPropIdMenuCheckedBitmap, "CheckedBitmap", kPropTypeText, kPropStreamedWhenChanged, IID_IMenuProps,
                     Accessor<&IMenuProps::CheckedBitmap>);

// The null at the end is the only sign of length: MenuBarClass and PopupClass copy rows until they
// meet it.
PropertyDescriptor *const menuProperties[] = {
    &ClassNameRow,         &menuIdRow,       &menuTextRow,     &menuParentRow,          &menuCheckedRow,
    &menuEnabledRow,       &menuShortCutRow, &menuBeforeRow,   &menuSeparatorRow,       &menuStatusMessageRow,
    &menuNameRow,          &menuHelpIdRow,   &menuHelpFileRow, &menuBulletGroupRow,     &menuUncheckedBitmapRow,
    &menuCheckedBitmapRow, nullptr};

constexpr int32_t menuReleaseResult[] = {kTypeLogical};
const NativeSignature menuReleaseSignature = {1, menuReleaseResult};
// The bar uses this table as it stands, while the popup has its own. The row with a null name
// closes it.
MethodDescriptor menuMethods[] = {
    {-1, "release", IID_IMenuProps, MethodEntry<&IMenuProps::ReleaseMenu>(), &menuReleaseSignature},
    {0, nullptr, 0, nullptr, nullptr},
};
// OnHelp, onClick.
constexpr int32_t menuEvents[] = {28, 29, kEndOfEvents};
const ClassDescriptor menuClass = {"Menu", menuProperties, menuMethods, menuEvents};
CDispatchMap *menuClassMap = nullptr;

// The bag a new menu is entered in and the owner it takes.
struct MenuPlace {
  IControlContainer *owner = nullptr;
  COrvikWinMenu *parent = nullptr;
  // The object that gets the new menu as a member: the main frame, the parent menu or the form's
  // object.
  ISupports *bag = nullptr;
  bool popupParent = false;
  // The parent is the main frame: the menu is the application menu.
  bool application = false;
};

bool ReadMenuParent(const CVar &argument, MenuPlace &place) {
  ISupports *object = argument.tag == TAG_OBJECT ? CVar::GetObject(argument) : nullptr;
  // The null test keeps an argument that is no object from matching when there is no main frame
  // object either.
  if (object && object == MainFrameObject()) {
    place.application = true;
    place.bag = object;
    return true;
  }
  if (auto *menu = GetInterfaceAs<COrvikWinMenu>(object, IID_COrvikWinMenu)) {
    place.parent = menu;
    place.owner = menu->OwnerForm();
    place.bag = object;
  } else if (auto *form = GetInterfaceAs<IControlContainer>(object, IID_IControlContainer); form && form->GetFormServices()) {
    place.owner = form;
    place.bag = form->GetObjectOfView();
  } else {
    RaiseError(kErrorMenuParentNoForm);
    return false;
  }
  // The object needs no null test: both ways of getting here found an interface on it.
  place.popupParent = object->GetInterface(IID_IPopupMenuProps) != nullptr;
  return true;
}

// A given name as it is; without one, "MENU" and the form's next number,
// free in the bag.
int16_t MenuNameOf(const CMethodArguments &arguments, const MenuPlace &place) {
  // A given name is not checked against the bag; the search for a free one serves default names.
  if (arguments.Has(1) && (CVar::Flags(arguments[1]) & TF_CHARACTER)) return InternCString(CVar::GetText(arguments[1]));
  // The application menu's items are named by its own counter.
  if (place.application || (place.parent && place.parent->IsInApplicationMenu()))
    return InternCString("MENU" + std::to_string(NextApplicationCommandId()));
  // With neither a form nor the application menu above it, the menu gets -1, and NewMenuObject
  // then leaves it out of the bag.
  if (!place.owner) return -1;
  for (int32_t n = 1;; ++n) {
    const std::string name = "MENU" + std::to_string(n);
    uint32_t handle = 0;
    auto *bag = GetInterfaceAs<IBDispatch>(place.bag, IID_IBDispatch);
    const int16_t id = LookupName(name.c_str());
    // With MENU1 and MENU2 already members, the third round finds MENU3 free. A name without an id
    // above 0 ends the search without asking the bag.
    if (id < 1 || !bag || !bag->FindMember(id, &handle, 0)) return InternCString(name);
  }
}

}  // namespace

ISupports *NewMenuObject(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  if (arguments.Count() < 1) {
    RaiseErrorText(kErrorMenuNoParent, "1");
    return nullptr;
  }
  if (arguments.Count() > 2) {
    RaiseErrorText(kErrorMenuExtraArguments, "2");
    return nullptr;
  }
  MenuPlace place;
  if (!ReadMenuParent(arguments[0], place)) return nullptr;
  // Chosen before the old tree goes, so names its items hold in the bag still count as taken.
  const int16_t nameId = MenuNameOf(arguments, place);
  IFormServices *services = place.owner ? place.owner->GetFormServices() : nullptr;
  // A new menu of a form replaces the items of the tree the form has.
  if (!place.parent && services)
    if (COrvikWinMenu *oldRoot = services->RootMenu()) {
      // Done for a menu placed directly on a form; an item under another menu has a parent and
      // leaves the tree alone.
      COrvikWinMenu::ReleaseDescendants(*oldRoot);
      services->SetRootMenu(nullptr);
    }
  auto *menu = new COrvikWinMenu(place.owner, nameId, place.popupParent);
  if (place.parent) menu->LinkUnder(*place.parent);
  // A new application menu takes the place of the one there was, which
  // itself stays while scripts hold it.
  if (place.application) {
    // ApplicationMenu can still give the previous one here, because SetApplicationMenu is called
    // only at the end, once the new menu has its script object.
    if (COrvikWinMenu *previous = ApplicationMenu()) previous->DetachApplicationMenu();
    menu->MarkApplicationMenu();
  }
  ISupports *face = menu->MakeScriptObject();
  // The menu is still used below, so this count may go only once the script object holds the menu.
  menu->Release();
  if (nameId > 0 && place.bag) SetMemberObject(place.bag, face, nameId);
  if (services) services->RefreshMenu();
  if (place.application) {
    SetApplicationMenu(menu);
  } else if (menu->IsInApplicationMenu() && GetApplicationFrame()) {
    // An item added under the application menu does not replace it; the frame is just told of the
    // change.
    GetApplicationFrame()->ApplicationMenuChanged();
  }
  return face;
}

ISupports *COrvikWinMenu::GetScriptObject() const { return wrapper; }

ISupports *COrvikWinMenu::MakeScriptObject() { return MakeScriptObjectOf(menuClass, menuClassMap); }

// Shared by the three classes: the descriptor and the class slot decide which script class the
// object shows. The slot is passed by reference, one per class, and must not be shared between
// them.
ISupports *COrvikWinMenu::MakeScriptObjectOf(const ClassDescriptor &descriptor, CDispatchMap *&classSlot) {
  ISupports *face = WrapperOf(this, wrapper, descriptor, classSlot);
  m_face = face;
  return face;
}

const ClassDescriptor &MenuClassDescriptor() { return menuClass; }

namespace {
constexpr int32_t menuConstructorTypes[] = {kTypeObject};
// One typed argument, the parent; the optional name arrives through the variable arguments, so
// NewMenuObject does its own check for too many.
const BuiltinDescriptor menuConstructorRecord = {"Menu::Menu", NativeEntryOf(&NewMenuObject), 1 | kBuiltinVarArgs,
                                                 menuConstructorTypes};
}  // namespace

// A const at namespace scope has internal linkage by default; this declaration makes it visible to
// other units. The definition stands last in the file, so the tables above are initialised before
// it. A failed registration stops the chain, and the classes after it are then not registered.
extern const bool menuClassRegistered;
// The menu bar and the popup register with the menu, so that whatever links the menu
// class has them as well.
const bool menuClassRegistered = RegisterBuiltinDescriptor(menuConstructorRecord) && RegisterMenuBarClass() &&
                                 RegisterPopupClass();
