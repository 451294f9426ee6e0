// The attached display back end.
#include "platform/win32/user/display_backend.h"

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

std::shared_ptr<Surface> PresentedSurface(HWND topLevel) {
  std::shared_ptr<Window> window = FindWindowRecord(topLevel);
  if (!window || TopLevelWindow(topLevel) != topLevel || !IsWindowVisible(topLevel)) return nullptr;
  ExposeWindowTree(topLevel);
  return BackingSurface(*window);
}
