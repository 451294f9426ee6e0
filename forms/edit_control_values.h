// What the script classes of the text area, the entry field and the select
// share: their property identifiers, the rows of the control base's and the
// aggregate's properties they publish, their methods, and the steps of
// their script constructors.
#pragma once

#include <cstdint>
#include <string>

#include "objects/class_descriptor.h"

class CMethodArguments;
class COrvikPanelObject;
class IControlContainer;
struct CVar;

// Numbered in a range of their own, clear of every other table's rows.
enum EditControlPropertyId : uint32_t {
  kPropIdEditControlVisible = 0x4000,
  kPropIdEditControlLeft,
  kPropIdEditControlTop,
  kPropIdEditControlWidth,
  kPropIdEditControlHeight,
  kPropIdEditControlParent,
  kPropIdEditControlForm,
  kPropIdEditControlName,
  kPropIdEditControlPageNo,
  kPropIdEditControlValue,
  kPropIdEditControlDataLink,
  kPropIdTextAreaReadOnly,
  kPropIdEntryTemplate,
  kPropIdSelectOptions,
};

extern PropertyDescriptor EditControlVisibleRow;
extern PropertyDescriptor EditControlLeftRow;
extern PropertyDescriptor EditControlTopRow;
extern PropertyDescriptor EditControlWidthRow;
extern PropertyDescriptor EditControlHeightRow;
extern PropertyDescriptor EditControlParentRow;
extern PropertyDescriptor EditControlFormRow;
extern PropertyDescriptor EditControlNameRow;
extern PropertyDescriptor EditControlPageNoRow;
// The value through the control's own value operation.
extern PropertyDescriptor EditControlValueRow;
// release and focus.
extern MethodDescriptor EditControlMethods[];

// Event numbers the three classes fire or forward to the page.
constexpr int32_t kEditEventFocus = 2;
constexpr int32_t kEditEventBlur = 3;
constexpr int32_t kEditEventChange = 34;
constexpr int32_t kEditEventSelect = 35;
constexpr int32_t kEditEventServerLoad = 41;
constexpr int32_t kEditEventDesignLoad = 42;
// The client-side events a page element forwards.
constexpr int32_t kEditPageEventFocus = 83;
constexpr int32_t kEditPageEventBlur = 84;

// The text read as a value of the template's type, a string owning its
// text (a template of no readable type gives the string too).
void EditControlTypedValue(const std::string &text, CVar &out, const CVar &templ);

// Before a linked value changes: its record locked for the edit, else 109
// with the link's text (a change that was not made never looks made).
bool EditControlLockForEdit(COrvikPanelObject &control);

// The form a constructor's first argument names (58 "1" without
// arguments) and the name id of the new control (`classWord` in lower case
// is the base of a default name).
struct EditControlPlace {
  IControlContainer *form = nullptr;
  int16_t nameId = -1;
};
EditControlPlace EditControlPlaceFromArgs(const char *classWord, const CMethodArguments &arguments);
