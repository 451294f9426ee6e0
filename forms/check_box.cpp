// The check box: its link to a logical value, the writing back of its
// state, the values a browser posts for it, and the script class
// "CheckBox".
#include "forms/check_box.h"

#include <cstdarg>

#include "forms/control_script_object.h"
#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"

namespace {

// Child, clip siblings, group, tab stop, automatic check box.
constexpr uint32_t kCheckBoxStyle = 0x44030003;
constexpr int kErrorCheckBoxLinkType = 163;
constexpr int32_t kCheckBoxPaletteOffset = 192;

// The void pointer is first turned back into COrvikPanelObject, the type it is passed as, and then
// into the derived class; a direct cast would skip any pointer adjustment between the two.
void CheckBoxDataLinkAccessor(void *part, PropertyValue &value, int set) {
  static_cast<COrvikCheckBox *>(static_cast<COrvikPanelObject *>(part))->CheckedDataLink(*value.cell, set);
}

// A row of the check box's own, so that setting dataLink goes through CheckedDataLink and its type
// test.
PropertyDescriptor checkBoxDataLinkRow =
    WithBuilder(PlainPropertyRow(kPropIdControlDataLink, "dataLink", kPropTypeValue, 0,
                                                          IID_IControlProps2, &CheckBoxDataLinkAccessor), ControlDataLinkBuilder);

PropertyDescriptor *const checkBoxProperties[] = {
    &ClassNameRow,       &ControlVisibleRow,       &ControlHeightRow,       &ControlLeftRow,
    &ControlTopRow,      &ControlWidthRow,         &ControlTextRow,         &ControlParentRow,
    &ControlFormRow,     &checkBoxDataLinkRow,     &ControlColorRow,        &ControlFontNameRow,
    &ControlFontBoldRow, &ControlFontItalicRow,    &ControlFontStrikeoutRow, &ControlFontUnderlineRow,
    &ControlCheckedRow,  &ControlNameRow,          &ControlPageNoRow,       nullptr};
// onClick, onChange, onServerLoad, onDesignLoad, canRender, onRender.
constexpr int32_t checkBoxEvents[] = {29, 34, 41, 42, 82, 81, kEndOfEvents};
const ClassDescriptor checkBoxClass = {"CheckBox", checkBoxProperties, ControlReleaseMethods, checkBoxEvents};
CDispatchMap *checkBoxClassMap = nullptr;

// The variable arguments are gathered first and then read as a place on a form. Without a
// container no box is made and the script gets null.
ISupports *NewCheckBox(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("checkbox", arguments);
  if (!place.container) return nullptr;
  auto *box = new COrvikCheckBox(place.container, place.nameId);
  box->SetClassWord("CheckBox");
  return MakeControlScriptObject(*box, box->wrapper, checkBoxClass, checkBoxClassMap);
}

constexpr int32_t checkBoxConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor checkBoxConstructorRecord = {"CheckBox::CheckBox", NativeEntryOf(&NewCheckBox),
                                                     1 | kBuiltinVarArgs, checkBoxConstructorTypes};

}  // namespace

// A const at namespace scope is private to its file by default; this declaration gives the
// definition below external linkage, so other files can refer to it.
extern const bool checkBoxClassRegistered;
// Runs during static initialisation. The palette entry is made only after the constructor was
// registered, and the comma expression makes the result true whatever RegisterControlEntry
// returns.
const bool checkBoxClassRegistered = RegisterBuiltinDescriptor(checkBoxConstructorRecord) &&
                                     (RegisterControlEntry("CheckBox", kCheckBoxPaletteOffset), true);

COrvikCheckBox::COrvikCheckBox(IControlContainer *container, int16_t nameId)
    : COrvikButton(container, kControlCheckBox, nameId, kCheckBoxStyle) {}

// The link is made first and then tested by reading a logical through it, since its type shows
// only once it is in place. Reads of the property, and a set that leaves the box unlinked, end
// after the first call.
void COrvikCheckBox::CheckedDataLink(CVar &value, int set) {
  DataLink(value, set);
  bool checked = false;
  if (!set || !IsLinked() || ReadLinkedLogical(checked)) return;
  ScopedCell unlinked;
  CVar::SetCString(*unlinked, "");
  // The unlinking comes before the error is raised, so the bad link is gone even if the raise does
  // not return here.
  DataLink(*unlinked, 1);
  // This cell serves only to obtain the name of the logical type for the message; its value does
  // not matter.
  ScopedCell logical;
  CVar::SetLogical(*logical, 0);
  RaiseErrorText(kErrorCheckBoxLinkType, GetValueTypeName(*logical, false).c_str());
}

// Answers 0 only when the edit lock is refused. An unchanged box answers 1 without asking for the
// lock.
int32_t COrvikCheckBox::FlushValue() {
  if (!HasFlag(kControlValueChanged)) return 1;
  // A refused lock keeps the change for the next write.
  if (!BeginEditLinked()) return 0;
  StoreText(IsChecked() ? "T" : "F");
  SetFlag(kControlValueChanged, false);
  return 1;
}

void COrvikCheckBox::ResetForPostedData() {
  m_posting = true;
  m_postedChecked = false;
}

// The text is ignored: being named in the post is what ticks the box.
void COrvikCheckBox::ApplyPostedValue(const char *) {
  m_posting = true;
  m_postedChecked = true;
}

// Compares the state the post left with the current value and stores it only if they differ. A
// checked box with no entry has 1 against false and is set to 0; one that was checked and is named
// stays untouched, with no change flagged.
bool COrvikCheckBox::FinishPostedData() {
  if (!m_posting) return false;
  // Cleared before the value is set, so a second call does nothing until another post begins.
  m_posting = false;
  ScopedCell posted;
  Value(*posted, 0);
  // The number is reduced to true or false first, so any nonzero value counts as checked.
  if ((posted->w0.n != 0) == m_postedChecked) return false;
  SetFlag(kControlValueChanged, true);
  CVar::SetLogical(*posted, m_postedChecked);
  Value(*posted, 1);
  return false;
}

void COrvikCheckBox::RenderHtml(const RECT &rect) {
  std::string attribute, script;
  GetPageEventParts(attribute, script);
  ScopedCell checked;
  Value(*checked, 0);
  // The filing takes top before left, and a size instead of the far corner: left 10 and right 110
  // give a width of 100.
  GetHtmlFiling().AddCheckBoxItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top,
                     Aggregate().Name(nullptr, 0), Caption(), checked->w0.n != 0, FontStyleFlags(),
                     PageLabelColor(), attribute, script);
}
