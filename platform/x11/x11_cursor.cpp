// X cursors and pointer grabs: the standard cursors from the X cursor font,
// resource and created cursors from their planes, and captures that keep the
// pointer while it leaves the program's windows.
#include <cstdlib>
#include <vector>

#include "platform/win32/user/cursor.h"
#include "platform/win32/user/window_family.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_entries.h"

namespace {

struct FontCursor {
  WORD id;
  uint16_t glyph;  // in the X cursor font
};

constexpr FontCursor kFontCursors[] = {
    {32512, 68},  {32513, 152}, {32514, 150}, {32515, 34},  {32516, 114}, {32640, 52},
    {32641, 64},  {32642, 14},  {32643, 12},  {32644, 108}, {32645, 116}, {32646, 52},
    {32648, 0},   {32649, 60},  {32650, 150}, {32651, 92},
};

// One plane of a cursor as a depth-1 image the server takes: rows padded to
// the server's scan-line unit, bits in its order. Our planes are 16-bit
// padded rows, most significant bit first.
std::vector<uint8_t> CursorBitmapRows(const std::vector<BYTE> &plane, int width, int height, bool invert,
                                      const xcb_setup_t *setup) {
  const size_t from = static_cast<size_t>((width + 15) / 16 * 2);
  const int pad = setup->bitmap_format_scanline_pad;
  const size_t to = static_cast<size_t>((width + pad - 1) / pad * pad / 8);
  std::vector<uint8_t> rows(to * static_cast<size_t>(height), 0);
  const bool lsbFirst = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(y) * from + static_cast<size_t>(x / 8);
      bool bit = at < plane.size() && (plane[at] & (0x80 >> (x % 8)));
      if (invert) bit = !bit;
      if (bit) rows[static_cast<size_t>(y) * to + static_cast<size_t>(x / 8)] |=
          static_cast<uint8_t>(lsbFirst ? 1 << (x % 8) : 0x80 >> (x % 8));
    }
  return rows;
}

}  // namespace

xcb_cursor_t X11Display::XCursorOf(HCURSOR cursor) {
  if (!cursor) return XCB_NONE;
  auto found = cursors_.find(cursor);
  if (found != cursors_.end()) return found->second;
  xcb_cursor_t made = x11lib::xcb_generate_id(connection_);
  bool standard = false;
  for (const FontCursor &font : kFontCursors) {
    if (LoadCursorA(nullptr, MAKEINTRESOURCEA(font.id)) != cursor) continue;
    xcb_font_t glyphs = x11lib::xcb_generate_id(connection_);
    x11lib::xcb_open_font(connection_, glyphs, 6, "cursor");
    x11lib::xcb_create_glyph_cursor(connection_, made, glyphs, glyphs, font.glyph, font.glyph + 1, 0, 0, 0, 0xFFFF,
                                    0xFFFF, 0xFFFF);
    x11lib::xcb_close_font(connection_, glyphs);
    standard = true;
    break;
  }
  if (!standard) {
    CursorShape shape;
    if (!GetCursorShape(cursor, &shape) || shape.size.cx <= 0 || shape.size.cy <= 0) return XCB_NONE;
    const int width = shape.size.cx, height = shape.size.cy;
    // Where the AND plane is 0 the cursor is drawn: black where XOR is 0,
    // white where it is 1. Screen inversion (AND 1, XOR 1) shows as white.
    std::vector<uint8_t> source =
        CursorBitmapRows(shape.xorPlane, width, height, true, x11lib::xcb_get_setup(connection_));
    std::vector<uint8_t> mask =
        CursorBitmapRows(shape.andPlane, width, height, true, x11lib::xcb_get_setup(connection_));
    const std::vector<uint8_t> inverting =
        CursorBitmapRows(shape.xorPlane, width, height, false, x11lib::xcb_get_setup(connection_));
    for (size_t i = 0; i < mask.size(); ++i) mask[i] |= inverting[i];
    xcb_pixmap_t planes[2] = {x11lib::xcb_generate_id(connection_), x11lib::xcb_generate_id(connection_)};
    const std::vector<uint8_t> *bits[2] = {&source, &mask};
    xcb_gcontext_t gc = x11lib::xcb_generate_id(connection_);
    for (int i = 0; i < 2; ++i) {
      x11lib::xcb_create_pixmap(connection_, 1, planes[i], screen_->root, static_cast<uint16_t>(width),
                                static_cast<uint16_t>(height));
      if (i == 0) x11lib::xcb_create_gc(connection_, gc, planes[0], 0, nullptr);
      x11lib::xcb_put_image(connection_, XCB_IMAGE_FORMAT_XY_PIXMAP, planes[i], gc, static_cast<uint16_t>(width),
                            static_cast<uint16_t>(height), 0, 0, 0, 1, static_cast<uint32_t>(bits[i]->size()),
                            bits[i]->data());
    }
    x11lib::xcb_create_cursor(connection_, made, planes[0], planes[1], 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF,
                              static_cast<uint16_t>(shape.hotSpot.x), static_cast<uint16_t>(shape.hotSpot.y));
    x11lib::xcb_free_gc(connection_, gc);
    for (xcb_pixmap_t plane : planes) x11lib::xcb_free_pixmap(connection_, plane);
  }
  cursors_[cursor] = made;
  return made;
}

void X11Display::ShowCursor(HCURSOR cursor) {
  if (lost_) return;
  const xcb_cursor_t shape = XCursorOf(cursor);
  if (shape == cursor_) return;
  cursor_ = shape;
  for (const auto &[hwnd, shown] : shown_)
    if (shown.window) x11lib::xcb_change_window_attributes(connection_, shown.window, XCB_CW_CURSOR, &cursor_);
  x11lib::xcb_flush(connection_);
}

void X11Display::GrabPointer(HWND capture) {
  if (lost_) return;
  if (!capture) {
    x11lib::xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    x11lib::xcb_flush(connection_);
    return;
  }
  auto found = shown_.find(GetAncestor(capture, GA_ROOT));
  if (found == shown_.end() || !found->second.mapped) return;
  // Events over the program's own windows still come as theirs; elsewhere
  // they come to the capturing window's X window, in root coordinates all
  // the same.
  xcb_grab_pointer_reply_t *reply = x11lib::xcb_grab_pointer_reply(
      connection_,
      x11lib::xcb_grab_pointer(
          connection_, 1, found->second.window,
          XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, cursor_, XCB_CURRENT_TIME),
      nullptr);
  std::free(reply);
}
