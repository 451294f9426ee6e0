// Push buttons that show a bitmap glyph beside their caption. The window
// class is the window layer's glyph push button; dialog templates name it
// for their glyph buttons and these objects subclass them.
#pragma once

#include "platform/mfc/controls.h"

class CGlyphButton : public CButton {
 public:
  static constexpr const char *kClassName = "JSTesBtnIIa";
  // The class's settings message: an operation in wParam, its value in
  // lParam.
  static constexpr UINT kSettingMessage = 1030;
  static constexpr WPARAM kGlyphMode = 0;
  static constexpr WPARAM kFaceMode = 3;
  static constexpr WPARAM kGlyph = 7;
  static constexpr WPARAM kTransparentColour = 15;
  static constexpr WPARAM kPictureOnly = 16;
  // The colour of a glyph's pixels that show the button face.
  static constexpr COLORREF kTransparent = 0x800080;

  // Shows the bitmap as the button's glyph, its purple pixels transparent.
  void SetGlyph(HBITMAP glyph);
};

// Creates a window of the glyph push-button class for the object, as a
// child of the parent with the id.
BOOL CreateGlyphButtonWindow(CWnd &window, LPCSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id);
