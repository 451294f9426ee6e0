// The property rows and methods that the script classes of form controls
// share.
#include "forms/shared_control_rows.h"

#include "forms/control_font.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "foundation/var.h"
#include "objects/extern_function.h"

namespace {

// The caption: any value is stored as its display text.
void ControlTextAccessor(void *part, PropertyValue &value, int set) {
  // A static_cast from void adjusts nothing, so the part handed in for IID_IControlProps2 has to
  // be the COrvikPanelObject pointer itself, not one to another base of the control.
  auto *control = static_cast<COrvikPanelObject *>(part);
  if (set) {
    control->Text(*value.cell, 1);
    return;
  }
  // The same cell goes in as the argument and is then overwritten with the returned text, so a
  // reader gets characters even if a number was stored.
  CVar::SetCString(*value.cell, control->Text(*value.cell, 0));
}

// The operation is a template argument, so each row gets an accessor function of its own and needs
// no extra data to know which member to call.
template <auto Op>
constexpr PropertyDescriptor BaseRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IControlProps2, Accessor<Op>);
}
// The interface id has to name the interface that Op belongs to. The accessor receives the part as
// an untyped pointer, and the compiler does not compare the two.
template <auto Op>
constexpr PropertyDescriptor AggregateRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IControlAggregateProps, Accessor<Op>);
}
// Flags are fixed at 0 here; a font row that needs a builder gets its flag from WithBuilder.
template <auto Op>
constexpr PropertyDescriptor FontRow(uint32_t id, const char *name, int32_t type) {
  return PlainPropertyRow(id, name, type, 0, IID_IFontProps, Accessor<Op>);
}

// The single entry is the type of the result, as these methods take no arguments.
constexpr int32_t controlMethodLogicalResult[] = {kTypeLogical};

}  // namespace

PropertyDescriptor ControlTextRow =
    PlainPropertyRow(kPropIdControlText, "text", kPropTypeValue, 0, IID_IControlProps2, &ControlTextAccessor);
PropertyDescriptor ControlVisibleRow =
    AggregateRow<&IControlAggregateProps::Visible>(kPropIdControlVisible, "visible", kPropTypeLogical);
PropertyDescriptor ControlLeftRow = BaseRow<&COrvikPanelObject::Left>(kPropIdControlLeft, "left", kPropTypeNumber);
PropertyDescriptor ControlTopRow = BaseRow<&COrvikPanelObject::Top>(kPropIdControlTop, "top", kPropTypeNumber);
PropertyDescriptor ControlWidthRow = BaseRow<&COrvikPanelObject::Width>(kPropIdControlWidth, "width", kPropTypeNumber);
PropertyDescriptor ControlHeightRow =
    BaseRow<&COrvikPanelObject::Height>(kPropIdControlHeight, "height", kPropTypeNumber);
// The row hands out a live object, so script may read it but not replace it, and it is kept out of
// what is streamed. The form row below follows the same rule.
PropertyDescriptor ControlParentRow = AggregateRow<&IControlAggregateProps::Parent>(
    kPropIdControlParent, "parent", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor ControlFormRow = AggregateRow<&IControlAggregateProps::Form>(
    kPropIdControlForm, "form", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor ControlNameRow =
    AggregateRow<&IControlAggregateProps::Name>(kPropIdControlName, "name", kPropTypeText);
PropertyDescriptor ControlPageNoRow =
    AggregateRow<&IControlAggregateProps::PageNo>(kPropIdControlPageNo, "pageno", kPropTypeInteger);
// A named function, declared in the header, so that a class with a dataLink row of its own can
// attach the same builder.
int ControlDataLinkBuilder(void *control, ISupports *inspected) {
  return static_cast<COrvikPanelObject *>(control)->DataLinkBuilder(inspected);
}
int ControlTextBuilder(void *control, ISupports *inspected) {
  return static_cast<COrvikPanelObject *>(control)->TextBuilder(inspected);
}

// WithBuilder works on a copy of the row and sets the flag and the function together, so neither
// is present without the other.
PropertyDescriptor ControlDataLinkRow = WithBuilder(
    BaseRow<&COrvikPanelObject::DataLink>(kPropIdControlDataLink, "dataLink", kPropTypeValue), ControlDataLinkBuilder);
PropertyDescriptor ControlColorRow =
    WithBuilder(BaseRow<&COrvikPanelObject::Color>(kPropIdControlColor, "color", kPropTypeText),
                Builder<&COrvikPanelObject::ColorBuilder>);
PropertyDescriptor ControlColorHighLightRow =
    WithBuilder(BaseRow<&COrvikPanelObject::ColorHighLight>(kPropIdControlColorHighLight, "ColorHighLight",
                                                            kPropTypeText),
                Builder<&COrvikPanelObject::ColorHighLightBuilder>);
PropertyDescriptor ControlValueRow = BaseRow<&COrvikPanelObject::Value>(kPropIdControlValue, "value", kPropTypeValue);
// This runs the same Value operation as the row above, so what is set as "checked" is read back as
// "value". Only the id and the name differ.
PropertyDescriptor ControlCheckedRow =
    BaseRow<&COrvikPanelObject::Value>(kPropIdControlChecked, "checked", kPropTypeValue);
// Of the font rows only this one carries the font builder.
PropertyDescriptor ControlFontNameRow = WithBuilder(
    FontRow<&IFontProps::FontName>(kPropIdControlFontName, "fontName", kPropTypeText), Builder<&IFontProps::FontBuilder>);
PropertyDescriptor ControlFontBoldRow =
    FontRow<&IFontProps::FontBold>(kPropIdControlFontBold, "fontBold", kPropTypeLogical);
PropertyDescriptor ControlFontItalicRow =
    FontRow<&IFontProps::FontItalic>(kPropIdControlFontItalic, "fontItalic", kPropTypeLogical);
PropertyDescriptor ControlFontStrikeoutRow =
    FontRow<&IFontProps::FontStrikeout>(kPropIdControlFontStrikeout, "fontStrikeout", kPropTypeLogical);
PropertyDescriptor ControlFontUnderlineRow =
    FontRow<&IFontProps::FontUnderline>(kPropIdControlFontUnderline, "fontUnderline", kPropTypeLogical);

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be visible in this file only.
const NativeSignature ControlLogicalMethodSignature = {1, controlMethodLogicalResult};

// A class descriptor takes the table as a bare pointer without a count, so the row with the null
// name marks its end and new methods go before it.
MethodDescriptor ControlReleaseMethods[] = {
    {-1, "release", IID_IControlAggregateProps, MethodEntry<&IControlAggregateProps::ReleaseControl>(),
     &ControlLogicalMethodSignature},
    {0, nullptr, 0, nullptr, nullptr},
};

// A class names one method table, so release is repeated here rather than joined from the table
// above.
MethodDescriptor ControlReleaseFocusMethods[] = {
    {-1, "release", IID_IControlAggregateProps, MethodEntry<&IControlAggregateProps::ReleaseControl>(),
     &ControlLogicalMethodSignature},
    {-1, "focus", IID_IControlAggregateProps, MethodEntry<&IControlAggregateProps::Focus>(),
     &ControlLogicalMethodSignature},
    {0, nullptr, 0, nullptr, nullptr},
};
