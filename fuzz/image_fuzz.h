// What the image fuzz targets share: the bytes as a memory file read by one
// decoder (or by the format search) and loaded the way forms load images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "images/image_reader.h"
#include "images/image_viewer.h"
#include "platform/mfc/mem_file.h"

// Code 0 runs the format search over every decoder.
inline void DecodeImageBytes(const uint8_t *data, size_t size, int32_t code) {
  CImageReader reader;
  reader.SetMemoryFile(new CMemFile(const_cast<BYTE *>(data), static_cast<UINT>(size)));
  reader.ReadLength();
  std::unique_ptr<CImageViewer> decoder;
  if (code == 0) {
    int32_t found = 0;
    if (reader.DetectFormat(found, &decoder) != 0) return;
  } else {
    decoder = CreateImageDecoder(reader, code);
    if (!decoder) return;
  }
  decoder->Load(reader, nullptr);
  RECT rect;
  decoder->GetImageRect(rect);
  decoder->GetFrameDelay();
}
