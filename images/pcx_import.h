// PCX files of 2, 4, 16 and 256 colours into the common DIB.
#pragma once

#include <cstdint>
#include <vector>

#include "images/image_viewer.h"

class CPcxImport : public CImageViewer {
 public:
  static constexpr int kHeaderBytes = 128;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;

 private:
  // Expands one line (bytes per line x planes) into the line buffer.
  bool ExpandLine();
  int NextInputByte();

  CImageReader *m_reader = nullptr;
  uint8_t m_header[kHeaderBytes] = {};
  int m_colors = 0;
  bool m_defaultPalette = false;
  std::vector<uint8_t> m_line;
  std::vector<uint8_t> m_input;
  int64_t m_inputOffset = 0;
  uint32_t m_inputFill = 0;
  uint32_t m_inputAt = 0;
  RGBQUAD m_table[256] = {};
};
