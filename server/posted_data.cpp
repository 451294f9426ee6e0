// Applies a browser's posted entries to a served form and fires the submit's
// server event. Only the controls the page offered (shown, enabled and
// editable) are reset and take posted values, so a control on another page
// or one the user could not change keeps its value; name matching starts
// afresh with every submit.
#include "server/posted_data.h"

#include <strings.h>

#include "data/access/field_object.h"
#include "data/access/object_array.h"
#include "data/access/rowset.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/var.h"
#include "objects/event_firing.h"
#include "script/vm/schedule_koral.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"

namespace {

// A control linked to a rowset that stands past its rows has no row to
// write to.
bool PostedRowsetAtEnd(COrvikPanelObject &control) {
  IFieldProps *field = control.BoundField();
  if (!field) return false;
  auto *array = GetInterfaceAs<IObjectArray>(field->Parent(nullptr, 0), IID_IObjectArray);
  auto *rowset = array ? GetInterfaceAs<IRowSetProps>(array->Parent(nullptr, 0), IID_IRowSetProps) : nullptr;
  return rowset && rowset->EndOfSet();
}

// Whether the page offered the control for input: a browser posts only what
// it showed and let the user change.
bool OfferedOnPage(COrvikPanelObject &control) {
  return control.ShouldShow() && control.HasFlag(kControlEnabled) && !control.IsDisplayOnly() &&
         control.CanEditBoundField();
}

std::string PostedControlName(const COrvikPanelObject &control) {
  return control.NameId() >= 1 ? NameText(control.NameId()) : "";
}

bool PostedNamesEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool DecodesAmpersands(int32_t kind) {
  return kind == kControlEntry || kind == kControlTextArea || kind == kControlSelect;
}

// The caption against the pressed button's value, without regard to case,
// once with its leading blanks and once without them.
bool CaptionMatches(const char *caption, std::string_view buttonValue) {
  std::string_view text = caption;
  if (PostedNamesEqual(text, buttonValue)) return true;
  const size_t first = text.find_first_not_of(' ');
  return first != std::string_view::npos && PostedNamesEqual(text.substr(first), buttonValue);
}

// References on the form and its script object while events may run: a
// handler that releases the form leaves it and its controls in place until
// the submit is done.
struct PostedClickHold {
  explicit PostedClickHold(CDefWind &held) : form(held), face(held.ScriptObject()) {
    form.AddRef();
    if (face) face->AddRef();
  }
  ~PostedClickHold() {
    if (face) face->Release();
    form.Release();
  }
  PostedClickHold(const PostedClickHold &) = delete;
  PostedClickHold &operator=(const PostedClickHold &) = delete;

  CDefWind &form;
  ISupports *face;
};

// Hands each control an entry names, with the text it takes, to `take`.
template <typename Take>
void MatchPostedField(CDefWind &form, PostedNameMatch &match, std::string_view name, std::string_view value,
                      Take take) {
  // A radio group posts the chosen button's name as its value.
  const std::string toMatch(PostedNamesEqual(name.substr(0, 5), "Radio") ? value : name);
  const std::string text(value);
  for (int32_t i = 0; i < form.GetControlCount(); ++i) {
    COrvikPanelObject *control = form.GetControl(i);
    if (!control || !OfferedOnPage(*control) || PostedRowsetAtEnd(*control)) continue;
    const std::string controlName = PostedControlName(*control);
    if (controlName.empty()) continue;
    if (PostedNamesEqual(controlName, toMatch)) {
      take(*control, DecodesAmpersands(control->Kind()) ? DecodeAmpersandEntity(text) : text);
      match.suffix = 1;
      match.lastMatched = toMatch;
    } else if (!PostedNamesEqual(controlName, match.lastMatched)) {
      // An image button posts its click as name.x and name.y.
      if (PostedNamesEqual(toMatch, controlName + ".x"))
        take(*control, text + ".x");
      else if (PostedNamesEqual(toMatch, controlName + ".y"))
        take(*control, text + ".y");
    } else if (PostedNamesEqual(toMatch, match.lastMatched + "_" + std::to_string(match.suffix))) {
      take(*control, text);
      ++match.suffix;
    }
  }
}

template <typename Visit>
void ForEachPostedEntry(const std::vector<std::string> &entries, Visit visit) {
  for (size_t i = 1; i < entries.size(); ++i) {
    const std::string &entry = entries[i];
    const size_t equals = entry.find('=');
    if (entry.empty() || equals == std::string::npos) break;
    visit(std::string_view(entry).substr(0, equals), std::string_view(entry).substr(equals + 1));
  }
}

void ClearPostedTexts(CDefWind &form) {
  for (int32_t i = 0; i < form.GetControlCount(); ++i)
    if (COrvikPanelObject *control = form.GetControl(i)) control->ClearPostedText();
}

}  // namespace

