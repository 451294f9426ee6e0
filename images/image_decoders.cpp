// The decoder of each format code, in the order detection tries them.
#include <memory>

#include "foundation/image_formats.h"
#include "images/bmp_import.h"
#include "images/eps_import.h"
#include "images/gif_import.h"
#include "images/image_viewer.h"
#include "images/jpeg_bridge.h"
#include "images/metafile_import.h"
#include "images/pcx_import.h"
#include "images/tif_import.h"
#include "images/xbm_import.h"

// Turns a format code into a new decoder of the matching class, which the caller owns and then
// gives a reader through Load. The switch matches by value, so the order of the cases does not
// change the result.
std::unique_ptr<CImageViewer> CreateImageDecoderOfCode(int32_t code) {
  switch (code) {
    case kImagePcx: return std::make_unique<CPcxImport>();
    case kImageBmp: return std::make_unique<CBmpImport>();
    case kImageBitmapResource: return std::make_unique<CBmpResourceImport>();
    case kImageIco: return std::make_unique<CIcoImport>();
    case kImageTiff: return std::make_unique<CTifImport>();
    case kImageWmf: return std::make_unique<CWmfImport>();
    case kImageEps: return std::make_unique<CEpsImport>();
    case kImageJpeg: return std::make_unique<CJpgImport>();
    case kImageEmf: return std::make_unique<CEmfImport>();
    case kImageXbm: return std::make_unique<CXbmImport>();
    case kImageGif: return std::make_unique<CGifImport>();
    // A code without a case gives null, not an error, so callers test the pointer before use.
    default: return nullptr;
  }
}
