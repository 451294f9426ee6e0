// velmo-imgtool: reads an image file through the image reader and its
// format search, as forms and reports read them.
//   velmo-imgtool info FILE           format code, file type, size and bits
//   velmo-imgtool convert FILE OUT.png  the decoded image written through the
//                                       drawing layer's PNG dump
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/file_types.h"
#include "foundation/image_formats.h"
#include "images/image_reader.h"
#include "images/image_viewer.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/metafile/metafile.h"

namespace {

const char *const kFormatNames[] = {"none", "PCX", "BMP", "bitmap resource", "ICO", "TIFF", "WMF",
                                    "EPS",  "JPEG", "EMF", "XBM", "GIF"};

int Usage() {
  std::fprintf(stderr, "usage: velmo-imgtool info FILE\n       velmo-imgtool convert FILE OUT.png\n");
  return 2;
}

// The decoder holding the file's image; null after saying why.
std::unique_ptr<CImageViewer> LoadImage(const char *name, CImageReader &reader, int32_t &code) {
  reader.SetName(name);
  if (!reader.Open()) {
    std::fprintf(stderr, "velmo-imgtool: cannot open %s\n", name);
    return nullptr;
  }
  reader.ReadLength();
  std::unique_ptr<CImageViewer> decoder;
  code = 0;
  if (reader.DetectFormat(code, &decoder) != 0) {
    std::fprintf(stderr, "velmo-imgtool: %s is in no image format that can be read\n", name);
    return nullptr;
  }
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const int result = decoder->Load(reader, screen);
  DeleteDC(screen);
  if (result != 0) {
    std::fprintf(stderr, "velmo-imgtool: %s is a damaged %s file (load result %d)\n", name, kFormatNames[code], result);
    return nullptr;
  }
  return decoder;
}

int Info(const char *name) {
  CImageReader reader;
  int32_t code = 0;
  std::unique_ptr<CImageViewer> image = LoadImage(name, reader, code);
  if (!image) return 1;
  const int fileType = ImageFormatToFileType(code);
  std::printf("format %d (%s)\n", code, kFormatNames[code]);
  std::printf("file type %d (%s)\n", fileType, GetFileTypeExtension(fileType));
  std::printf("size %d x %d\n", image->Width(), image->Height());
  if (image->Dib()) std::printf("bits %d\n", image->Dib()->biBitCount);
  else std::printf("vector\n");
  return 0;
}

int Convert(const char *name, const char *png) {
  CImageReader reader;
  int32_t code = 0;
  std::unique_ptr<CImageViewer> image = LoadImage(name, reader, code);
  if (!image) return 1;
  const BITMAPINFOHEADER *dib = image->Dib();
  const int width = image->Width(), height = image->Height();
  if (!dib && !image->Metafile() && !image->EnhMetafile()) {
    std::fprintf(stderr, "velmo-imgtool: %s holds no picture to write\n", name);
    return 1;
  }
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "velmo-imgtool: %s has no size to draw at\n", name);
    return 1;
  }
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO target{};
  target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  target.bmiHeader.biWidth = width;
  target.bmiHeader.biHeight = height;
  target.bmiHeader.biPlanes = 1;
  target.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HBITMAP surface = CreateDIBSection(memory, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool written = false;
  if (surface) {
    HGDIOBJ previous = SelectObject(memory, surface);
    bool drawn = false;
    if (dib) {
      drawn = StretchDIBits(memory, 0, 0, width, height, 0, 0, dib->biWidth, dib->biHeight, image->Bits(),
                            reinterpret_cast<const BITMAPINFO *>(dib), DIB_RGB_COLORS, SRCCOPY) > 0;
    } else {
      // Vector pictures are drawn at their own size on white.
      RECT all{0, 0, width, height};
      FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      if (image->EnhMetafile()) {
        drawn = PlayEnhMetaFile(memory, image->EnhMetafile(), &all);
      } else {
        const int saved = SaveDC(memory);
        SetMapMode(memory, MM_ANISOTROPIC);
        SetViewportExtEx(memory, width, height, nullptr);
        drawn = PlayMetaFile(memory, image->Metafile());
        RestoreDC(memory, saved);
      }
    }
    written = drawn && GdiWritePng(memory, png);
    SelectObject(memory, previous);
    DeleteObject(surface);
  }
  DeleteDC(memory);
  DeleteDC(screen);
  if (!written) {
    std::fprintf(stderr, "velmo-imgtool: cannot write %s\n", png);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
  if (argc == 4 && std::strcmp(argv[1], "convert") == 0) return Convert(argv[2], argv[3]);
  return Usage();
}
