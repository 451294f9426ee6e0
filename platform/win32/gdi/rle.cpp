// The RLE8 and RLE4 decoder. Its input comes from files and from the network
// (images served to browsers), so every code is checked against the data left
// and every pixel against the image: runs are cut at the row's end, a delta
// out of the image or data that ends early ends the image.
#include "platform/win32/gdi/dib.h"

void DecodeRle(const uint8_t *data, size_t size, int width, int height, bool rle4, std::vector<uint8_t> &indexes,
               std::vector<uint8_t> &written) {
  size_t count = static_cast<size_t>(width) * height;
  indexes.assign(count, 0);
  written.assign(count, 0);
  long x = 0, y = 0;
  size_t at = 0;
  auto put = [&](uint8_t index) {
    if (x < width && y < height) {
      size_t i = static_cast<size_t>(y) * width + x;
      indexes[i] = index;
      written[i] = 1;
    }
    ++x;
  };
  while (at + 2 <= size && y < height) {
    uint8_t first = data[at], second = data[at + 1];
    at += 2;
    if (first > 0) {  // encoded run
      for (int i = 0; i < first && x < width; ++i) put(rle4 ? ((i & 1) ? second & 0xF : second >> 4) : second);
      continue;
    }
    if (second == 0) {  // end of line
      x = 0;
      ++y;
    } else if (second == 1) {  // end of bitmap
      return;
    } else if (second == 2) {  // delta
      if (at + 2 > size) return;
      x += data[at];
      y += data[at + 1];
      at += 2;
      if (x > width || y >= height) return;
    } else {  // absolute run of `second` pixels, padded to a 16-bit boundary
      size_t bytes = rle4 ? (second + 1) / 2 : second;
      if (at + bytes > size) return;
      for (int i = 0; i < second; ++i) {
        uint8_t value = rle4 ? ((i & 1) ? data[at + i / 2] & 0xF : data[at + i / 2] >> 4) : data[at + i];
        if (x < width) put(value);
      }
      at += (bytes + 1) & ~size_t{1};
    }
  }
}
