// The system icons are drawn here with the drawing layer's own shapes and
// text on a 32 x 32 picture whose untouched pixels become the transparent
// part of the icon, so they look the same on every machine.
#include "platform/win32/user/system_icons.h"

#include <array>
#include <vector>

#include "platform/win32/gdi/gdi.h"

namespace {

constexpr int kSize = 32;
// A colour no icon uses: the pixels left in it are transparent.
constexpr COLORREF kKey = RGB(255, 0, 255);

enum class Shape { kCircle, kTriangle };

struct Look {
  ULONG_PTR id;
  Shape shape;
  COLORREF fill;
  COLORREF outline;
  COLORREF mark;
  const char *text;  // the sign drawn in the middle; null: a white cross
};

constexpr Look kLooks[] = {
    {32513, Shape::kCircle, RGB(192, 0, 0), RGB(128, 0, 0), RGB(255, 255, 255), nullptr},
    {32514, Shape::kCircle, RGB(255, 255, 255), RGB(0, 0, 128), RGB(0, 0, 192), "?"},
    {32515, Shape::kTriangle, RGB(255, 255, 0), RGB(0, 0, 0), RGB(0, 0, 0), "!"},
    {32516, Shape::kCircle, RGB(255, 255, 255), RGB(0, 0, 128), RGB(0, 0, 192), "i"},
};

void DrawShape(HDC dc, const Look &look) {
  HPEN pen = CreatePen(PS_SOLID, 1, look.outline);
  HBRUSH brush = CreateSolidBrush(look.fill);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  if (look.shape == Shape::kCircle) {
    Ellipse(dc, 1, 1, kSize - 1, kSize - 1);
  } else {
    const POINT corners[] = {{kSize / 2, 1}, {kSize - 2, kSize - 3}, {1, kSize - 3}};
    Polygon(dc, corners, 3);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void DrawMark(HDC dc, const Look &look) {
  if (!look.text) {
    HPEN pen = CreatePen(PS_SOLID, 3, look.mark);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, 10, 10, nullptr);
    LineTo(dc, 21, 21);
    MoveToEx(dc, 21, 10, nullptr);
    LineTo(dc, 10, 21);
    SelectObject(dc, old);
    DeleteObject(pen);
    return;
  }
  HFONT font = CreateFont(-20, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Times New Roman");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, look.mark);
  // The triangle's sign sits low, where the triangle is wide.
  RECT area{0, look.shape == Shape::kTriangle ? 8 : 3, kSize, kSize};
  DrawText(dc, look.text, 1, &area, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
}

// The rows CreateIcon takes: the AND mask (1 where the icon is transparent)
// and the 32-bit image (black there), both top row first.
HICON IconFromPicture(HDC dc) {
  constexpr int kMaskStride = (kSize + 15) / 16 * 2;
  std::vector<BYTE> mask(static_cast<size_t>(kMaskStride) * kSize, 0);
  std::vector<BYTE> image(static_cast<size_t>(kSize) * kSize * 4, 0);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const COLORREF pixel = GetPixel(dc, x, y);
      if (pixel == kKey) {
        mask[static_cast<size_t>(y) * kMaskStride + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        continue;
      }
      BYTE *bgr = &image[(static_cast<size_t>(y) * kSize + x) * 4];
      bgr[0] = GetBValue(pixel);
      bgr[1] = GetGValue(pixel);
      bgr[2] = GetRValue(pixel);
    }
  return CreateIcon(nullptr, kSize, kSize, 1, 32, mask.data(), image.data());
}

HICON DrawIconOf(const Look &look) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateBitmap(kSize, kSize, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  RECT all{0, 0, kSize, kSize};
  HBRUSH key = CreateSolidBrush(kKey);
  FillRect(dc, &all, key);
  DeleteObject(key);
  DrawShape(dc, look);
  DrawMark(dc, look);
  HICON icon = IconFromPicture(dc);
  SelectObject(dc, old);
  DeleteObject(picture);
  DeleteDC(dc);
  return icon;
}

}  // namespace

HICON StandardIcon(ULONG_PTR id) {
  static std::array<HICON, std::size(kLooks)> made{};
  for (size_t i = 0; i < std::size(kLooks); ++i) {
    if (kLooks[i].id != id) continue;
    if (!made[i]) made[i] = DrawIconOf(kLooks[i]);
    return made[i];
  }
  return nullptr;
}
