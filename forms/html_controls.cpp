// The reset button, the password field and the hidden field: their page
// items and their script classes.
#include "forms/html_controls.h"

#include <cmath>
#include <cstdarg>

#include "forms/control_script_object.h"
#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"

namespace {

constexpr UINT kResetCaptionId = 20071;
constexpr int32_t kResetPaletteOffset = 496;
constexpr int32_t kPasswordPaletteOffset = 512;
constexpr int32_t kHiddenPaletteOffset = 528;
// onClick, onServerLoad, onDesignLoad.
constexpr int32_t resetEvents[] = {29, 41, 42, kEndOfEvents};
// onServerLoad, onDesignLoad.
constexpr int32_t pageFieldEvents[] = {41, 42, kEndOfEvents};

PropertyDescriptor *const resetProperties[] = {
    &ClassNameRow,   &ControlVisibleRow, &ControlLeftRow, &ControlTopRow,  &ControlWidthRow,
    &ControlTextRow, &ControlParentRow,  &ControlFormRow, &ControlNameRow, &ControlPageNoRow,
    nullptr};
const ClassDescriptor resetClass = {"Reset", resetProperties, ControlReleaseMethods, resetEvents};
// It starts null and is passed on by reference, so a map stored there stays for later objects of
// the class.
CDispatchMap *resetClassMap = nullptr;

// The entry field's link: a new link reloads the field's text and length.
void PasswordDataLinkAccessor(void *part, PropertyValue &value, int set) {
  // The part arrives as an untyped panel object pointer and must first be cast back to that type;
  // a direct cast to the entry could give a wrong address. The second cast holds because only the
  // Password class lists this row.
  static_cast<COrvikEntry *>(static_cast<COrvikPanelObject *>(part))->LinkProperty(*value.cell, set);
}
PropertyDescriptor passwordDataLinkRow =
    WithBuilder(PlainPropertyRow(kPropIdControlDataLink, "dataLink", kPropTypeValue, 0,
                                                          IID_IControlProps2, &PasswordDataLinkAccessor), ControlDataLinkBuilder);
// There is no text row here, unlike for Reset: a script reaches the content through the value row.
PropertyDescriptor *const passwordProperties[] = {
    &ClassNameRow,   &ControlVisibleRow, &ControlLeftRow,      &ControlTopRow,   &ControlWidthRow,
    &ControlParentRow, &ControlFormRow,  &ControlNameRow,      &ControlPageNoRow, &passwordDataLinkRow,
    &ControlValueRow, nullptr};
// Of the three classes, only this one has the method table that includes focus.
const ClassDescriptor passwordClass = {"Password", passwordProperties, ControlReleaseFocusMethods, pageFieldEvents};
CDispatchMap *passwordClassMap = nullptr;

// Hidden lists neither a visible nor a width row, though its rendering still asks the aggregate
// whether the control is visible.
PropertyDescriptor *const hiddenProperties[] = {
    &ClassNameRow,   &ControlLeftRow, &ControlTopRow,  &ControlValueRow, &ControlParentRow,
    &ControlFormRow, &ControlNameRow, &ControlPageNoRow, nullptr};
const ClassDescriptor hiddenClass = {"Hidden", hiddenProperties, ControlReleaseMethods, pageFieldEvents};
CDispatchMap *hiddenClassMap = nullptr;

// The steps every constructor here shares; null after an error that let the
// run go on.
template <class Control>
ISupports *NewPageControl(const char *nameWord, const CMethodArguments &arguments, const ClassDescriptor &descriptor,
                          CDispatchMap *&classMap) {
  // The arguments are checked before anything is allocated, so a failed call leaves no half-made
  // control behind.
  const ControlPlace place = ReadControlArguments(nameWord, arguments);
  if (!place.container) return nullptr;
  auto *control = new Control(place.container, place.nameId);
  // Control needs a `wrapper` member: the password and hidden classes declare their own, and the
  // reset button inherits one.
  return MakeControlScriptObject(*control, control->wrapper, descriptor, classMap);
}

ISupports *NewResetButton(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The list is closed on the next line but the arguments are used after that, so this object must
  // take all it needs while it is being built.
  const CMethodArguments arguments(count, list);
  va_end(list);
  return NewPageControl<COrvikResetButton>("reset", arguments, resetClass, resetClassMap);
}

ISupports *NewPassword(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  const CMethodArguments arguments(count, list);
  va_end(list);
  return NewPageControl<COrvikPassword>("password", arguments, passwordClass, passwordClassMap);
}

ISupports *NewHidden(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  const CMethodArguments arguments(count, list);
  va_end(list);
  return NewPageControl<COrvikHidden>("hidden", arguments, hiddenClass, hiddenClassMap);
}

constexpr int32_t pageControlConstructorTypes[] = {kTypeObject};
// One argument is declared, an object, which is the container; the flag lets more follow it. The
// three constructor records share the same type list.
const BuiltinDescriptor resetConstructorRecord = {"Reset::Reset", NativeEntryOf(&NewResetButton),
                                                  1 | kBuiltinVarArgs, pageControlConstructorTypes};
const BuiltinDescriptor passwordConstructorRecord = {"Password::Password", NativeEntryOf(&NewPassword),
                                                     1 | kBuiltinVarArgs, pageControlConstructorTypes};
const BuiltinDescriptor hiddenConstructorRecord = {"Hidden::Hidden", NativeEntryOf(&NewHidden), 1 | kBuiltinVarArgs,
                                                   pageControlConstructorTypes};

// The control entries are made in any case. The constructor records are chained, so the first
// failure skips those after it and the answer is false.
bool RegisterPageControlClasses() {
  RegisterControlEntry("Reset", kResetPaletteOffset);
  RegisterControlEntry("Password", kPasswordPaletteOffset);
  RegisterControlEntry("Hidden", kHiddenPaletteOffset);
  return RegisterBuiltinDescriptor(resetConstructorRecord) && RegisterBuiltinDescriptor(passwordConstructorRecord) &&
         RegisterBuiltinDescriptor(hiddenConstructorRecord);
}

}  // namespace

