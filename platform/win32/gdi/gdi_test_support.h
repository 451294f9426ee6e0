// Helpers for the drawing layer's tests: a memory DC over a small colour
// bitmap painted white, and its pixels as text art ('.' white, '#' black, 'o'
// any other colour), so expected pictures read as pictures.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/gdi/gdi.h"

class Canvas {
 public:
  Canvas(int width, int height, bool mono = false) : width_(width), height_(height) {
    HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = mono ? CreateBitmap(width, height, 1, 1, nullptr) : CreateCompatibleBitmap(screen, width, height);
    DeleteDC(screen);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, width, height};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Canvas(const Canvas &) = delete;
  Canvas &operator=(const Canvas &) = delete;

  HDC dc() const { return dc_; }
  HBITMAP bitmap() const { return bitmap_; }

  std::string Art() const {
    std::string art;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        COLORREF c = GetPixel(dc_, x, y);
        art += c == RGB(255, 255, 255) ? '.' : c == RGB(0, 0, 0) ? '#' : 'o';
      }
      art += '\n';
    }
    return art;
  }

 private:
  int width_;
  int height_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

// Joins rows of art into the form Canvas::Art returns.
inline std::string Rows(std::initializer_list<const char *> rows) {
  std::string art;
  for (const char *row : rows) art += std::string(row) + "\n";
  return art;
}
