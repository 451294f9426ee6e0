// The small control classes that dialogs subclass onto their template's
// controls: each shows a resource string in the main frame's status bar
// while it has the focus, and the edit filters what may be typed into it.
#pragma once

#include <cstdint>

#include "controls/glyph_button.h"
#include "platform/mfc/controls.h"

// The program's edit base. The main frame offers every focused edit the
// standard edit commands (shell/frames/system_edit.h), so no edit needs its
// own routing of them.
class CTEdit : public CEdit {};

// Character filter bits of a message edit, tested in this order.
constexpr uint32_t kFilterDigits = 2;
constexpr uint32_t kFilterDecimal = 64;      // digits and the decimal point
constexpr uint32_t kFilterFileName = 4;      // no * | < > ? "
constexpr uint32_t kFilterNoAlphaNumeric = 8;
constexpr uint32_t kFilterAlphaNumeric = 16;
constexpr uint32_t kFilterName = 32;         // a letter first, then letters, digits and "_"
constexpr uint32_t kFilterUpperCase = 1;

// Shows the prompt (a resource string) in the status bar; 0 shows nothing.
void ShowControlPrompt(UINT promptId);
void ClearControlPrompt(UINT promptId);

// Whether the edit takes the character under the filter; `editEmpty` tells
// whether the edit holds no text yet. Upper-casing (bit 1) changes `c`.
bool FilterEditCharacter(uint32_t filterFlags, bool editEmpty, char &c);

class CMsgEdit : public CTEdit {
 public:
  // Filter bit 32 also limits the text to the longest name the compiler
  // keeps.
  BOOL SubclassDlgItem(UINT id, CWnd *dialog, UINT promptId, uint32_t filterFlags);
  using CWnd::SubclassDlgItem;

  UINT promptId = 0;
  uint32_t filterFlags = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The character filter; the character goes on to the edit when it passes.
  LRESULT OnFilteredChar(WPARAM wParam, LPARAM lParam);
};

// The focus messages shared by the prompting controls: the prompt shown
// before or after default processing, and the blur event after the kill
// focus's default processing.
LRESULT PromptFocusMessage(CWnd &control, UINT promptId, bool promptFirst, UINT message);

// A control of class Base that shows its prompt while it has the focus:
// before the default processing of the focus message when promptFirst is
// set, after it otherwise.
template <class Base, bool promptFirst>
class CPromptingControl : public Base {
 public:
  BOOL SubclassDlgItem(UINT id, CWnd *dialog, UINT prompt) {
    promptId = prompt;
    return CWnd::SubclassDlgItem(id, dialog);
  }
  using CWnd::SubclassDlgItem;
  UINT promptId = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SETFOCUS || message == WM_KILLFOCUS) return PromptFocusMessage(*this, promptId, promptFirst, message);
    return Base::WindowProc(message, wParam, lParam);
  }
};

class CMsgButton : public CPromptingControl<CButton, true> {};
class CMsgGButton : public CPromptingControl<CGlyphButton, false> {};
class CMsgCombo : public CPromptingControl<CComboBox, true> {};
