// Test help for the image readers: fixtures made by other programs'
// writers in a scratch folder, their decode by ImageMagick as RGB, and our
// decode of the same file through the reader and detection.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "images/image_reader.h"
#include "images/image_viewer.h"
#include "platform/mfc/mem_file.h"
#include "platform/win32/gdi/dib.h"

namespace image_oracle {

inline bool Have(const std::string &tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

// Skips the test when a tool is missing (scripts/setup.sh installs them).
#define REQUIRE_ORACLE(tool)                                                                         \
  do {                                                                                               \
    if (!image_oracle::Have(tool)) GTEST_SKIP() << "oracle missing: " << (tool) << " (see scripts/setup.sh)"; \
  } while (0)

// A scratch folder removed with the object.
class Scratch {
 public:
  Scratch() {
    char pattern[] = "/tmp/velmora-images-XXXXXX";
    const char *made = mkdtemp(pattern);
    m_dir = made ? made : "/tmp";
  }
  ~Scratch() { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  std::string Path(const std::string &name) const { return m_dir + "/" + name; }

 private:
  std::string m_dir;
};

inline int RunTool(const std::string &command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()); }

inline std::vector<uint8_t> ReadBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// ImageMagick's decode of the file's first image, 3 bytes a pixel, top row first.
inline std::vector<uint8_t> MagickRgb(const std::string &path) {
  const std::string out = path + ".oracle.rgb";
  if (RunTool("convert '" + path + "[0]' -depth 8 rgb:'" + out + "'") != 0) return {};
  std::vector<uint8_t> bytes = ReadBytes(out);
  std::remove(out.c_str());
  return bytes;
}

// PIL's decode of the file, 3 bytes a pixel, top row first (for what
// ImageMagick reads otherwise than its format says).
inline std::vector<uint8_t> PilRgb(const std::string &path) {
  const std::string out = path + ".pil.rgb";
  if (RunTool("/usr/bin/python3 -c \"import sys; from PIL import Image; "
              "open(sys.argv[2], 'wb').write(Image.open(sys.argv[1]).convert('RGB').tobytes())\" '" +
              path + "' '" + out + "'") != 0)
    return {};
  std::vector<uint8_t> bytes = ReadBytes(out);
  std::remove(out.c_str());
  return bytes;
}

// Our DIB as 3 bytes a pixel, top row first.
inline std::vector<uint8_t> DibRgb(const CImageViewer &viewer) {
  const BITMAPINFOHEADER *dib = viewer.Dib();
  if (!dib) return {};
  std::optional<DibFormat> format = ParseDibHeader(reinterpret_cast<const BITMAPINFO *>(dib), DIB_RGB_COLORS, nullptr);
  if (!format) return {};
  DecodedDib decoded = DecodeDib(*format, viewer.Bits(), format->imageSize);
  std::vector<uint8_t> rgb;
  rgb.reserve(decoded.pixels.size() * 3);
  for (uint32_t p : decoded.pixels) {
    rgb.push_back(static_cast<uint8_t>(p >> 16));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p));
  }
  return rgb;
}

// The file through the reader: opened, detected and loaded; null when any step fails.
struct Loaded {
  int32_t code = 0;
  int loadResult = -1;
  std::unique_ptr<CImageViewer> viewer;
};

inline Loaded LoadImageFile(const std::string &path) {
  Loaded loaded;
  CImageReader reader;
  reader.SetName(path.c_str());
  if (!reader.Open() || !reader.ReadLength()) return loaded;
  if (reader.DetectFormat(loaded.code, &loaded.viewer) != 0) return loaded;
  loaded.loadResult = loaded.viewer->Load(reader, nullptr);
  reader.Close();
  return loaded;
}

// The first index at which two RGB images differ, as a text for a failure;
// empty when they are the same non-empty picture.
inline std::string FirstDifference(const std::vector<uint8_t> &ours, const std::vector<uint8_t> &theirs, int width) {
  if (theirs.empty()) return "the oracle decoded nothing";
  if (ours.size() != theirs.size())
    return "sizes differ: ours " + std::to_string(ours.size()) + ", oracle " + std::to_string(theirs.size());
  for (size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != theirs[i]) {
      const size_t pixel = i / 3;
      return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + ") byte " +
             std::to_string(i % 3) + ": ours " + std::to_string(ours[i]) + ", oracle " + std::to_string(theirs[i]);
    }
  return "";
}

// A 32-bit surface selected into a memory DC, read back by pixel.
class PixelSurface {
 public:
  PixelSurface(int width, int height) : m_width(width) {
    m_screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    m_dc = CreateCompatibleDC(m_screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&m_pixels), nullptr, 0);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~PixelSurface() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
    DeleteDC(m_screen);
  }
  HDC dc() const { return m_dc; }
  uint32_t At(int x, int y) const { return m_pixels[y * m_width + x] & 0xFFFFFF; }

 private:
  int m_width;
  HDC m_screen, m_dc;
  HBITMAP m_bitmap;
  HGDIOBJ m_old;
  uint32_t *m_pixels = nullptr;
};

}  // namespace image_oracle

#define EXPECT_SAME_PIXELS(ours, theirs, width)                                   \
  do {                                                                            \
    const std::string difference = image_oracle::FirstDifference(ours, theirs, width); \
    EXPECT_TRUE(difference.empty()) << difference;                                \
  } while (0)
