// The fuzz entry over the DIB header check and the DIB/RLE decoder: an input
// is a BITMAPINFO followed by bits. Built as a libFuzzer target under clang,
// and replayed over its corpus with bounded mutations by the tests under any
// compiler.
#include <cstring>
#include <vector>

#include "platform/win32/gdi/dib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) return 0;
  // The header check may read a colour table of up to 256 entries after a
  // header of up to 4 KiB: the API's callers promise that much, so the
  // harness pads its copy; the bits are read from the input itself.
  std::vector<uint8_t> info(4096 + 12 + 256 * 4, 0);
  std::memcpy(info.data(), data, std::min(size, info.size()));
  const BITMAPINFO *header = reinterpret_cast<const BITMAPINFO *>(info.data());
  for (UINT usage : {DIB_RGB_COLORS, DIB_PAL_COLORS}) {
    std::optional<DibFormat> format = ParseDibHeader(header, usage, nullptr);
    // Keep each run small: the cap allows far larger images than a fuzzer
    // needs to reach every branch.
    if (!format || static_cast<size_t>(format->width) * format->height > (1u << 16)) continue;
    size_t offset = std::min(format->headerSize, size);
    DecodedDib decoded = DecodeDib(*format, data + offset, size - offset);
    if (format->compression == BI_RGB || format->compression == BI_BITFIELDS) {
      std::vector<uint8_t> bits(format->imageSize);
      EncodeDib(*format, decoded.pixels.data(), bits.data());
    }
  }
  return 0;
}
