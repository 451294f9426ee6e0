// Filling the field list and fitting its scroll extent.
#include "controls/field_list_box.h"

#include <algorithm>
#include <vector>

#include "data/access/field_enumerator.h"
#include "data/engine/work_areas.h"
#include "foundation/field_reference.h"
#include "foundation/var.h"
#include "foundation/window_helpers.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window_dc.h"

namespace {

constexpr int kExtentSlack = 5;

}  // namespace

int CTListBox::FillWithFields(int32_t filterKind, int32_t includeAliasFields, int32_t followRelations,
                              uint16_t workArea, std::string *tableText, bool selectIfEmpty, bool qualify) {
  // The walk starts at the area selected when it is made.
  const uint16_t selected = CurrentWorkArea();
  SelectWorkArea(workArea);
  CEnumFieldList *walk = NewEnumFieldList(false);
  IEnumFieldList &fields = *walk;
  fields.SetFilterKind(filterKind);
  fields.SetIncludeAliasFields(includeAliasFields);
  fields.SetFollowRelations(followRelations);

  std::vector<const CVar *> references;
  uint16_t firstArea = 0xFFFF;
  bool multiTable = false;
  while (const CVar *reference = fields.NextField()) {
    references.push_back(reference);
    if (reference->tag == TAG_FIELD_BY_NAME) continue;
    const uint16_t area = GetSlotWorkArea(CVar::FieldSlot(*reference));
    if (firstArea == 0xFFFF)
      firstArea = area;
    else if (area != firstArea)
      multiTable = true;
  }
  for (const CVar *reference : references) {
    const int item = AddString(FormatFieldRefName(*reference, multiTable || qualify, false).c_str());
    if (item >= 0) SetItemData(item, reinterpret_cast<DWORD_PTR>(reference));
  }
  if (GetCount() == 0 && selectIfEmpty) fields.ReportNone();
  if (tableText) fields.DescribeKind(*tableText);
  walk->Release();
  SelectWorkArea(selected);
  return GetCount();
}

void CTListBox::UpdateHorizontalExtent() {
  HDC dc = ::GetDC(m_hWnd);
  HGDIOBJ oldFont = SelectObject(dc, GetStandardDialogFont());
  int widest = 0;
  CString text;
  for (int i = 0; i < GetCount(); ++i) {
    GetText(i, text);
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, static_cast<LPCSTR>(text), text.GetLength(), &size);
    widest = std::max(widest, static_cast<int>(size.cx));
  }
  SelectObject(dc, oldFont);
  ::ReleaseDC(m_hWnd, dc);
  const int extent = GetCount() == 0 ? 0 : widest + kExtentSlack;
  if (SendMessage(LB_GETHORIZONTALEXTENT) != extent) SetHorizontalExtent(extent);
}
