// The popup menu: its place and alignment, Open with its OnInitMenu event
// and the menu loop, the list of live popups and the script class "Popup"
// with its constructor.
#include "forms/menu_popup.h"

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "forms/control_container.h"
#include "forms/control_window_host.h"
#include "forms/form_services.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/event_firing.h"
#include "objects/extern_function.h"
#include "objects/member_helpers.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/win32/user/menu.h"
#include "platform/win32/user/menu_loop.h"
#include "platform/win32/user/window_geometry.h"

namespace {

// Shows popup menus at a place on their form and carries out the command chosen. Opening one fires
// OnInitMenu, builds a Windows menu from the items, waits for the choice and passes it to the item
// and then the form. Script handlers can end a popup in the middle of this, so it holds a count
// around them and consults a list of live popups. The same list lets a closing form release its
// popups or cut them loose.
constexpr int kErrorPopupNoForm = 188;
constexpr int kErrorPopupNoParent = 58;
constexpr int kErrorPopupExtraArguments = 59;
// The choices of Alignment: centred, left, right.
constexpr uint32_t kEnumPopupAlignment = 118;

// The pointers own nothing. Presence here is what tells a living popup from an address left over.
std::vector<COrvikWinPopup *> &LivePopups() {
  static std::vector<COrvikWinPopup *> popups;
  return popups;
}

}  // namespace

COrvikWinPopup::COrvikWinPopup(IControlContainer *owner, int16_t nameId) : COrvikWinMenu(owner, nameId, true) {
  LivePopups().push_back(this);
}

COrvikWinPopup::~COrvikWinPopup() {
  auto &live = LivePopups();
  live.erase(std::find(live.begin(), live.end(), this));
}

bool COrvikWinPopup::IsLive(const COrvikWinPopup *popup) {
  const auto &live = LivePopups();
  return std::find(live.begin(), live.end(), popup) != live.end();
}

void COrvikWinPopup::DestroyFormPopups(IControlContainer *owner) {
  // Ending one popup can end others (an item's handler, a popup of a
  // popup): each is looked for again in the list.
  for (;;) {
    const auto &live = LivePopups();
    // A null owner matches nothing; without that test it would match the popups that have lost
    // their form.
    auto found = std::find_if(live.begin(), live.end(),
                              [owner](COrvikWinPopup *popup) { return owner && popup->OwnerForm() == owner; });
    if (found == live.end()) return;
    COrvikWinPopup *popup = *found;
    // By the end of a round this popup must be out of the list or without the form, or the search
    // would find it again and never stop.
    if (popup->GetScriptObject()) popup->ReleaseMenu();
    // One still counted elsewhere (its Open running) lives on without
    // the form.
    if (IsLive(popup) && popup->OwnerForm() == owner) popup->ForgetOwner();
  }
}

// ReadMenuParent takes a non-null answer for this id as the sign of a popup parent.
void *COrvikWinPopup::GetInterface(int id) {
  if (id == IID_IPopupMenuProps) return static_cast<IPopupMenuProps *>(this);
  return COrvikWinMenu::GetInterface(id);
}

// Other indexes leave the text as it was. For the name Popup, index 1 gives NEW
// Popup(FormObj,PopupName), which passes on the two parameters named at index 0.
void COrvikWinPopup::GetCommandText(std::string &text, int32_t index, const char *name) {
  if (index == 0) text = "Parameter FormObj,PopupName";
  if (index == 1) text = std::string("NEW ") + (name ? name : "") + "(FormObj,PopupName)";
}

ISupports *COrvikWinPopup::PopupParent() { return OwnerForm() ? OwnerForm()->GetTopObject() : nullptr; }

// Counted in the form's character widths, as Top is in row heights; Open turns both into pixels.
long double COrvikWinPopup::Left(long double value, int set) {
  if (set) m_left = value;
  return m_left;
}

long double COrvikWinPopup::Top(long double value, int set) {
  if (set) m_top = value;
  return m_top;
}

int32_t COrvikWinPopup::TrackRight(int32_t value, int set) {
  if (set) m_trackRight = value ? 1 : 0;
  return m_trackRight;
}

// A value outside 0 to 2 is ignored and the present one answered. Open reads 1 as left, 2 as right
// and 0 as centred.
int32_t COrvikWinPopup::Alignment(int32_t value, int set) {
  if (set && value >= 0 && value <= 2) m_alignment = value;
  return m_alignment;
}

