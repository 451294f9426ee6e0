// Reading a window's pixels from the server with GetImage.
#include "platform/x11/testing/server_pixels.h"

#include <cstdlib>

// Asks the server for the rectangle and waits for the reply, then copies each pixel with its top
// byte masked off; a failed request leaves the vector empty.
std::vector<uint32_t> ServerPixels(xcb_connection_t *connection, xcb_window_t window, int x, int y, int width,
                                   int height) {
  xcb_get_image_reply_t *image = xcb_get_image_reply(
      connection,
      xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
      nullptr);
  std::vector<uint32_t> pixels;
  // A reply counts only at exactly four bytes a pixel: 10 by 5 must bring 200.
  if (image && xcb_get_image_data_length(image) == width * height * 4) {
    const uint32_t *data = reinterpret_cast<const uint32_t *>(xcb_get_image_data(image));
    for (int i = 0; i < width * height; ++i) pixels.push_back(data[i] & 0xFFFFFF);
  }
  std::free(image);
  return pixels;
}