// A const at namespace scope is otherwise private to its source file; this declaration makes the
// name visible to others.
extern const bool pageControlClassesRegistered;
// The initializer does the registering during the program's static setup, so no other code has to
// call it.
const bool pageControlClassesRegistered = RegisterPageControlClasses();

COrvikResetButton::COrvikResetButton(IControlContainer *container, int16_t nameId) : COrvikButton(container, nameId) {
  SetClassWord("Reset");
  // The caption comes from the string resources, so its wording follows the loaded resource
  // library. Its length is limited to 255.
  SetCaption(LoadResourceText(kResetCaptionId, 255).c_str());
}

void COrvikResetButton::RenderHtml(const RECT &rect) {
  if (!Aggregate().Visible(0, 0)) return;
  // The page takes top, left, width and height, not the rectangle's corners: left 10, top 10,
  // right 150, bottom 32 is filed as 10, 10, 140, 22.
  GetHtmlFiling().AddResetItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top,
                               Aggregate().Name(nullptr, 0), Caption());
}

COrvikPassword::COrvikPassword(IControlContainer *container, int16_t nameId) : COrvikEntry(container, nameId) {
  SetRegistryName("Password");
  // Setting an empty template here, before any value arrives, leaves the typed characters without
  // a picture to fit.
  Template("", 1);
}

void COrvikPassword::RenderHtml(const RECT &rect) {
  GetHtmlFiling().AddPasswordItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top,
                                  Aggregate().Name(nullptr, 0),
                                  static_cast<int32_t>(std::trunc(Width(0, 0))), MaxLength(0, 0));
}

COrvikHidden::COrvikHidden(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlHidden, nameId) {
  SetRegistryName("Hidden");
  // The cell gets an empty string at once, so reading the value before it is set gives text.
  CVar::SetCString(m_value, "");
}

// The held value may own storage, such as a string's characters, and the control is its only
// owner.
COrvikHidden::~COrvikHidden() { CVar::Release(m_value); }

void *COrvikHidden::GetInterface(int id) {
  // The object has two bases, so the pointer must be turned into the IName part before it becomes
  // untyped; the plain object address could be wrong for the caller.
  if (id == IID_IName) return static_cast<IName *>(this);
  return COrvikPanelObject::GetInterface(id);
}

// Assign takes its source first: setting copies the caller's cell into the held one, and reading
// copies the other way. The caller keeps its own cell in both cases.
void COrvikHidden::Value(CVar &value, int set) {
  if (set)
    CVar::Assign(value, m_value);
  else
    CVar::Assign(m_value, value);
}

void COrvikHidden::RenderHtml(const RECT &rect) {
  if (!Aggregate().Visible(0, 0)) return;
  // No width or height is filed, only the place, and a value of another type, such as a number, is
  // turned into text first.
  GetHtmlFiling().AddHiddenItem(rect.top, rect.left, Aggregate().Name(nullptr, 0), FormatValueToText(m_value, false));
}

// Ids of zero or below mean no name: a control made with -1 answers "Hidden".
const char *COrvikHidden::GetObjectName() { return NameId() > 0 ? NameText(NameId()) : "Hidden"; }
