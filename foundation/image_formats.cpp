// Signatures of the image formats: PCX's manufacturer byte with a known
// version, encoding and depth; BMP's "BM" with a header size that can be
// one; TIFF's byte-order mark and 42; JPEG's start-of-image marker followed
// by a marker; GIF's two version texts.
#include "foundation/image_formats.h"

#include <cstring>

#include "foundation/file_types.h"

namespace {

constexpr int kBmpFileType = 20;
constexpr int kGifFileType = 21;
constexpr int kJpegFileType = 22;
constexpr int kXbmFileType = 24;
constexpr int kTiffFileType = 25;
constexpr int kWmfFileType = 27;
constexpr int kEmfFileType = 28;
constexpr int kPcxFileType = 29;
constexpr int kEpsFileType = 30;

ImageFileTypeOfMemoryFunction installedFileTypeOfMemory = nullptr;

uint32_t Little32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

bool IsPcx(const uint8_t *d, size_t n) {
  if (n < 4 || d[0] != 0x0A || d[2] != 1) return false;
  const uint8_t version = d[1], depth = d[3];
  return (version == 0 || (version >= 2 && version <= 5)) && (depth == 1 || depth == 2 || depth == 4 || depth == 8);
}

bool IsBmp(const uint8_t *d, size_t n) {
  if (n < 18 || d[0] != 'B' || d[1] != 'M') return false;
  // The info header's size: the core header (12) or one of the later ones.
  const uint32_t header = Little32(d + 14);
  return header == 12 || header == 40 || header == 52 || header == 56 || header == 64 || header == 108 ||
         header == 124;
}

bool IsTiff(const uint8_t *d, size_t n) {
  return n >= 4 && ((d[0] == 'I' && d[1] == 'I' && d[2] == 42 && d[3] == 0) ||
                    (d[0] == 'M' && d[1] == 'M' && d[2] == 0 && d[3] == 42));
}

bool IsJpeg(const uint8_t *d, size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

bool IsGif(const uint8_t *d, size_t n) {
  return n >= 6 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0);
}

}  // namespace

ImageFormat DetectImageFormat(const uint8_t *data, size_t size) {
  if (!data) return kImageNone;
  if (IsPcx(data, size)) return kImagePcx;
  if (IsBmp(data, size)) return kImageBmp;
  if (IsTiff(data, size)) return kImageTiff;
  if (IsJpeg(data, size)) return kImageJpeg;
  if (IsGif(data, size)) return kImageGif;
  return kImageNone;
}

int ImageFormatToFileType(int32_t format) {
  switch (format) {
    case kImageNone: return kNoFileType;
    case kImagePcx: return kPcxFileType;
    case kImageTiff: return kTiffFileType;
    case kImageJpeg: return kJpegFileType;
    case kImageGif: return kGifFileType;
    case kImageWmf: return kWmfFileType;
    case kImageEps: return kEpsFileType;
    case kImageEmf: return kEmfFileType;
    case kImageXbm: return kXbmFileType;
    default: return kBmpFileType;
  }
}

int ImageFileTypeOfMemory(const uint8_t *data, size_t size) {
  if (installedFileTypeOfMemory) return installedFileTypeOfMemory(data, size);
  return ImageFormatToFileType(DetectImageFormat(data, size));
}

void InstallImageFileTypeOfMemory(ImageFileTypeOfMemoryFunction function) { installedFileTypeOfMemory = function; }
