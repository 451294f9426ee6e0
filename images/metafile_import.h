// Vector pictures kept as the system's metafiles: Windows metafiles (with
// or without the placeable header) and enhanced metafiles, sized at the
// screen's resolution and drawn at any size.
#pragma once

#include "images/image_viewer.h"

class CWmfImport : public CImageViewer {
 public:
  CWmfImport();
  ~CWmfImport() override;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;
  bool HasImage() const override { return m_metafile != nullptr; }
  int IsVector() const override { return 1; }
  int Draw(HDC dc, HBITMAP) override {
    PlayWmfInto(dc);
    return 0;
  }
  const RECT &Bounds() const { return m_bounds; }

 private:
  HMETAFILE m_loaded = nullptr;
  RECT m_bounds{};
};

class CEmfImport : public CImageViewer {
 public:
  CEmfImport();
  ~CEmfImport() override;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;
  bool HasImage() const override { return m_enhMetafile != nullptr; }
  int IsVector() const override { return 1; }
  int Draw(HDC dc, HBITMAP) override {
    PlayEmfInto(dc);
    return 0;
  }

 private:
  HENHMETAFILE m_loaded = nullptr;
  POINT m_topLeft{}, m_bottomRight{};
};

// The screen's pixels per inch along each axis.
POINT ScreenPixelsPerInch();
// A Windows metafile of the bytes when the system's player accepts every
// record of them; null otherwise.
HMETAFILE MetafileFromBytes(const uint8_t *data, size_t size);
