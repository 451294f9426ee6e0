// Pictures of windows for tests: a window cut out of its top-level window's
// backing surface after the pending paints, and the comparison of such a
// picture with a golden PNG under a tolerance. On a mismatch the actual and
// expected pictures and a difference map (red where pixels differ) are
// written to $VELMORA_TEST_ARTIFACTS (default: test-artifacts in the working
// directory); with VELMORA_REGENERATE_GOLDEN=1 the golden is rewritten
// instead. Test-only.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/user_types.h"

struct GoldenTolerance {
  int channel = 0;      // a pixel differs when a channel differs by more than this
  double pixels = 0.0;  // the picture fails when more than this fraction of pixels differ
};

// The window's whole rectangle as its top-level window's surface holds it,
// with the caret drawn in its "on" phase when `caret` asks and the window's
// tree owns it. Pump first: this takes the surface as it stands.
std::unique_ptr<Surface> CaptureWindow(HWND hwnd, bool caret = false);
// A PNG file as a picture (a printed page, say); null when it cannot be
// read.
std::unique_ptr<Surface> ReadPng(const std::string &path);
// `golden` is a path below the source tree (VELMORA_TEST_SOURCE_DIR).
void ExpectGolden(Surface &picture, const std::string &golden, GoldenTolerance tolerance = {});
