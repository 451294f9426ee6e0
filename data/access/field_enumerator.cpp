// The field walk of the field dialogs over the session's work areas.
#include "data/access/field_enumerator.h"

#include "data/engine/field_list.h"
#include "data/engine/field_values.h"
#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/interface_ids.h"
#include "foundation/message_format.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "foundation/runtime_settings.h"

namespace {

constexpr uint8_t kBlobMemo = 1;
constexpr uint8_t kBlobBinary = 2;
constexpr uint8_t kBlobOle = 4;
constexpr uint16_t kLockInfoType = 16;  // the lock field's logical type
constexpr UINT kNoFieldOfKind = 31601;
// Indexed by the filter kind, so the order must follow the kinds' numbers. Entry 0 also serves any
// number outside the table.
constexpr UINT kKindTexts[] = {20656, 20130, 20132, 20135, 20141, 20140, 20131, 20650,
                               20651, 20652, 20653, 20654, 20655, 20655, 20657};

CMerlaDriver *AreaTable(uint16_t area) {
  // The range is tested before the area is asked for, so the scans below may pass an area at the
  // limit and get null.
  CMerlaDriver *driver = area < kCommandAreaCount ? GetAreaDriver(area) : nullptr;
  return driver && driver->IsOpen() ? driver : nullptr;
}

}  // namespace

// The stack must not be empty. NextRelatedArea tests only m_parents, which is enough because its
// three stacks are pushed and popped together.
uint16_t CWordStack::Pop() {
  const uint16_t value = GetAt(GetSize() - 1);
  RemoveAt(GetSize() - 1);
  return value;
}

CEnumFieldList::CEnumFieldList(bool selectedOnly, bool start)
    : m_selectedOnly(selectedOnly), m_startArea(CurrentWorkArea()) {
  // With `start` the walk begins at the current area, otherwise at area 0, and moves up to the
  // first open table. With tables open in areas 1, 3 and 5 and area 3 current, it visits 3 and 5,
  // or all three without `start`. With selectedOnly a current area without a table ends the walk
  // at once.
  m_area = selectedOnly || start ? m_startArea : 0;
  if (!selectedOnly)
    while (m_area < kCommandAreaCount && !AreaTable(m_area)) ++m_area;
  if (!AreaTable(m_area)) {
    m_done = true;
    return;
  }
  EnterArea(m_area);
}

// The walk selects each area it enters, so the area current at construction is selected again
// here.
CEnumFieldList::~CEnumFieldList() { SelectWorkArea(m_startArea); }

void *CEnumFieldList::GetInterface(int id) {
  return id == IID_IEnumFieldList ? static_cast<IEnumFieldList *>(this) : nullptr;
}

// Selecting the area is part of the walk: Admits reads the field list from the current context,
// which must be that of the area being walked.
void CEnumFieldList::EnterArea(uint16_t area) {
  m_area = area;
  m_field = 0;
  SelectWorkArea(area);
}

bool FieldOfKind(const CVar &reference, int32_t kind) {
  const FieldRefParts parts = ReadFieldRef(reference);
  // The mask keeps the index within 0 to 63.
  const uint32_t flags = TagFlags[parts.tag & 63];
  const bool blob = IsBlobFieldTag(parts.tag);
  const uint8_t blobKind = blob ? BlobKindOf(parts) : 0;
  // A blob counts as none of the four plain types, even where its tag carries their flags.
  const bool numeric = (flags & TF_NUMERIC) && !blob;
  const bool date = (flags & TF_DATE) && !blob;
  const bool logical = (flags & TF_LOGICAL) && !blob;
  const bool character = (flags & TF_CHARACTER) && !blob;
  CMerlaDriver *driver = GetSlotDriver(parts.slot);
  // The lock field is known only by its logical type in the driver's descriptor; without a driver
  // the field counts as no lock.
  const bool lock = driver && driver->LogicalDescriptor(parts.number).type == kLockInfoType;
  switch (kind) {
    case kNumericFields: return numeric;
    case kLogicalFields: return logical;
    case kMemoFields: return blobKind == kBlobMemo;
    case kBinaryFields: return blobKind == kBlobBinary;
    case kOleFields: return blobKind == kBlobOle;
    case kCharacterFields: return character;
    case kCharacterOrMemoFields: return character || blobKind == kBlobMemo;
    case kNumericOrDateFields: return numeric || date;
    case kCharacterNumericOrDateFields: return character || numeric || date;
    case kPlainValueFields: return character || numeric || date || logical;
    case kAnyButBinaryOrOleFields: return !blob || blobKind == kBlobMemo;
    // Blobs are admitted by naming their kinds here, so a blob of a further kind would be refused
    // until it is added.
    case kAnyButLockOrOleFields: return !lock && (!blob || blobKind == kBlobMemo || blobKind == kBlobBinary);
    case kAnyButLockOrBlobFields: return !lock && !blob;
    case kAnyButBlobFields: return !blob;
    // A kind without a case of its own filters nothing out.
    default: return true;
  }
}