std::string DecodeAmpersandEntity(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, 5, "&amp ") == 0) {
      decoded += '&';
      at += 5;
    } else {
      decoded += text[at++];
    }
  }
  return decoded;
}

bool ApplyPostedData(CDefWind &form, const std::vector<std::string> &entries) {
  // A change event may release the form while its controls take values.
  PostedClickHold hold(form);
  for (int32_t i = 0; i < form.GetControlCount(); ++i) {
    COrvikPanelObject *control = form.GetControl(i);
    if (control && OfferedOnPage(*control)) control->ResetForPostedData();
  }
  PostedNameMatch match;
  ForEachPostedEntry(entries, [&](std::string_view name, std::string_view value) {
    ApplyPostedField(form, match, name, value);
  });
  bool imageClicked = false;
  for (int32_t i = 0; i < form.GetControlCount(); ++i) {
    COrvikPanelObject *control = form.GetControl(i);
    if (control && OfferedOnPage(*control) && control->FinishPostedData()) imageClicked = true;
  }
  return imageClicked;
}


void ApplyPostedField(CDefWind &form, PostedNameMatch &match, std::string_view name, std::string_view value) {
  MatchPostedField(form, match, name, value,
                   [](COrvikPanelObject &control, const std::string &text) { control.ApplyPostedValue(text.c_str()); });
}

bool CheckPostedData(CDefWind &form, const std::vector<std::string> &entries) {
  ClearPostedTexts(form);
  bool refused = false;
  PostedNameMatch match;
  ForEachPostedEntry(entries, [&](std::string_view name, std::string_view value) {
    MatchPostedField(form, match, name, value, [&](COrvikPanelObject &control, const std::string &text) {
      const std::string message = control.CheckPostedValue(text.c_str());
      control.KeepPostedText(text, message);
      refused = refused || !message.empty();
    });
  });
  if (!refused) ClearPostedTexts(form);
  return !refused;
}

void FireServerClick(CDefWind &form, std::string_view buttonValue) {
  // The events may close the form: it and its script object stay until
  // the click is done.
  PostedClickHold hold(form);
  COrvikPanelObject *pressed = nullptr;
  if (!buttonValue.empty()) {
    CVar none{};
    for (int32_t i = 0; i < form.GetControlCount() && !pressed; ++i) {
      COrvikPanelObject *control = form.GetControl(i);
      if (!control || control->Kind() != kControlButton || !control->ShouldShow() ||
          !control->HasFlag(kControlEnabled))
        continue;
      const char *caption = control->Text(none, 0);
      if (caption && *caption && CaptionMatches(caption, buttonValue)) pressed = control;
    }
  }
  if (pressed)
    FireOnServerClick(pressed->ScriptFace());
  else
    FireOnServerSubmit(hold.face);
  GetTaskQueue()->RunAll();
}

void SubmitPostedData(CDefWind &form, const std::vector<std::string> &entries, std::string_view buttonValue) {
  PostedClickHold hold(form);
  // A refused text stores nothing and fires nothing: the page comes back
  // with what was typed and the message.
  if (!CheckPostedData(form, entries)) return;
  if (ApplyPostedData(form, entries)) return;
  // A change event that released the form leaves nothing to click.
  if (!form.ScriptObject()) return;
  form.Aggregate().MakeFormDirectoryCurrent();
  FireServerClick(form, buttonValue);
}
