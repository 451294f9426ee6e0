// The recorded frame and client window handles, on the main thread only.
#include "foundation/frame_window_handles.h"

namespace {
HWND frameWindow = nullptr;
HWND clientWindow = nullptr;
}  // namespace

HWND GetFrameWindow() { return frameWindow; }

void SetFrameWindow(HWND frame) { frameWindow = frame; }

HWND GetFrameClientWindow() { return clientWindow; }

void SetFrameClientWindow(HWND client) { clientWindow = client; }
