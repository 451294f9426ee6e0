// Edits with their own spin buttons, drawn in the non-client area at their
// right end with the spin box's geometry. A plain `CSpinEdit` passes each
// step to its parent as WM_VSCROLL; `CSpinBoxEdit` keeps a range and steps
// its own text, a whole number or a decimal one in eighths, with a
// character filter and the arrow keys.
#pragma once

#include <cstdint>

#include "controls/message_controls.h"

// The buttons' switch: wParam kSpinSwitch with 1124 answers it, with 1125
// sets it from lParam.
constexpr UINT kGetSpinShown = 1124;
constexpr UINT kSetSpinShown = 1125;
constexpr WPARAM kSpinSwitch = 200;

class CSpinEdit : public CTEdit {
 public:
  // Shows or hides the buttons; an existing window takes the new layout at
  // once.
  void EnableSpin(bool show);
  // One step up, or down: WM_VSCROLL to the parent.
  virtual void Step(bool down);

  int32_t showSpin = 0;
  uint16_t state = 0;
  RECT buttons{};
  bool tracking = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnNcCalcSize(RECT &proposed);
  bool IsOverButtons(POINT screen) const;
  RECT ButtonHalf(bool lower) const;
  void RedrawButtons();
  void OnButtonDown(POINT screen);
  void OnButtonMove(POINT screen);
  void OnButtonUp(POINT screen);
  void StopPress();
};

class CSpinBoxEdit : public CSpinEdit {
 public:
  BOOL SubclassIntegerDlgItem(UINT id, CWnd *dialog, int32_t minimum, int32_t maximum, int32_t initial,
                              UINT promptId);
  BOOL SubclassDecimalDlgItem(UINT id, CWnd *dialog, float minimum, float maximum, float initial, UINT promptId);
  // Steps the text; a step that would pass a bound does nothing.
  void Step(bool down) override;

  union {
    int32_t integer;
    float decimal;
  } minimum{}, maximum{};
  bool active = false;
  UINT promptId = 0;
  bool decimal = false;
  union {
    int32_t integer;
    float decimal;
  } step{};

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The text of a decimal spin edit's value: width 6, 3 decimals.
std::string SpinDecimalText(double value);
// A decimal spin edit's text as a number: the locale's decimal separator
// read as the point.
double SpinDecimalValue(const char *text);
