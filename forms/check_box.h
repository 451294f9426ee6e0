// `COrvikCheckBox`: the check box of forms (script class "CheckBox"), a
// push button whose value is its check state, which a link can tie to a
// logical variable or field.
#pragma once

#include "forms/push_button.h"

class COrvikCheckBox final : public COrvikButton {
 public:
  // Kind 2, unchecked; its caption is its name.
  COrvikCheckBox(IControlContainer *container, int16_t nameId);

  // The `dataLink` accessor: a link to a value that is not logical is
  // taken back (the control ends unlinked) and raises 163.
  void CheckedDataLink(CVar &value, int set);
  int32_t FlushValue() override;
  // Files the box with its label and check state.
  void RenderHtml(const RECT &rect) override;

  // A browser posts a ticked box alone: the box is unchecked unless an
  // entry names it, and the state the post leaves is set once, when every
  // entry is applied.
  void ResetForPostedData() override;
  void ApplyPostedValue(const char *text) override;
  bool FinishPostedData() override;

  // A click in the window: the box toggled itself; the value is taken
  // from it, written back and onChange fires.
  void OnClicked() override;

 private:
  bool m_posting = false;
  bool m_postedChecked = false;
};
