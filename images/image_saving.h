// Saving a decoded image as BMP, GIF, JPEG or XBM by the file name's
// extension, and turning any image file into one a browser shows: GIF where
// the colours fit, JPEG for deep images, XBM when only black and white
// survives.
#pragma once

#include <memory>
#include <vector>

#include "images/image_viewer.h"

class CFileName;

// File types of the image writers (the program's file-type table).
constexpr int kFileTypeBmp = 20, kFileTypeGif = 21, kFileTypeJpg = 22, kFileTypeJpeg = 23, kFileTypeXbm = 24;

// True when the name's extension is that of a browser image (.gif, .jpg, .jpeg, .xbm).
bool IsWebImageFile(const char *name);
// The image file converted into a new browser image in the temporary
// folder, its name in `out` (the caller sends and deletes it); false when
// the source is no image or nothing could be written.
bool ConvertImageFileForWeb(const char *source, CFileName &out, COLORREF background);

int WriteDibAsJpeg(const CImageViewer &viewer, const char *name, bool createNew = false);
int WriteDibAsXbmViaMono(const CImageViewer &viewer, const char *name, bool createNew = false);
// The image made black and white by the system's monochrome conversion (a
// 1-bit DIB without palette); null without a DIB.
std::unique_ptr<CImageViewer> MakeMonochromeCopy(CImageViewer &viewer);
// The image painted on white into an 8-bit bitmap (an 8-bit DIB with a
// 256-entry table); null without a DIB.
std::unique_ptr<CImageViewer> MakeEightBitCopy(CImageViewer &viewer);
// True when the image has more than 7 bits per pixel or the screen shows
// exactly 256 colours; false without a DIB.
bool IsJpegOffered(const CImageViewer &viewer);
// The types offered when saving an image: GIF, ".jpg" and ".jpeg" when
// JPEG is offered, XBM, BMP.
void AddImageSaveTypes(std::vector<int> &types, bool jpegOffered);
