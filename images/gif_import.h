// GIF files (any version letters): the first image as the DIB, further
// images composed into frames of the logical screen's size with their
// delays, and transparency from the graphic control extension.
#pragma once

#include <vector>

#include "images/raster_base.h"
#include "platform/win32/comctl/image_list.h"

class CGifImport : public RestImport {
 public:
  CGifImport() = default;
  ~CGifImport() override;
  int ReadHeader(CImageReader &reader) override;
  int Load(CImageReader &reader, HDC dc) override;
  int IsVector() const override;
  int GetFrameDelay() override;
  // An animated image draws its current frame (the DIB when printing); a
  // single image draws its DIB.
  int Draw(HDC dc, HBITMAP background) override;
  // Draws the frame at the frame index and moves the index on; nothing when
  // not animated or past the last frame.
  void DrawNextFrame(HDC dc, HBITMAP background) override;
  void FreeImage() override;

  int FrameCount() const { return m_frames ? ImageList_GetImageCount(m_frames) : 0; }
  HIMAGELIST Frames() const { return m_frames; }
  const std::vector<uint16_t> &Delays() const { return m_delays; }
  void SetFrameIndex(int frame) { m_frame = frame; }

 private:
  struct ScreenDescriptor {
    uint16_t width = 0, height = 0;
    uint8_t packed = 0, background = 0, aspect = 0;
  };
  struct ImageDescriptor {
    uint8_t separator = 0;
    uint16_t left = 0, top = 0, width = 0, height = 0;
    uint8_t packed = 0;
  };
  enum : uint8_t { kInterlaced = 1, kGlobalTable = 2, kLocalTable = 4 };

  bool SkipToImage();
  bool ReadImageDescriptor();
  bool ReadColorTable(int bits);
  void UseDefaultPalette(int colors);
  // The current image decoded into the DIB being built; false when it fails.
  bool DecodeImage();
  void ReadFrames();
  bool AddFrame();
  bool SkipSubBlocks();
  // Frame k of the list stretched into the destination (laid over the
  // background bitmap first when one is given).
  void DrawFrame(HDC dc, HBITMAP background, int k);

  std::vector<uint16_t> m_delays;
  HIMAGELIST m_frames = nullptr;
  ScreenDescriptor m_screen;
  ImageDescriptor m_image;
  uint8_t m_control[8] = {};
  uint8_t m_flags = 0;
  int m_tableBits = 0;
  RGBQUAD m_globalPalette[256]{};
  int m_globalBits = 0;
  int64_t m_dataStart = 0;
  HBITMAP m_composite = nullptr;
  RECT m_disposed{0, 0, 0, 0};
};
