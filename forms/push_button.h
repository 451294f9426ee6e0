// `COrvikButton`: the push button of forms (script class "Button") and the
// base of the check box, the radio button and the reset button. It holds
// the caption, the colour text, a font, the glyph images, the default,
// toggle and speed-bar states, the check state its two-state descendants
// show and the group name radio buttons gather by. Button windows come with
// the form windows; a served form files the button as a page item.
#pragma once

#include <cstdint>
#include <string>

#include "forms/panel_object.h"
#include "platform/win32/gdi/gdi_types.h"

class CAutoDispatch;
class COrvikFont;

// Interface 23, in slot order.
class IButtonProps {
 public:
  // Setting it true takes the default look from the container's current
  // default button first.
  virtual int32_t Default(int32_t value, int set) = 0;
  // Image source texts of the glyphs (image_source.h).
  virtual const char *UpBitmap(const char *value, int set) = 0;
  virtual const char *DownBitmap(const char *value, int set) = 0;
  virtual const char *DisabledBitmap(const char *value, int set) = 0;
  virtual const char *FocusBitmap(const char *value, int set) = 0;
  virtual int32_t Toggle(int32_t value, int set) = 0;
  // The text stands left of a check mark.
  virtual int32_t TextLeft(int32_t value, int set) = 0;
  // The group style bit: a radio button keeps it; other buttons answer 0.
  virtual int32_t GroupStyle(int32_t value, int set) = 0;
  virtual int32_t SpeedBar(int32_t value, int set) = 0;
  virtual const char *GroupName(const char *value, int set) = 0;
  // 1 when the button took the focus.
  virtual int32_t SetFocus() = 0;

 protected:
  ~IButtonProps() = default;
};

// The style bits of the button kinds.
constexpr uint32_t kButtonStyleDefault = 0x00000001;
constexpr uint32_t kButtonStyleTextLeft = 0x00000020;

class COrvikButton : public COrvikPanelObject, public IButtonProps {
 public:
  // Enters the container; kind 5 with the button's style, the colour
  // "black", the caption made from the name and a size that fits it.
  COrvikButton(IControlContainer *container, int16_t nameId);
  ~COrvikButton() override;

  // 23 the button's properties; 17, 30 and 5 its font; any other number as
  // the control base answers it.
  void *GetInterface(int id) override;

  // ---- IButtonProps ----
  int32_t Default(int32_t value, int set) override;
  const char *UpBitmap(const char *value, int set) override { return Glyph(kGlyphUp, value, set); }
  const char *DownBitmap(const char *value, int set) override { return Glyph(kGlyphDown, value, set); }
  const char *DisabledBitmap(const char *value, int set) override { return Glyph(kGlyphDisabled, value, set); }
  const char *FocusBitmap(const char *value, int set) override { return Glyph(kGlyphFocus, value, set); }
  int32_t Toggle(int32_t value, int set) override { return StateBit(kStateToggle, value, set); }
  int32_t TextLeft(int32_t value, int set) override;
  int32_t GroupStyle(int32_t, int) override { return 0; }
  int32_t SpeedBar(int32_t value, int set) override { return StateBit(kStateSpeedBar, value, set); }
  const char *GroupName(const char *value, int set) override;
  int32_t SetFocus() override;

  // Files the button: a submit button whose caption comes back as the
  // pressed button, or, with a client onClick handler, a button that runs
  // it. A hidden button files nothing.
  void RenderHtml(const RECT &rect) override;
  // The source of a client onClick function.
  void GetClientEventScript(std::string &script) override;

  // The checked state of the two-state buttons: without a link, the state
  // held; a control linked to a logical value shows that value. A set that
  // differs from the linked value writes "T" or "F" to it. In a server
  // agent a control whose rowset allows no change ignores the set.
  void Value(CVar &value, int set) override;

