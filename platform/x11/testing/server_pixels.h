// What an X server shows, read back as a screenshot tool would: the tests
// that compare the screen with what the window layer drew share it.
// Test-only.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

// The pixels of a rectangle of the window as 0x00RRGGBB, row by row; empty
// when the server gives no image (the window unmapped, the rectangle outside).
std::vector<uint32_t> ServerPixels(xcb_connection_t *connection, xcb_window_t window, int x, int y, int width,
                                   int height);
