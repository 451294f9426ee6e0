// Glyph buttons over the window layer's glyph push-button class.
#include "controls/glyph_button.h"

// Sends the bitmap, two modes and the transparent colour as settings messages to the window, which
// must therefore already exist and be of the class the creation helper names.
void CGlyphButton::SetGlyph(HBITMAP glyph) {
  SendMessage(kSettingMessage, kGlyph, reinterpret_cast<LPARAM>(glyph));
  SendMessage(kSettingMessage, kGlyphMode, 1);
  SendMessage(kSettingMessage, kFaceMode, 1);
  SendMessage(kSettingMessage, kTransparentColour, static_cast<LPARAM>(kTransparent));
}

BOOL CreateGlyphButtonWindow(CWnd &window, LPCSTR text, DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return window.Create(CGlyphButton::kClassName, text, style, rect, parent, id);
}