  // The caption; the text of a new button.
  const char *Caption();
  void SetCaption(const char *text);
  // Sizes the control to its caption in its font.
  void FitToCaption();
  COrvikFont &Font() { return *m_font; }
  // Bit 0 bold, bit 1 italic, from the font.
  int32_t FontStyleFlags();
  bool IsChecked() const { return (m_state & kStateChecked) != 0; }
  void SetChecked(bool checked);
  int32_t GlyphCount() const { return m_glyphCount; }
  // The class word the control registry knows the control by ("Button").
  void SetClassWord(const char *word) { SetRegistryName(word); }

  // The record of the button's script object, which it clears when it lets
  // go of the button.
  CAutoDispatch *wrapper = nullptr;

  // Writes a changed check state to the linked value ("T" or "F") and
  // clears the changed flag; 1 when nothing is left to write.
  virtual int32_t FlushValue();

  // ---- The button's window (button_window.cpp) ----
  // The glyph push button; radio buttons and check boxes are the system's
  // buttons.
  const char *WindowClassName() override;
  // A push button's caption stands between two blanks on each side.
  std::string WindowCaption() override;
  // The window told the button's glyphs, toggle, speed bar, colours and
  // check state.
  void CreateControlWindow() override;
  // A push button's window takes later colours and glyphs too.
  void OnColorChanged() override;
  // Arrow keys move within the button group.
  bool OnKeyDown(WPARAM key) override;
  bool OnChar(WPARAM character) override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnNotification(UINT code) override;
  // The press: onClick (not while serving a request), onServerClick, the
  // form's OnSelection with the button's id, then the queued tasks.
  virtual void OnClicked();
  // The focus moves to the next (previous) button of the group that may
  // take it, wrapping inside the group.
  void MoveFocusInButtonGroup(bool backwards);
  // The button drawn by itself (button_paint.cpp): a push button as a
  // rounded frame with its caption and up glyph, a check box or radio
  // button as its box or circle, marked when checked, before its caption.
  void Paint(HDC dc, int flag) override;
  // The button on a report page at the area's origin, in twips
  // (button_report.cpp); with the HTML flag (2) its page element instead.
  // The aggregate's render callback of every button.
  static int32_t PaintForReport(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t);
  // The default push button's look (only push buttons have one).
  void SetDefaultLook(bool on);
  // A press on a check box or radio button: the window's own handling when
  // the focus may move here (or for a speed-bar button), a release the
  // window missed made up for, then OnLeftMouseDown.
  LRESULT ButtonMouseDown(WPARAM keys, LPARAM position);
  // The window's own double click when the focus may move here, then
  // OnLeftDblClick.
  LRESULT ButtonDoubleClick(WPARAM keys, LPARAM position);
  // A check box or radio button takes its checked bit from its window.
  void TakeCheckFromWindow();
  bool IsSpeedBar() const { return (m_state & kStateSpeedBar) != 0; }

 protected:
  // The kinds built on the push button give their kind and window style.
  COrvikButton(IControlContainer *container, int32_t kind, int16_t nameId, uint32_t style);
  // What the page items of the buttons share: the onClick attribute and
  // binding script, and the label colour (0 for "BtnFace", which the page
  // shows by itself).
  void GetPageEventParts(std::string &attribute, std::string &script);
  uint32_t PageLabelColor();
  // The logical the control's link holds, when it holds one.
  bool ReadLinkedLogical(bool &checked);

 private:
  enum GlyphSlot { kGlyphUp, kGlyphDown, kGlyphDisabled, kGlyphFocus, kGlyphSlots };
  static constexpr uint8_t kStateSpeedBar = 0x02;
  static constexpr uint8_t kStateToggle = 0x04;
  static constexpr uint8_t kStateChecked = 0x08;

  const char *Glyph(GlyphSlot slot, const char *value, int set);
  // The window told the slot's glyph (none: the plain face).
  void ApplyGlyph(GlyphSlot slot);
  int32_t StateBit(uint8_t bit, int32_t value, int set);

  HBITMAP m_glyphs[kGlyphSlots] = {};
  std::string m_glyphTexts[kGlyphSlots];
  uint8_t m_state = 0;
  int32_t m_glyphCount = 1;
  std::string m_groupName;
  COrvikFont *m_font;
};

// The button of the container that has the default look; null for none.
COrvikButton *FindDefaultButton(IControlContainer &container);
