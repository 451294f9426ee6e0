// XBM, the X bitmap written as C source, in its 8-bit ("char") and 16-bit
// ("short") forms, into a 1-bit DIB: white for 0 bits, black for 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "images/image_viewer.h"

class CXbmImport : public CImageViewer {
 public:
  static constexpr int kLoadHeaderRefused = 1, kLoadNoData = 2, kLoadNoMemory = 3;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;
  void FreeImage() override;

 private:
  // The next line of text at the read position; false at an empty line or the end.
  bool ReadLine(std::string &line);
  // The next hexadecimal number; false at the end of the data.
  bool ReadNumber(unsigned &value);

  CImageReader *m_reader = nullptr;
  int64_t m_position = 0;
  bool m_words = false;
  size_t m_rowBytes = 0;
  std::vector<uint8_t> m_pixels;
};
