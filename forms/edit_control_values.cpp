// The rows, methods and constructor steps that the text area, the entry
// field and the select share.
#include "forms/edit_control_rows.h"

#include "forms/control_args.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

namespace {

constexpr int kErrorEditControlNoArguments = 58;
constexpr int kErrorEditControlRecordLocked = 109;

template <auto Op>
constexpr PropertyDescriptor EditBaseRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IControlProps2, Accessor<Op, COrvikPanelObject>);
}
template <auto Op>
constexpr PropertyDescriptor EditAggregateRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IControlAggregateProps, Accessor<Op>);
}

constexpr int32_t editControlLogicalResult[] = {kTypeLogical};
constexpr NativeSignature editControlNoArguments = {1, editControlLogicalResult};

}  // namespace

PropertyDescriptor EditControlVisibleRow =
    EditAggregateRow<&IControlAggregateProps::Visible>(kPropIdEditControlVisible, "visible", kPropTypeLogical);
PropertyDescriptor EditControlLeftRow =
    EditBaseRow<&COrvikPanelObject::Left>(kPropIdEditControlLeft, "left", kPropTypeNumber);
PropertyDescriptor EditControlTopRow =
    EditBaseRow<&COrvikPanelObject::Top>(kPropIdEditControlTop, "top", kPropTypeNumber);
PropertyDescriptor EditControlWidthRow =
    EditBaseRow<&COrvikPanelObject::Width>(kPropIdEditControlWidth, "width", kPropTypeNumber);
PropertyDescriptor EditControlHeightRow =
    EditBaseRow<&COrvikPanelObject::Height>(kPropIdEditControlHeight, "height", kPropTypeNumber);
PropertyDescriptor EditControlParentRow = EditAggregateRow<&IControlAggregateProps::Parent>(
    kPropIdEditControlParent, "parent", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor EditControlFormRow = EditAggregateRow<&IControlAggregateProps::Form>(
    kPropIdEditControlForm, "form", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor EditControlNameRow =
    EditAggregateRow<&IControlAggregateProps::Name>(kPropIdEditControlName, "name", kPropTypeText);
PropertyDescriptor EditControlPageNoRow =
    EditAggregateRow<&IControlAggregateProps::PageNo>(kPropIdEditControlPageNo, "pageno", kPropTypeInteger);
PropertyDescriptor EditControlValueRow =
    EditBaseRow<&COrvikPanelObject::Value>(kPropIdEditControlValue, "value", kPropTypeValue);

MethodDescriptor EditControlMethods[] = {
    {-1, "release", IID_IControlAggregateProps, MethodEntry<&IControlAggregateProps::ReleaseControl>(),
     &editControlNoArguments},
    {-1, "focus", IID_IControlAggregateProps, MethodEntry<&IControlAggregateProps::Focus>(), &editControlNoArguments},
    {0, nullptr, 0, nullptr, nullptr},
};

EditControlPlace EditControlPlaceFromArgs(const char *classWord, const CMethodArguments &arguments) {
  EditControlPlace place;
  if (arguments.Count() < 1) {
    RaiseErrorText(kErrorEditControlNoArguments, "1");
    return place;
  }
  place.form = GetFormFromArgument(arguments[0]);
  if (!place.form) return place;
  place.nameId =
      ControlNameFromArgs(classWord, arguments.Count(), *place.form, arguments.Count() > 1 ? &arguments[1] : nullptr);
  return place;
}

void EditControlTypedValue(const std::string &text, CVar &out, const CVar &templ) {
  ScopedCell typed;
  CVar::SetTag(*typed, TAG_RAW);
  TextToTypedValue(text.c_str(), *typed, templ);
  // A string result points at the caller's text: it gets its own copy.
  if (typed->tag == TAG_RAW || CVar::IsStringTag(typed->tag)) {
    CVar::SetString(out, text.data(), static_cast<int32_t>(text.size()));
    return;
  }
  CVar::Assign(*typed, out);
}

bool EditControlLockForEdit(COrvikPanelObject &control) {
  if (!control.IsLinked() || control.BeginEditLinked()) return true;
  ScopedCell link;
  control.DataLink(*link, 0);
  RaiseErrorText(kErrorEditControlRecordLocked,
                 (CVar::Flags(*link) & TF_CHARACTER) ? CVar::GetText(*link) : "");
  return false;
}
