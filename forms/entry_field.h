// `COrvikEntry`: the form's one-line text control, script class "Text". Its
// value is shown through its picture template and function codes in a
// template edit without a window; the edited text goes back into its own
// value or into the variable or field its dataLink names. A served form
// offers it as a text input and sets it from the posted text.
#pragma once

#include <cstdint>
#include <string>

#include "controls/entry_owner.h"
#include "controls/template_edit.h"
#include "forms/control_clip_edit.h"
#include "forms/panel_object.h"
#include "objects/class_descriptor.h"

class CAutoDispatch;
class COrvikFont;

// The longest MaxLength a field takes.
constexpr int32_t kEntryLongestMaxLength = 2000;

class COrvikEntry : public COrvikPanelObject, public IEntryOwner, public IControlClipEdit {
 public:
  COrvikEntry(IControlContainer *container, int16_t nameId);
  ~COrvikEntry() override;

  ISupports *NewScriptFace();
  // 13 (the field's own properties) and 105 besides the base's.
  void *GetInterface(int id) override;

  // The edit text made into a value of the bound value's type (a string for
  // a memo or field reference); a linked field reads its data first.
  void Value(CVar &value, int set) override;
  // The base's link, after which the text, the maximum length and the
  // template follow the linked value.
  void LinkProperty(CVar &value, int set);
  const char *Template(const char *value, int set);
  // Above 2000 gives 2000; 0 and below are ignored.
  int32_t MaxLength(int32_t value, int set);
  void OnDataLinkChanged() override;
  // A posted number is read without what its template showed around it.
  void ApplyPostedValue(const char *text) override;
  void RenderHtml(const RECT &rect) override;
  // The sources of the handlers the page element forwards.
  void GetClientEventScript(std::string &script) override;

  // The value loaded into the edit text through the template and codes.
  void LoadValue(bool useDefaultTemplate, const CVar &value);
  // The text loaded again from the control's data.
  void Refresh(bool useDefaultTemplate);
  const std::string &EditText() const { return m_edit.m_text; }
  CStringEdit &Edit() { return m_edit; }

  // ---- The field's window (entry_window.cpp) ----
  const char *WindowClassName() override;
  // The template edit becomes the window's object, so that it draws and
  // answers the edit messages; the control still sees every message first.
  void CreateControlWindow() override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool OnKeyDown(WPARAM key) override;
  bool OnChar(WPARAM character) override;
  // Stores an edited text (a date or time checked first) and fires
  // onChange; false when the text was refused.
  bool CommitValue() override;
  bool CheckBeforeLeave() override;
  // Validation and commit, then the focus to the next (1) or previous (-1)
  // control.
  void LeaveTo(int direction);
  // The caret home and, unless the field is read-only or its value blank,
  // the text up to its last non-blank character selected.
  void SelectText();

  // ---- IControlClipEdit (entry_clip_edit.cpp) ----
  int32_t CanUndo() override;
  int32_t CanCut() override;
  int32_t CanCopy() override;
  int32_t CanPaste() override;
  int32_t CanClear() override;
  int32_t CanSelectAll() override;

  // ---- IEntryOwner ----
  const CVar *BoundValue() override;
  bool IsDataLinked() override { return IsLinked(); }
  const CVar *LinkedValue() override;
  bool LinkedFieldSize(int32_t *width, int32_t *decimals) override;
  int32_t LinkedDisplayWidth() override;

 private:
  // The maximum length a new link gives: 20 for a memo, a field's width
  // (two more for a date with the century on), a text's display width,
  // else the text's length.
  int32_t LinkedMaxLength();
  // One line of the form's character cell per character of the text, as
  // a field whose size was never set is shown.
  void AutoSize();

  // The edit text read as a value of the bound value's type.
  void EditedValue(std::string text, const CVar &bound, CVar &out);
  // A date, time or date-time text that names no such value shows its
  // message and is refused.
  bool CheckDateTimeText(std::string &text, const CVar &bound);
  bool IsEntryReadOnly() const;
  // Deleting and typing need the linked record locked; refused: the bell.
  bool MayEditNow();
  void PaintEntry();
  // The edit menu's commands: cut, clear and paste where the field takes
  // them now (a beep where it does not), copy of a selection, and the
  // expression builder offered the selected text. False for any other
  // command.
  bool OnEditCommand(UINT command);
  // What the edit commands ask before they run: a field that is no BLOB,
  // not read-only and whose linked value may change now.
  bool MayChangeByCommand();

  // The font object tells of a change while its old font still exists:
  // the field takes the new one once the change is done.
  static void OnEntryFontChanged(void *field, ISupports *sender, int code);
  void TakeChangedFont();

  CStringEdit m_edit;
  // The field's font: it draws the text, and auto-size measures it. Its
  // properties are the field's font properties.
  COrvikFont *m_font;  // counted
  int m_fontAdvice = -1;
  CAutoDispatch *m_wrapper = nullptr;
  std::string m_highlight = "WindowText/Window";
  bool m_selectAll = true;
};

const ClassDescriptor &EntryFieldClass();
// The script constructor: new Text(form [, name]).
ISupports *NewEntryField(int32_t count, ...);
