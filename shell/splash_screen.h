// The picture shown while the designer starts: a borderless window with a
// bitmap of the resource library and one line of text at its bottom,
// destroyed when the main loop starts. The same window can sit in a dialog
// (top centre of its client area).
#pragma once

#include <cstdint>
#include <memory>

#include "images/image_viewer.h"
#include "platform/mfc/gdi_objects.h"
#include "platform/mfc/wnd.h"

class CSplashScreen : public CWnd {
 public:
  ~CSplashScreen() override;
  // Loads the bitmap for the display's colours and shows the window; false
  // when the bitmap or the window cannot be made.
  BOOL Create(bool inDialog, CWnd *dialog);
  // The text lines over the bitmap's bottom.
  void DrawText(CDC *dc);
  // Which bitmap: 811 or 810 in a dialog, else 801 or 800, by whether the
  // display shows more than 256 colours.
  static int BitmapIdFor(bool inDialog, uint64_t colourCount);
  // 2 to the power (planes x bits per pixel), kept within 64 bits.
  static uint64_t ColourCount(int planes, int bitsPerPixel);

 protected:
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void DrawBitmap(HDC dc);

  CFont m_textFont;
  // The picture as read, until the first paint makes it the screen bitmap.
  std::unique_ptr<CImageViewer> m_picture;
  HBITMAP m_image = nullptr;
  int m_imageWidth = 0, m_imageHeight = 0;
  bool m_fontsReady = false;
  uint16_t m_lineCount = 0;
};
