// A control's placement and its rectangles for painting at a zoom, and the
// checks that stand before its window.
#include <cstdint>

#include "forms/control_container.h"
#include "forms/form_services.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/scale_units.h"
#include "foundation/html_writer.h"
#include "foundation/runtime_error.h"
#include "script/compiler/variable_area.h"
#include "script/vm/call_frames.h"

namespace {

constexpr int32_t kUnitsPerTwipsCheck = 100;

// A zoomed length: rounded, then cut to 16 bits as a paint rectangle holds
// it.
int32_t ZoomedPixels(long double units, long double zoom) {
  // The cut wraps instead of clamping: 70000 becomes 4464, and a negative length comes out as a
  // large positive one.
  return static_cast<uint16_t>(static_cast<int32_t>(units * zoom + 0.5L));
}

}  // namespace

// A null rectangle still records the zooms but leaves the old paint rectangle in place; the flag
// makes GetRect ignore it.
void COrvikPanelObject::SetPaintInfo(const RECT *rect, long double zoomX, long double zoomY) {
  m_paintInfoSet = true;
  m_noPaintRect = rect == nullptr;
  if (rect) m_paintRect = *rect;
  m_zoomX = zoomX;
  m_zoomY = zoomY;
}

// The far edges add a rounded size to a rounded origin, so the size always matches GetPixelSize.
// At zoom 1, a left of 10.4 and a width of 5.4 give 10 and 15, though 15.8 would round to 16.
void COrvikPanelObject::GetPixelRect(RECT &out) {
  out.left = ZoomedPixels(Left(0, 0), m_zoomX);
  out.top = ZoomedPixels(Top(0, 0), m_zoomY);
  out.right = out.left + ZoomedPixels(Width(0, 0), m_zoomX);
  out.bottom = out.top + ZoomedPixels(Height(0, 0), m_zoomY);
}

void COrvikPanelObject::GetPixelSize(RECT &out) {
  out.left = out.top = 0;
  out.right = ZoomedPixels(Width(0, 0), m_zoomX);
  out.bottom = ZoomedPixels(Height(0, 0), m_zoomY);
}

void COrvikPanelObject::GetRect(RECT &out) {
  if (m_paintInfoSet && !m_noPaintRect)
    out = m_paintRect;
  else
    GetPixelSize(out);
}

// Sets pixels only; the unit fields keep their old values until RecomputeUnits runs.
void COrvikPanelObject::SetRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  m_rect = RECT{left, top, right, bottom};
}

// Sizes are converted from the pixel extent, not as the difference of two converted edges. Without
// a container the units stay as they were.
void COrvikPanelObject::RecomputeUnits() {
  if (!m_container) return;
  m_left = m_container->PixelsToUnitsX(m_rect.left);
  m_top = m_container->PixelsToUnitsY(m_rect.top);
  m_height = m_container->PixelsToUnitsY(m_rect.bottom - m_rect.top);
  m_width = m_container->PixelsToUnitsX(m_rect.right - m_rect.left);
}

void COrvikPanelObject::SetInitialRect(const RECT &rect, int32_t alternativeLeft, int32_t alternativeTop) {
  const bool empty = rect.right <= rect.left || rect.bottom <= rect.top;
  // A line control counts as supplied with no height, so 40 by 0 is accepted, but it still needs a
  // positive width.
  const bool supplied = !empty || (m_kind == kControlLine && rect.right - rect.left > 0);
  if (supplied) {
    m_rect = rect;
  } else {
    // With an empty rectangle, its left and top serve as an offset for the present place, which
    // keeps its size.
    RECT moved = m_rect;
    moved.left += rect.left, moved.right += rect.left, moved.top += rect.top, moved.bottom += rect.top;
    IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
    // Only the right edge is tested. With a place from 0 to 100, an offset of 250 and a form
    // ending at 300, 350 is too far, so an alternative left of 20 gives 20 to 120. That result is
    // not tested again.
    if (form && (alternativeLeft || alternativeTop) && moved.right > form->FormWindowRect().right) {
      moved = m_rect;
      moved.left += alternativeLeft, moved.right += alternativeLeft;
      moved.top += alternativeTop, moved.bottom += alternativeTop;
    }
    m_rect = moved;
  }
  // Applies to both cases above, and before the units are derived so that they carry the fixed
  // height.
  if (m_fixedHeight != 0 && m_container) m_rect.bottom = m_rect.top + m_container->UnitsToPixelsY(m_fixedHeight);
  RecomputeUnits();
}

// Multiplies by ten only in the twips metric and only when the container turns 100 pixels into 100
// units. The unit fields are not touched.
void COrvikPanelObject::ScaleRectForTwips() {
  if (!m_container || m_container->GetMetric() != kScaleTwips ||
      m_container->PixelsToUnitsX(kUnitsPerTwipsCheck) != kUnitsPerTwipsCheck)
    return;
  m_rect.left *= 10, m_rect.top *= 10, m_rect.right *= 10, m_rect.bottom *= 10;
}

bool COrvikPanelObject::CanUpdateWindow() {
  IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
  return form && form->HasFormWindow() && IsIdleWith(WithCell());
}

// Each call takes one reference on the form window and one on the script face, to be paired with a
// ReleaseHeldControl.
void COrvikPanelObject::HoldControl() {
  if (IFormServices *form = m_container ? m_container->GetFormServices() : nullptr) form->FormWindowObject()->AddRef();
  if (ISupports *face = ScriptFace()) face->AddRef();
  ++m_holds;
}

void COrvikPanelObject::ReleaseHeldControl() {
  // A release without a matching hold is ignored, so no reference is dropped that was not taken.
  if (m_holds == 0) return;
  --m_holds;
  // Both pointers are fetched before either is released, since the first release may end this
  // control and its members could then no longer be read.
  ISupports *face = ScriptFace();
  IFormServices *form = m_container ? m_container->GetFormServices() : nullptr;
  ISupports *window = form ? form->FormWindowObject() : nullptr;
  if (face) face->Release();
  if (window) window->Release();
}

// While the form is not running the visible flag is ignored, so a hidden control still shows on
// its page.
bool COrvikPanelObject::ShouldShow() {
  return IsOnCurrentPage() && (!Running() || HasFlag(kControlVisible));
}

void COrvikPanelObject::AssignCurrentPage() {
  if (m_container) m_pageNo = m_container->GetPageNo();
}
