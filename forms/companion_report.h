// `COrvikCompanionReport`: a data object's icon as the report designer
// draws it on a page: the bitmap at the place the object's `left` and `top`
// give, in the page's logical units.
#pragma once

#include <cstdint>

#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"

class COrvikCompanionReport {
 public:
  COrvikCompanionReport() = default;
  ~COrvikCompanionReport();
  COrvikCompanionReport(const COrvikCompanionReport &) = delete;
  COrvikCompanionReport &operator=(const COrvikCompanionReport &) = delete;

  // The resource library's bitmap, its colours remapped as a form's icons
  // are; false when there is none (the icon then has no size).
  bool LoadIconBitmap(int32_t id);
  // The place from the object's `left` and `top` (whole numbers); with a
  // bitmap the rectangle takes its size.
  void PlaceFromObject(ISupports *object);
  void GetIconRect(RECT &out) const { out = m_rect; }
  // Copies the bitmap at the place divided by the divisor (at least 1),
  // with its full size.
  void DrawIcon(HDC dc, int32_t divisor);

 private:
  RECT m_rect{};
  HBITMAP m_bitmap = nullptr;
  SIZE m_size{};
};
