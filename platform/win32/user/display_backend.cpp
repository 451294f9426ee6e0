// The attached display back end.
#include "platform/win32/user/display_backend.h"

#include <cstring>

#include "platform/win32/user/caret.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/visible_region.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_record.h"

namespace {

DisplayBackEnd *attachedBackEnd = nullptr;

}  // namespace

void AttachDisplayBackEnd(DisplayBackEnd *backEnd) {
  attachedBackEnd = backEnd;
  SetDisplayAttached(backEnd != nullptr);
}

DisplayBackEnd *AttachedDisplayBackEnd() { return attachedBackEnd; }

std::shared_ptr<Surface> PresentedSurface(HWND topLevel, bool focused) {
  std::shared_ptr<Window> window = FindWindowRecord(topLevel);
  if (!window || TopLevelWindow(topLevel) != topLevel || !IsWindowVisible(topLevel)) return nullptr;
  ExposeWindowTree(topLevel);
  std::shared_ptr<Surface> surface = BackingSurface(*window);
  if (!focused || !surface || surface->mono() || !CaretLitIn(topLevel)) return surface;
  // The caret never enters the backing surface (caret.h): it goes over a
  // copy, which the back end compares with what it showed last like any
  // other picture, so each blink sends only the caret's pixels.
  auto shown = std::make_shared<Surface>(surface->width(), surface->height(), surface->format());
  for (int y = 0; y < surface->height(); ++y)
    std::memcpy(shown->row(y), surface->row(y), static_cast<size_t>(surface->width()) * 4);
  DrawCaretOn(*shown, topLevel, SurfaceOrigin(topLevel, false));
  return shown;
}