bool CEnumFieldList::Admits(const CVar &reference) const {
  // While SET FIELDS is on, an area shows only its listed fields.
  const CWorkAreaContext &context = CurrentContext();
  if (GetRuntimeSettings().fieldsOn && context.fieldList && !context.fieldList->IsInFieldList(reference)) return false;
  return FieldOfKind(reference, m_filterKind);
}

uint16_t CEnumFieldList::ChildCount(uint16_t area) const {
  CMerlaDriver *driver = AreaTable(area);
  return driver ? static_cast<uint16_t>(GetChildCount(*driver)) : 0;
}

// The parent must have an open table, since its driver is used without a test. NextRelatedArea
// only makes an area the parent after ChildCount found children there.
uint16_t CEnumFieldList::ChildArea(uint16_t parent, uint16_t index) const {
  return GetChildWorkArea(*AreaTable(parent), index);
}

bool CEnumFieldList::NextAreaInUse() {
  uint16_t area = static_cast<uint16_t>(m_area + 1);
  while (area < kCommandAreaCount && !AreaTable(area)) ++area;
  // On false the current area and field position are left as they were.
  if (area >= kCommandAreaCount) return false;
  EnterArea(area);
  return true;
}

// Depth first: an area's children (its related areas in relation order)
// come before its next sibling.
bool CEnumFieldList::NextRelatedArea() {
  // Going down, the place among the present siblings is saved first. If area 1 has children 2 and
  // 4, and 2 has child 3, the order is 1, 2, 3, 4: from 3 the walk pops back to parent 1 at index
  // 0 + 1, which is area 4.
  if (const uint16_t children = ChildCount(m_area)) {
    m_parents.Push(m_parent);
    m_childIndexes.Push(m_childIndex);
    m_childCounts.Push(m_childCount);
    m_parent = m_area;
    m_childIndex = 0;
    m_childCount = children;
  } else {
    ++m_childIndex;
    while (m_childIndex >= m_childCount) {
      // No saved parent means the whole tree below the first area is done. Areas not related to it
      // are not visited.
      if (m_parents.IsEmpty()) return false;
      m_parent = m_parents.Pop();
      m_childIndex = static_cast<uint16_t>(m_childIndexes.Pop() + 1);
      m_childCount = m_childCounts.Pop();
    }
  }
  const uint16_t area = ChildArea(m_parent, m_childIndex);
  if (area == kNoWorkArea) return false;
  EnterArea(area);
  return true;
}

bool CEnumFieldList::NextArea() {
  // Following relations takes precedence over selectedOnly.
  if (m_followRelations) return NextRelatedArea();
  return !m_selectedOnly && NextAreaInUse();
}

const CVar *CEnumFieldList::NextField() {
  while (!m_done) {
    CMerlaDriver *driver = AreaTable(m_area);
    if (driver && m_field < driver->GetFieldCount()) {
      // The position moves on before the test, so a refused field is not looked at again.
      const CVar &reference = driver->GetFieldReference(m_field++);
      if (Admits(reference)) return &reference;
      continue;
    }
    // An area without admitted fields is passed over here. Once no area is left, this and later
    // calls return null.
    if (!NextArea()) m_done = true;
  }
  return nullptr;
}

void CEnumFieldList::DescribeKind(std::string &text) {
  // The sign is tested before the comparison with the table's size, so a negative kind falls back
  // to entry 0 as well.
  const size_t kind = m_filterKind >= 0 && m_filterKind < static_cast<int32_t>(std::size(kKindTexts))
                          ? static_cast<size_t>(m_filterKind)
                          : 0;
  text = LoadResourceText(kKindTexts[kind], 255);
}

void CEnumFieldList::ReportNone() {
  std::string kind;
  DescribeKind(kind);
  ShowErrorBox(FormatResourceText(kNoFieldOfKind, kind.c_str()), nullptr);
}

CEnumFieldList *NewEnumFieldList(bool selectedOnly) { return new CEnumFieldList(selectedOnly, true); }
