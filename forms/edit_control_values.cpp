// The typed values and the edit locks of the text area, the entry field and
// the select.
#include "forms/edit_control_values.h"

#include "forms/panel_object.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "script/vm/conversions.h"

namespace {
constexpr int kErrorEditControlRecordLocked = 109;
}  // namespace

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
