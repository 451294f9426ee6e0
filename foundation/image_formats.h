// Image formats recognised from the first bytes of their data, as the BLOB
// copies ask before choosing a field's binary type or the type of a file
// to write. The codes and the file type of each are the image layer's; once
// the image layer is installed, the file type of data in memory is the one
// its decoders find (`ImageFileTypeOfMemory`).
#pragma once

#include <cstddef>
#include <cstdint>

enum ImageFormat : int32_t {
  kImageNone = 0,
  kImagePcx = 1,
  kImageBmp = 2,
  kImageBitmapResource = 3,
  kImageIco = 4,
  kImageTiff = 5,
  kImageWmf = 6,
  kImageEps = 7,
  kImageJpeg = 8,
  kImageEmf = 9,
  kImageXbm = 10,
  kImageGif = 11,
};

// The bytes a recognition needs at most.
constexpr size_t kImageSignatureBytes = 16;

// The first format, in code order, whose signature the data starts with;
// kImageNone for anything else (short data included).
ImageFormat DetectImageFormat(const uint8_t *data, size_t size);
// The file type of a format's files; any other code gives 20 (".bmp"), and
// kImageNone 41 (no type).
int ImageFormatToFileType(int32_t format);

// The file type of image data held in memory: the image layer's answer when
// it is installed (every decoder tests the data), else the file type of the
// signature the data starts with.
using ImageFileTypeOfMemoryFunction = int (*)(const uint8_t *data, size_t size);
int ImageFileTypeOfMemory(const uint8_t *data, size_t size);
// Installed by the image layer when the program starts; null uninstalls.
void InstallImageFileTypeOfMemory(ImageFileTypeOfMemoryFunction function);
