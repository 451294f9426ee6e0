// The property rows and methods that the script classes of form controls
// share: geometry, caption, colour, value and link of the control base, the
// aggregate's name, page, visibility and container objects, the font's
// face and styles, and the methods release and focus.
#pragma once

#include <cstdint>

#include "objects/class_descriptor.h"

// Identifiers of the controls' rows, in a range of their own, clear of the
// form's and the other controls' rows.
enum ControlPropertyId : uint32_t {
  kPropIdControlText = 0x4100,
  kPropIdControlVisible,
  kPropIdControlLeft,
  kPropIdControlTop,
  kPropIdControlWidth,
  kPropIdControlHeight,
  kPropIdControlParent,
  kPropIdControlForm,
  kPropIdControlName,
  kPropIdControlPageNo,
  kPropIdControlDataLink,
  kPropIdControlColor,
  kPropIdControlValue,
  kPropIdControlChecked,
  kPropIdControlFontName,
  kPropIdControlFontBold,
  kPropIdControlFontItalic,
  kPropIdControlFontStrikeout,
  kPropIdControlFontUnderline,
  kPropIdControlGroupName,
  kPropIdTextAreaReadOnly,
  kPropIdEntryTemplate,
  kPropIdSelectOptions,
  kPropIdControlColorHighLight,
  kPropIdControlLast = kPropIdControlColorHighLight,
};

// The row with the builder the inspector runs for it.
constexpr PropertyDescriptor WithBuilder(PropertyDescriptor row, PropertyBuilder builder) {
  row.flags |= kPropHasBuilder;
  row.builder = builder;
  return row;
}
// The builder of every control's `dataLink` row (the field pickers).
int ControlDataLinkBuilder(void *control, ISupports *inspected);
// The builder of a `text` row: the control's own text builder.
int ControlTextBuilder(void *control, ISupports *inspected);

// `text`: any value, shown as its display text; read as that text.
extern PropertyDescriptor ControlTextRow;
extern PropertyDescriptor ControlVisibleRow;
extern PropertyDescriptor ControlLeftRow;
extern PropertyDescriptor ControlTopRow;
extern PropertyDescriptor ControlWidthRow;
extern PropertyDescriptor ControlHeightRow;
// The container's and the form's script objects, read-only.
extern PropertyDescriptor ControlParentRow;
extern PropertyDescriptor ControlFormRow;
extern PropertyDescriptor ControlNameRow;
extern PropertyDescriptor ControlPageNoRow;
extern PropertyDescriptor ControlDataLinkRow;
extern PropertyDescriptor ControlColorRow;
// The colour of what is selected in the control.
extern PropertyDescriptor ControlColorHighLightRow;
// `value` and `checked`: the control's value operation under two names.
extern PropertyDescriptor ControlValueRow;
extern PropertyDescriptor ControlCheckedRow;
extern PropertyDescriptor ControlFontNameRow;
extern PropertyDescriptor ControlFontBoldRow;
extern PropertyDescriptor ControlFontItalicRow;
extern PropertyDescriptor ControlFontStrikeoutRow;
extern PropertyDescriptor ControlFontUnderlineRow;

// The signature of the methods without arguments that answer a logical
// (`release`, `focus` of `IControlAggregateProps`).
extern const NativeSignature ControlLogicalMethodSignature;
// `release`, the one method of most controls, and `release` and `focus`, the
// methods of the controls that take typed input.
extern MethodDescriptor ControlReleaseMethods[];
extern MethodDescriptor ControlReleaseFocusMethods[];
