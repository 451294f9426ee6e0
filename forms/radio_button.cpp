// The radio button: its group, its check state and the selection it
// writes to a linked value, and the script class "Radio".
#include "forms/radio_button.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "forms/control_container.h"
#include "forms/control_script_object.h"
#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/field_reference.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "foundation/startup_switches.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "script/vm/conversions.h"

namespace {

// Child, clip siblings, group, tab stop, radio button.
constexpr uint32_t kRadioStyle = 0x44030004;
// The number under which the control registry files the radio, passed along with its class word
// when the entry is registered below.
constexpr int32_t kRadioPaletteOffset = 176;

PropertyDescriptor radioGroupNameRow = PlainPropertyRow(kPropIdControlGroupName, "groupName", kPropTypeText, 0,
                                                        IID_IButtonProps, Accessor<&IButtonProps::GroupName>);

// Only the group name row is built here; the others are rows shared between controls. The closing
// null ends the list.
PropertyDescriptor *const radioProperties[] = {
    &ClassNameRow,       &ControlVisibleRow,    &ControlHeightRow,        &ControlLeftRow,
    &ControlTopRow,      &ControlWidthRow,      &ControlTextRow,          &ControlParentRow,
    &ControlFormRow,     &ControlDataLinkRow,   &ControlColorRow,         &ControlFontNameRow,
    &ControlFontBoldRow, &ControlFontItalicRow, &ControlFontStrikeoutRow, &ControlFontUnderlineRow,
    &ControlValueRow,    &ControlNameRow,       &ControlPageNoRow,        &radioGroupNameRow,
    nullptr};
// onChange, onServerLoad, onDesignLoad, canRender, onRender.
constexpr int32_t radioEvents[] = {34, 41, 42, 82, 81, kEndOfEvents};
const ClassDescriptor radioClass = {"Radio", radioProperties, ControlReleaseFocusMethods, radioEvents};
CDispatchMap *radioClassMap = nullptr;

// Builds a radio from script arguments. Without a container to place it in, the answer is null and
// no control is created. The control enters its container in its constructor, so this function
// keeps no pointer to it. The class word is set before the script object is made.
ISupports *NewRadio(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("radio", arguments);
  if (!place.container) return nullptr;
  auto *radio = new COrvikRadioButton(place.container, place.nameId);
  radio->SetClassWord("Radio");
  return MakeControlScriptObject(*radio, radio->wrapper, radioClass, radioClassMap);
}

constexpr int32_t radioConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor radioConstructorRecord = {"Radio::Radio", NativeEntryOf(&NewRadio), 1 | kBuiltinVarArgs,
                                                  radioConstructorTypes};

// The linked value, a field's read out of its record.
bool ReadRadioLinkedValue(COrvikPanelObject &control, CVar &out) {
  // The row may have moved since the field was last read.
  if (control.BoundField()) control.ReadBoundField();
  // An unlinked control leaves `out` untouched and answers false, so callers must test the result
  // before they read the cell.
  CVar *cell = control.IsLinked() ? control.PeekValueCell() : nullptr;
  if (!cell) return false;
  // The field reference is resolved in the caller's copy, so the control's own cell goes on
  // referring to the field.
  CVar::Assign(*cell, out);
  if (CVar::Flags(out) & TF_FIELD) FieldRefToValue(out);
  return true;
}

// Case counts, and text after the prefix is ignored: "Red" matches "Red" padded with blanks but
// also "Redwood". An empty prefix matches every text, while a value that is not text never
// matches.
bool RadioTextBeginsWith(const CVar &value, const char *prefix) {
  if (!(CVar::Flags(value) & TF_CHARACTER)) return false;
  const char *text = CVar::GetText(value);
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Holds the control, its form and its script object while events run.
class RadioHold {
 public:
  explicit RadioHold(COrvikPanelObject &control) : m_control(control) { m_control.HoldControl(); }
  ~RadioHold() { m_control.ReleaseHeldControl(); }
  RadioHold(const RadioHold &) = delete;
  RadioHold &operator=(const RadioHold &) = delete;

 private:
  COrvikPanelObject &m_control;
};

}  // namespace

// A const at namespace scope is private to its file by default; this declaration gives the flag
// external linkage.
extern const bool radioClassRegistered;
// Runs during static initialisation. The control entry is registered only when the constructor
// record was accepted, and the comma makes the flag true whatever that second call answers.
const bool radioClassRegistered = RegisterBuiltinDescriptor(radioConstructorRecord) &&
                                  (RegisterControlEntry("Radio", kRadioPaletteOffset), true);

// The base constructor has already entered the container, so the index found is this radio's own.
// At index 0, or without a container, there is no control before it and the radio starts checked.
// `SetChecked` is used instead of `Value`, so creating a radio unchecks no other, fires no
// onChange and writes nothing to a link.
COrvikRadioButton::COrvikRadioButton(IControlContainer *container, int16_t nameId)
    : COrvikButton(container, kControlRadio, nameId, kRadioStyle) {
  const int32_t index = container ? container->FindControlIndex(this) : -1;
  COrvikPanelObject *before = index > 0 ? container->GetControl(index - 1) : nullptr;
  if (before && before->Kind() == kControlRadio) {
    SetStyle(Style() & ~kControlStyleGroup);
    return;
  }
  SetChecked(true);
}

int32_t COrvikRadioButton::GroupStyle(int32_t value, int set) {
  if (set) SetStyle(value ? Style() | kControlStyleGroup : Style() & ~kControlStyleGroup);
  return (Style() & kControlStyleGroup) ? 1 : 0;
}

// Membership rests on kind and group name alone; the group style bit plays no part. The radio
// itself is excluded, so a search that must include it tests for `this` separately. The kind is
// checked before the cast, which relies on it.
bool COrvikRadioButton::InGroupWith(COrvikPanelObject *control) {
  if (!control || control == this || control->Kind() != kControlRadio) return false;
  return std::strcmp(static_cast<COrvikRadioButton *>(control)->GroupName(nullptr, 0), GroupName(nullptr, 0)) == 0;
}

// Returns the first match in container order. Asking through `Value` brings each candidate's held
// state up to date from its window or linked text before it is judged.
int32_t COrvikRadioButton::FindCheckedInGroup() {
  IControlContainer *container = Container();
  if (!container) return -1;
  for (int32_t i = 0; i < container->GetControlCount(); ++i) {
    COrvikPanelObject *control = container->GetControl(i);
    // A null entry is skipped here too, since `InGroupWith` answers false for it.
    if (control != this && !InGroupWith(control)) continue;
    ScopedCell checked;
    control->Value(*checked, 0);
    if (ValueToLogical(*checked)) return i;
  }
  return -1;
}

int32_t COrvikRadioButton::SetFocus() {
  IControlContainer *container = Container();
  const int32_t checked = FindCheckedInGroup();
  if (!container || checked < 0) return 0;
  container->GetControl(checked)->Aggregate().Focus();
  return 1;
}

// Setting another radio to false through `Value` neither clears a group nor writes a selection, so
// this cannot recurse. The count is read again on each round because change handlers run inside
// the loop.
void COrvikRadioButton::ClearOthersInGroup() {
  IControlContainer *container = Container();
  if (!container) return;
  RadioHold holdThis(*this);
  for (int32_t i = 0; i < container->GetControlCount(); ++i) {
    COrvikPanelObject *other = container->GetControl(i);
    if (!InGroupWith(other)) continue;
    ScopedCell checked;
    other->Value(*checked, 0);
    if (!ValueToLogical(*checked)) continue;
    // The handlers started below may let go of controls, so both this radio and the other are held
    // until they return.
    RadioHold holdOther(*other);
    CVar::SetLogical(*checked, 0);
    // The state is cleared before the events fire, so the handlers already find this radio
    // unchecked.
    other->Value(*checked, 1);
    other->SetFlag(kControlValueChanged, true);
    other->FireChangeEvents();
  }
}

// With caption "Red", a field holding "Red" plus blanks is left alone and no edit begins, while
// "Blue" is replaced by "Red". A refused edit stores nothing.
void COrvikRadioButton::WriteSelection() {
  ScopedCell linked;
  if (!ReadRadioLinkedValue(*this, *linked)) return;
  if (CVar::Flags(*linked) & TF_LOGICAL) {
    if (BeginEditLinked()) StoreText(IsChecked() ? "T" : "F");
    return;
  }
  const std::string caption = GetCompareText();
  if (RadioTextBeginsWith(*linked, caption.c_str()) || !BeginEditLinked()) return;
  StoreText(caption.c_str());
}

// The others are unchecked first, so their onChange handlers run before this radio takes its new
// state. Only a radio being checked writes to the link; one being unchecked leaves the field to
// the radio that replaces it.
void COrvikRadioButton::Value(CVar &value, int set) {
  if (set) {
    if (IsServerAgent() && !CanEditBoundField()) return;
    const bool checked = ValueToLogical(value) != 0;
    if (checked) ClearOthersInGroup();
    SetChecked(checked);
    if (checked && (BoundField() || LinkCell().tag == TAG_NAMEREF)) WriteSelection();
    return;
  }
  ScopedCell linked;
  // An open window outranks the linked value, because it may show a click not yet written. Without
  // a window, linked text decides and the held state follows it, so even a read can change that
  // state. A linked logical or number leaves the held state as it is.
  if (Window())
    TakeCheckFromWindow();
  else if (ReadRadioLinkedValue(*this, *linked) && (CVar::Flags(*linked) & TF_CHARACTER))
    SetChecked(RadioTextBeginsWith(*linked, GetCompareText()));
  CVar::SetLogical(value, IsChecked());
}

// The state is read through `Value`, not `IsChecked`, so the page shows what the linked text says
// now.
void COrvikRadioButton::RenderHtml(const RECT &rect) {
  std::string attribute, script;
  GetPageEventParts(attribute, script);
  ScopedCell checked;
  Value(*checked, 0);
  GetHtmlFiling().AddRadioItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top,
                     Aggregate().Name(nullptr, 0), Caption(), checked->w0.n != 0, FontStyleFlags(),
                     PageLabelColor(), GroupName(nullptr, 0), attribute, script);
}
