// The installed opener of the image viewer window.
#include "objects/image_viewer_opener.h"

namespace {
ImageViewerOpener installedImageViewerOpener = nullptr;
}  // namespace

void SetImageViewerOpener(ImageViewerOpener opener) { installedImageViewerOpener = opener; }

ImageViewerOpener GetImageViewerOpener() { return installedImageViewerOpener; }
