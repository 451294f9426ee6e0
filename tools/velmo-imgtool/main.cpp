// velmo-imgtool: reads an image file through the image reader and its
// format search, as forms and reports read them, and writes it as the
// program saves and serves images.
//   velmo-imgtool info FILE           format code, file type, size and bits
//   velmo-imgtool convert FILE OUT [FILE OUT ...]
//                                     each image saved by OUT's extension
//                                     (.bmp, .gif, .jpg, .jpeg, .xbm), or
//                                     with .png through the drawing layer's
//                                     PNG dump
//   velmo-imgtool web FILE            the file converted for a browser: the
//                                     file type chosen and the file written
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <strings.h>
#include <memory>
#include <string>

#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "foundation/image_formats.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "images/image_reader.h"
#include "images/image_saving.h"
#include "images/image_viewer.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/kernel/module.h"

namespace {

const char *const kFormatNames[] = {"none", "PCX", "BMP", "bitmap resource", "ICO", "TIFF", "WMF",
                                    "EPS",  "JPEG", "EMF", "XBM", "GIF"};

int Usage() {
  std::fprintf(stderr,
               "usage: velmo-imgtool info FILE\n"
               "       velmo-imgtool convert FILE OUT [FILE OUT ...]   (OUT: .bmp .gif .jpg .jpeg .xbm .png)\n"
               "       velmo-imgtool web FILE\n");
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

int WritePng(const char *name, const char *png) {
  CImageReader reader;
  int32_t code = 0;
  std::unique_ptr<CImageViewer> image = LoadImage(name, reader, code);
  if (!image) return 1;
  const int width = image->Width(), height = image->Height();
  if (image->HasImage() && (width <= 0 || height <= 0)) {
    std::fprintf(stderr, "velmo-imgtool: %s has no size to draw at\n", name);
    return 1;
  }
  // A picture without pixels of its own (a metafile, an EPS shown by its
  // preview) is drawn as the viewer draws it, at its own size on white, just
  // as saving it in another format does.
  if (!image->Dib() && image->HasImage()) image->GetDdb(nullptr, RGB(255, 255, 255));
  const BITMAPINFOHEADER *dib = image->Dib();
  if (!dib) {
    std::fprintf(stderr, "velmo-imgtool: %s holds no picture to write\n", name);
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
    written = StretchDIBits(memory, 0, 0, width, height, 0, 0, dib->biWidth, dib->biHeight, image->Bits(),
                            reinterpret_cast<const BITMAPINFO *>(dib), DIB_RGB_COLORS, SRCCOPY) > 0 &&
              GdiWritePng(memory, png);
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

bool EndsWithNoCase(const char *text, const char *tail) {
  const size_t length = std::strlen(text), tailLength = std::strlen(tail);
  return length >= tailLength && strcasecmp(text + length - tailLength, tail) == 0;
}

// SaveAs raises run-time errors; here they end the one conversion with a message.
int SaveImageAs(const char *name, const char *out) {
  CImageReader reader;
  int32_t code = 0;
  std::unique_ptr<CImageViewer> image = LoadImage(name, reader, code);
  if (!image) return 1;
  SetRuntimeReady(true);
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeEndRunOnError;
  SetErrorWord(0);
  try {
    image->SaveAs(out);
  } catch (const CEndIntExecException &) {
    std::fprintf(stderr, "velmo-imgtool: %s\n", FormatErrorText(GetErrorWord(), GetErrorText().c_str()).c_str());
    return 1;
  }
  return 0;
}

int Convert(int count, char **pairs) {
  int status = 0;
  for (int i = 0; i + 1 < count; i += 2)
    if ((EndsWithNoCase(pairs[i + 1], ".png") ? WritePng(pairs[i], pairs[i + 1]) : SaveImageAs(pairs[i], pairs[i + 1])) != 0)
      status = 1;
  return status;
}

int Web(const char *name) {
  CFileName written;
  if (!ConvertImageFileForWeb(name, written, 0xFFFFFF)) {
    std::fprintf(stderr, "velmo-imgtool: %s could not be converted for a browser\n", name);
    return 1;
  }
  const int type = GetFileTypeFromExtension(FindFileExtension(static_cast<const char *>(written)));
  std::printf("file type %d (%s)\n", type, GetFileTypeExtension(type));
  std::printf("written %s\n", static_cast<const char *>(written));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // A batch conversion takes and frees image-sized blocks for every file.
  // Kept in the heap rather than handed back to the system at each free,
  // they are not faulted in and cleared by the kernel again for the next
  // file, which otherwise costs more than the decoding itself.
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  // The run-time error texts of failed saves come from the resource library.
  SetResourceModule(LoadLibraryA("velm0009"));
  LoadErrorDecoration();
  if (argc == 3 && std::strcmp(argv[1], "info") == 0) return Info(argv[2]);
  if (argc >= 4 && argc % 2 == 0 && std::strcmp(argv[1], "convert") == 0) return Convert(argc - 2, argv + 2);
  if (argc == 3 && std::strcmp(argv[1], "web") == 0) return Web(argv[2]);
  return Usage();
}