// Answers the chosen command's number, or 0 when nothing was chosen, the form has no window, or
// the popup ended or lost its form in the OnInitMenu handler.
int32_t COrvikWinPopup::Open() {
  IControlContainer *form = OwnerForm();
  IControlWindowHost *host = form ? form->GetWindowHost() : nullptr;
  HWND window = host ? host->GetOwnerWnd() : nullptr;
  if (!window) return 0;
  // The handler may end the popup: hold it while the event runs.
  AddRef();
  if (ISupports *face = GetScriptObject()) FireOnInitMenu(face);
  // This may delete the object, so the test that follows must ask IsLive before OwnerForm and
  // GetScriptObject, which need a living popup.
  Release();
  // Only the address is compared: the popup may be gone.
  if (!IsLive(this) || !OwnerForm() || !GetScriptObject()) return 0;
  // Built after the event, so that items the handler changed are shown as they now stand.
  HMENU menu = CreatePopupMenu();
  BuildWindowsMenu(*this, menu);
  // TPM_RETURNCMD makes TrackPopupMenu return the chosen number instead of sending a command
  // message, so the dispatch below has to deliver it.
  UINT flags = TPM_RETURNCMD | (m_alignment == 1 ? TPM_LEFTALIGN : m_alignment == 2 ? TPM_RIGHTALIGN : TPM_CENTERALIGN);
  if (m_trackRight) flags |= TPM_RIGHTBUTTON;
  // With a character width of 8, a left of 2.5 becomes 20 client pixels; fractions are cut off.
  POINT place = {static_cast<LONG>(form->GetCharWidth() * m_left), static_cast<LONG>(form->GetRowHeight() * m_top)};
  ClientToScreen(window, &place);
  const int32_t chosen = TrackPopupMenu(menu, flags, place.x, place.y, 0, window, nullptr);
  DestroyMenu(menu);
  // The chosen command reaches the item and the form as a bar's does; the
  // item's handler may end the popup meanwhile.
  if (chosen) {
    AddRef();
    DispatchCommand(*this, chosen);
    if (ISupports *formObject = FormObject()) FireOnSelection(formObject, static_cast<int16_t>(chosen));
    // The object may be gone after this; the return reads only a local.
    Release();
  }
  return chosen;
}

