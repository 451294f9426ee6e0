// The image viewer window as the opener of `_sys.images.run`: a file by its
// resolved name, a table field as the viewer of its BLOB.
#include "images/viewer/viewer_install.h"

#include "foundation/var.h"
#include "images/show_image.h"
#include "images/viewer/image_wnd.h"
#include "objects/image_viewer_opener.h"

namespace {

bool OpenViewerForRun(const char *file, const CVar *field) {
  if (field) return OpenImageViewerWindow(true, nullptr, field, "", false) != nullptr;
  const ImageSourceDescriptor source{0, file};
  return OpenImageViewerWindow(false, &source, nullptr, file, false) != nullptr;
}

}  // namespace

void InstallImageViewer() { SetImageViewerOpener(&OpenViewerForRun); }
