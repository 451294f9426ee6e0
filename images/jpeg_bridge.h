// JPEG through libjpeg: a JPEG becomes a BMP file that the BMP decoder
// loads, and a BMP becomes a JPEG. Each conversion reads through its own
// source over the image reader, and every library error returns to the
// conversion that started it as its failure result.
#pragma once

#include "images/bmp_import.h"

class CImageReader;

// 1 when the data is a JPEG with a readable header.
int ReadJpegSize(CImageReader &reader, int &width, int &height);
// The JPEG decoded to RGB, quantised to 256 colours and written as an
// 8-bit BMP file; 1 written, 0 failed (the file is then removed).
int JpegToBmp(CImageReader &reader, const char *outputName);
// A BMP of 8 or 24 bits without compression compressed at the library's
// default quality; 1 written, 0 failed (nothing is left behind). With
// `createNew` the file must not exist yet.
int BmpToJpeg(CImageReader &reader, const char *outputName, bool createNew = false);
// A DIB of 8 or 24 bits without compression compressed as BmpToJpeg
// compresses its BMP file; 1 written, 0 failed.
int DibToJpeg(const BITMAPINFOHEADER *dib, const char *outputName, bool createNew = false);

class CJpgImport : public CBmpImport {
 public:
  static constexpr int kLoadNotJpeg = 1, kLoadConversionFailed = 2;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;
};