namespace {

enum PopupPropertyId : uint32_t {
  kPropIdPopupParent = 0x4410,
  kPropIdPopupLeft,
  kPropIdPopupTop,
  kPropIdPopupTrackRight,
  kPropIdPopupAlignment,
};

// Written by hand because PopupParent takes neither a value nor a set flag; the row is read-only
// to match.
void PopupParentAccessor(void *part, PropertyValue &value, int) {
  value.object = static_cast<IPopupMenuProps *>(part)->PopupParent();
}

PropertyDescriptor popupParentRow = PlainPropertyRow(kPropIdPopupParent, "parent", kPropTypeObject,
                                                     kPropReadOnly | kPropNeverStreamed, IID_IPopupMenuProps,
                                                     PopupParentAccessor);
PropertyDescriptor popupLeftRow =
    PlainPropertyRow(kPropIdPopupLeft, "left", kPropTypeNumber, 0, IID_IPopupMenuProps, Accessor<&IPopupMenuProps::Left>);
PropertyDescriptor popupTopRow =
    PlainPropertyRow(kPropIdPopupTop, "top", kPropTypeNumber, 0, IID_IPopupMenuProps, Accessor<&IPopupMenuProps::Top>);
PropertyDescriptor popupTrackRightRow = PlainPropertyRow(kPropIdPopupTrackRight, "TrackRight", kPropTypeLogical, 0,
                                                         IID_IPopupMenuProps, Accessor<&IPopupMenuProps::TrackRight>);
// Takes the row by value and returns the changed copy, so the static row has its enumeration list
// from its own initialiser.
constexpr PropertyDescriptor PopupAlignmentRowOf(PropertyDescriptor row) {
  row.enumList = kEnumPopupAlignment;
  return row;
}
PropertyDescriptor popupAlignmentRow =
    PopupAlignmentRowOf(PlainPropertyRow(kPropIdPopupAlignment, "Alignment", kPropTypeEnumeration, 0,
                                         IID_IPopupMenuProps, Accessor<&IPopupMenuProps::Alignment>));

constexpr int32_t popupOpenResult[] = {kTypeInt32};
const NativeSignature popupOpenSignature = {1, popupOpenResult};
constexpr int32_t popupReleaseResult[] = {kTypeLogical};
const NativeSignature popupReleaseSignature = {1, popupReleaseResult};
// Here release goes through ReleasePopup on the popup's own interface, not through the menu's
// ReleaseMenu row.
MethodDescriptor popupMethods[] = {
    {-1, "Open", IID_IPopupMenuProps, MethodEntry<&IPopupMenuProps::Open>(), &popupOpenSignature},
    {-1, "release", IID_IPopupMenuProps, MethodEntry<&IPopupMenuProps::ReleasePopup>(), &popupReleaseSignature},
    {0, nullptr, 0, nullptr, nullptr},
};
// OnHelp, onClick, OnInitMenu.
constexpr int32_t popupEvents[] = {28, 29, 40, kEndOfEvents};

// The menu's rows but its parent, then the popup's.
const ClassDescriptor &PopupClass() {
  static const std::vector<PropertyDescriptor *> rows = [] {
    std::vector<PropertyDescriptor *> all;
    // The popup brings its own read-only parent row; without this filter the table would hold two
    // rows of that name. The comparison is case-sensitive.
    for (PropertyDescriptor *const *row = MenuClassDescriptor().properties; *row; ++row)
      if (std::string((*row)->name) != "parent") all.push_back(*row);
    for (PropertyDescriptor *row :
         {&popupParentRow, &popupLeftRow, &popupTopRow, &popupTrackRightRow, &popupAlignmentRow})
      all.push_back(row);
    all.push_back(nullptr);
    return all;
  }();
  static const ClassDescriptor descriptor = {"Popup", rows.data(), popupMethods, popupEvents};
  return descriptor;
}
CDispatchMap *popupClassMap = nullptr;

int16_t DefaultPopupName(ISupports *bag) {
  auto *members = GetInterfaceAs<IBDispatch>(bag, IID_IBDispatch);
  for (int32_t n = 1;; ++n) {
    const std::string name = "POPUP" + std::to_string(n);
    uint32_t handle = 0;
    const int16_t id = LookupName(name.c_str());
    // If POPUP1 is a member of the form already, the next round tries POPUP2. Without a bag to
    // ask, POPUP1 is the answer.
    if (id < 1 || !members || !members->FindMember(id, &handle, 0)) return InternCString(name);
  }
}

}  // namespace

// Unlike the constructor functions of the menu and the bar, this one does not replace the form's
// root menu or ask for a refresh, so popups can stand beside a bar.
ISupports *NewPopupObject(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  if (arguments.Count() < 1) {
    RaiseErrorText(kErrorPopupNoParent, "1");
    return nullptr;
  }
  if (arguments.Count() > 2) {
    RaiseErrorText(kErrorPopupExtraArguments, "2");
    return nullptr;
  }
  ISupports *object = arguments[0].tag == TAG_OBJECT ? CVar::GetObject(arguments[0]) : nullptr;
  auto *form = GetInterfaceAs<IControlContainer>(object, IID_IControlContainer);
  if (!form || !form->GetFormServices()) {
    RaiseError(kErrorPopupNoForm);
    return nullptr;
  }
  ISupports *bag = form->GetObjectOfView();
  const int16_t nameId = arguments.Has(1) && (CVar::Flags(arguments[1]) & TF_CHARACTER)
                             ? InternCString(CVar::GetText(arguments[1]))
                             : DefaultPopupName(bag);
  auto *popup = new COrvikWinPopup(form, nameId);
  ISupports *face = popup->MakeScriptObjectOf(PopupClass(), popupClassMap);
  // The creator's count goes only after the script object has been made to hold the popup.
  popup->Release();
  if (bag) SetMemberObject(bag, face, nameId);
  return face;
}

bool RegisterPopupClass() {
  static constexpr int32_t popupConstructorTypes[] = {kTypeObject};
  static const BuiltinDescriptor record = {"Popup::Popup", NativeEntryOf(&NewPopupObject), 1 | kBuiltinVarArgs,
                                           popupConstructorTypes};
  return RegisterBuiltinDescriptor(record);
}
