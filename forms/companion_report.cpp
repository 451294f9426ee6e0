// A data object's icon on a report page.
#include "forms/companion_report.h"

#include "forms/companion_bitmap.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "platform/win32/gdi/gdi.h"

namespace {

int32_t ReportIconCoordinate(IBDispatch *object, int16_t id) {
  uint32_t handle = 0;
  if (!object || !object->FindMember(id, &handle, 0)) return 0;
  ScopedCell value;
  object->GetValue(handle, *value);
  if (value->tag == TAG_INT) return value->w0.n;
  if (value->tag == TAG_FLOAT) return static_cast<int32_t>(CVar::GetFloat(*value));
  return 0;
}

}  // namespace

COrvikCompanionReport::~COrvikCompanionReport() {
  if (m_bitmap) DeleteObject(m_bitmap);
}

bool COrvikCompanionReport::LoadIconBitmap(int32_t id) {
  if (m_bitmap) DeleteObject(m_bitmap);
  m_bitmap = LoadCompanionBitmap(id, m_size);
  return m_bitmap != nullptr;
}

void COrvikCompanionReport::PlaceFromObject(ISupports *object) {
  // The names are interned once, as every icon asks for the same two.
  static const int16_t leftId = InternNameCopy("left");
  static const int16_t topId = InternNameCopy("top");
  auto *members = GetInterfaceAs<IBDispatch>(object, IID_IBDispatch);
  m_rect.left = ReportIconCoordinate(members, leftId);
  m_rect.top = ReportIconCoordinate(members, topId);
  if (!m_bitmap) return;
  m_rect.right = m_rect.left + m_size.cx;
  m_rect.bottom = m_rect.top + m_size.cy;
}

void COrvikCompanionReport::DrawIcon(HDC dc, int32_t divisor) {
  if (!m_bitmap || !dc) return;
  // A divisor of 0 would divide by zero; the page is then drawn at 1:1.
  if (divisor < 1) divisor = 1;
  HDC memory = CreateCompatibleDC(dc);
  SetMapMode(memory, MM_ANISOTROPIC);
  HGDIOBJ previous = SelectObject(memory, m_bitmap);
  BitBlt(dc, m_rect.left / divisor, m_rect.top / divisor, m_size.cx, m_size.cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, previous);
  DeleteDC(memory);
}
