// Filling the field list and fitting its scroll extent.
#include "controls/field_list_box.h"

#include <algorithm>
#include <vector>

#include "data/access/field_enumerator.h"
#include "data/access/field_object.h"
#include "data/engine/work_areas.h"
#include "foundation/dispatch.h"
#include "foundation/field_reference.h"
#include "foundation/interface_ids.h"
#include "foundation/var.h"
#include "foundation/window_helpers.h"
#include "objects/enum_props.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window_dc.h"

namespace {

// Fills a list box by two routes and fits its scroll width. FillWithFields runs a field enumerator
// from a given work area and stores the walk's reference pointers as item data. FillWithObjects
// walks a collection's members and stores pointers to the field objects instead. Both append to
// what the list already holds. Neither touches the scroll extent, so UpdateHorizontalExtent has to
// be called after a fill for the width to match.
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

  // The walk runs to its end before anything is added, because the first name already depends on
  // whether a second table turns up. With areas 0, 0, 1 the third reference sets multiTable, and
  // all three names get their alias.
  std::vector<const CVar *> references;
  uint16_t firstArea = 0xFFFF;
  bool multiTable = false;
  while (const CVar *reference = fields.NextField()) {
    references.push_back(reference);
    // A reference by name is listed too, but has no say in the alias decision.
    if (reference->tag == TAG_FIELD_BY_NAME) continue;
    const uint16_t area = GetSlotWorkArea(CVar::FieldSlot(*reference));
    if (firstArea == 0xFFFF)
      firstArea = area;
    else if (area != firstArea)
      multiTable = true;
  }
  for (const CVar *reference : references) {
    const int item = AddString(FormatFieldRefName(*reference, multiTable || qualify, false).c_str());
    // The item holds the pointer, not a copy, so it is good only while the reference lives.
    if (item >= 0) SetItemData(item, reinterpret_cast<DWORD_PTR>(reference));
  }
  // The count includes items from earlier calls, so a list that was not empty before suppresses
  // the message.
  if (GetCount() == 0 && selectIfEmpty) fields.ReportNone();
  if (tableText) fields.DescribeKind(*tableText);
  walk->Release();
  SelectWorkArea(selected);
  return GetCount();
}

int CTListBox::FillWithObjects(int32_t filterKind, ISupports *collection, ISupports *select) {
  if (!collection) return 0;
  // An array walks its own elements; its cursor is put back where it was.
  // Any other object's members are walked by an enumerator of their own.
  ISupports *enumerator = nullptr;
  auto *members = GetInterfaceAs<IEnumProps>(collection, IID_IEnumProps);
  if (!members) {
    auto *dispatch = GetInterfaceAs<IBDispatch>(collection, IID_IBDispatch);
    enumerator = dispatch ? dispatch->NewEnumerator() : nullptr;
    members = enumerator ? GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps) : nullptr;
  }
  if (!members) {
    if (enumerator) enumerator->Release();
    return 0;
  }
  std::vector<uint8_t> position(static_cast<size_t>(std::max(members->PositionSize(), 0)));
  // Only a collection that walks itself has a position to save; a separate enumerator is simply
  // released afterwards.
  if (!enumerator) members->GetPosition(position.data());
  const bool multiple = (GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
  int added = 0;
  CVar value;
  CVar::Init(value);
  // Shared by the normal and the throwing exit, so the value is released and the cursor restored
  // either way.
  auto finish = [&] {
    CVar::Release(value);
    if (enumerator)
      enumerator->Release();
    else
      members->SetPosition(position.data());
  };
  try {
    for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
      members->GetValue(value);
      ISupports *object = (CVar::Flags(value) & TF_HOLDS_OBJECT) ? CVar::GetObject(value) : nullptr;
      auto *field = object ? GetInterfaceAs<IFieldProps>(object, IID_IFieldProps) : nullptr;
      // Members that are no field objects, and fields without a table reference, end up null here
      // and are skipped.
      const CVar *reference = field ? field->TableFieldReference() : nullptr;
      if (reference && FieldOfKind(*reference, filterKind)) {
        const int item = AddString(field->FieldName());
        if (item >= 0) {
          ++added;
          SetItemData(item, reinterpret_cast<DWORD_PTR>(object));
          // SetCurSel works only on single-selection lists, hence SetSel for the others.
          if (object == select) multiple ? SetSel(item, TRUE) : SetCurSel(item);
        }
      }
      CVar::Release(value);
      CVar::Init(value);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return added;
}

void CTListBox::UpdateHorizontalExtent() {
  HDC dc = ::GetDC(m_hWnd);
  // A fresh DC carries the system font, which would give other widths.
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
  // A widest item of 120 gives 125; an empty list gives 0.
  const int extent = GetCount() == 0 ? 0 : widest + kExtentSlack;
  if (SendMessage(LB_GETHORIZONTALEXTENT) != extent) SetHorizontalExtent(extent);
}
