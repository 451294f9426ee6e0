// `COrvikRadioButton`: the radio button of forms (script class "Radio").
// Radio buttons of one container with the same group name (compared with
// case; an empty name is a group too) form a group of which at most one is
// checked. A linked radio stands for one value of its field: its caption.
#pragma once

#include <cstdint>

#include "forms/push_button.h"

class COrvikRadioButton final : public COrvikButton {
 public:
  // Kind 3; checked and starting a group, unless the control before it is
  // a radio button: then unchecked and in that one's group.
  COrvikRadioButton(IControlContainer *container, int16_t nameId);

  int32_t GroupStyle(int32_t value, int set) override;
  // The focus goes to the group's checked radio; 0 when none is checked.
  int32_t SetFocus() override;

  // Checked: a linked radio whose value is a text is checked when the text
  // begins with the caption; otherwise the state held. Checking one
  // unchecks the others of its group (their onChange fires) and writes the
  // selection to the linked value.
  void Value(CVar &value, int set) override;
  int32_t FlushValue() override { return 1; }
  // Files the radio under its group's input name.
  void RenderHtml(const RECT &rect) override;

  // The text the linked value is compared with: the caption.
  const char *GetCompareText() { return Caption(); }
  // A logical value takes "T" or "F"; any other takes the caption unless
  // it already begins with it.
  void WriteSelection();
  // Before a click reaches another control: a linked radio writes the
  // state its window shows, so that the clicked control's handlers read
  // the field as the user left it.
  void WriteSelectionBeforeLeaving();
  void ClearOthersInGroup();
  // The index in the container of a checked radio of the group; -1 for
  // none.
  int32_t FindCheckedInGroup();
  // The focus checks the radio and unchecks its group; leaving it writes
  // a logical link.
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool InGroupWith(COrvikPanelObject *control);
};
