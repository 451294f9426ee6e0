// Windows bitmaps and icons into the common DIB: BMP files, bitmap resources
// of a loaded module, and ICO files.
#pragma once

#include "images/image_viewer.h"

// BMP files (the 40-byte header or the 12-byte OS/2 one). Bit counts 16 and
// 32 become 24-bit DIBs, top-down files bottom-up ones, and RLE data is
// expanded as it is read.
class CBmpImport : public CImageViewer {
 public:
  CBmpImport() = default;
  explicit CBmpImport(CImageReader &reader) { m_headerState = ReadHeader(reader); }
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;

 protected:
  BITMAPINFOHEADER m_info{};
  BITMAPFILEHEADER m_fileHeader{};
  bool m_os2 = false;
};

// A bitmap resource of the reader's module; read whole by ReadHeader.
class CBmpResourceImport : public CImageViewer {
 public:
  CBmpResourceImport() = default;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;

 private:
  int LoadFromResource(CImageReader &reader);
  BITMAPINFOHEADER m_info{};
};

struct IconDirEntry {
  uint8_t width = 0, height = 0, colorCount = 0, reserved = 0;
  uint16_t planes = 0, bitCount = 0;
  uint32_t bytes = 0, offset = 0;
};

// ICO files: the image that suits the device's colours, without its mask.
class CIcoImport : public CImageViewer {
 public:
  static constexpr int kLoadNotIcon = 1, kLoadNoMemory = 3, kLoadShortRead = 4, kLoadNoHeader = 5;
  CIcoImport() = default;
  explicit CIcoImport(CImageReader &reader) { m_headerState = ReadHeader(reader); }
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;
  const IconDirEntry &Entry() const { return m_entry; }

 private:
  uint16_t m_type = 0, m_count = 0;
  IconDirEntry m_entry;
};

// The icon of an icon file for the form controls: the colour image as its
// XOR bits and the file's AND mask, sized from the image; null when the
// file holds no icon the display can take.
HICON LoadIconFromFile(HINSTANCE module, const char *name);
