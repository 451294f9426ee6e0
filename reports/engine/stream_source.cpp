// Stream sources: their rowset and groups, the script class "StreamSource"
// and the row engine under the band schedule.
#include "reports/engine/stream_source.h"

#include <cstdarg>
#include <string>

#include "data/access/field_object.h"
#include "data/access/rowset.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/text_helpers.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/enum_props.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "objects/wrapper_parts.h"
#include "reports/engine/band_body.h"
#include "reports/engine/member_names.h"
#include "reports/engine/report_object.h"
#include "script/vm/operators.h"
#include "script/vm/value_stack.h"

namespace {

// Walks a rowset for a report and tells where its groups change. StartRun and NextRow keep two
// bookmarks, the current row and the one before it, so that ToPreviousRow and ToCurrentRow can
// move the rowset between them. The source doesn't own its rowset: it registers for the rowset's
// notices and forgets the pointer when the rowset is destroyed. Its detail band is counted, while
// groups are kept alive as members of the source's script object and merely listed here. That
// script object must exist before the detail band is made or a group is added.
constexpr int kErrorNotARowset = 60;
constexpr int kErrorSourceArgumentCount = 58;
constexpr int kErrorSourceOwnerNotAReport = 307;
// Member names are identifiers; none is longer.
constexpr size_t kSourceMemberNameLimit = 255;
// A field subscript that finds nothing answers 0 instead of raising.
constexpr uint32_t kQuietFieldLookup = 2;

IRowSetProps *RowsetPropsOf(ISupports *rowset) { return GetInterfaceAs<IRowSetProps>(rowset, IID_IRowSetProps); }

// For rowset methods called without arguments: the count is 0 and the lookup gives null for every
// index.
CMethodArguments NoRowsetArguments() {
  return CMethodArguments(0, [](int32_t) -> const CVar * { return nullptr; });
}

}  // namespace

CStreamSource::CStreamSource(CReport &report) : m_report(&report) {
  // The cells become valid null values first, so later assignments and the release in the
  // destructor find something well formed.
  for (CVar &cell : m_bookmarks) CVar::SetBlank(cell, TAG_NULL, 0);
  report.AddStreamSource(this);
}

CStreamSource::~CStreamSource() {
  // Calls below may briefly count and release the source; starting from this value keeps such a
  // pair from bringing the count to zero again during destruction.
  m_refCount = kCountDuringCleanup;
  // Comes first so that the rowset no longer lists a notifiee that is being destroyed.
  Unregister();
  if (m_detailBand) {
    if (auto *band = GetInterfaceAs<CBandBody>(m_detailBand, IID_CBandBody)) band->Close();
    m_detailBand->Release();
    m_detailBand = nullptr;
  }
  while (!m_groups.empty()) {
    CReportGroup *group = m_groups.back();
    // The group leaves the list and forgets its container before it is closed, so closing it can't
    // reach back into a list being emptied. Taking the last element each time also needs no
    // iterator to stay valid.
    m_groups.pop_back();
    group->ForgetContainer();
    group->Close();
  }
  if (m_report) m_report->RemoveStreamSource(this);
  for (CVar &cell : m_bookmarks) CVar::Release(cell);
}

void *CStreamSource::GetInterface(int id) {
  switch (id) {
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_IStreamSource: return static_cast<IStreamSource *>(this);
    case IID_CStreamSource: return this;
    case IID_IReportGroupContainer: return static_cast<IReportGroupContainer *>(this);
    case IID_CDesignObject: return static_cast<CDesignObject *>(this);
    default: return nullptr;
  }
}

// The key is the source's position in the report's list, so it can shift as sources come and go;
// it is -1 once the report is forgotten.
int32_t CStreamSource::IntegerKey() { return m_report ? m_report->IndexOfStreamSource(this) : -1; }

CBandBody *CStreamSource::DetailBand() const { return GetInterfaceAs<CBandBody>(m_detailBand, IID_CBandBody); }

// The source is not told its name but looks for it: it goes through the members of the report's
// script object until one holds this source, then keeps the interned name. The first match wins
// and later calls return it without searching. If nothing matches, the answer is empty and the
// next call searches again.
const char *CStreamSource::GetName() {
  if (m_nameId > 0) return NameText(m_nameId);
  auto *owner = GetInterfaceAs<IBDispatch>(GetParent(), IID_IBDispatch);
  ISupports *enumerator = owner ? owner->NewEnumerator() : nullptr;
  auto *members = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  for (int more = members ? members->GoFirst() : 0; more && !members->AtEnd(); members->Skip(1)) {
    ScopedCell value;
    members->GetValue(*value);
    // Members hold script objects, so each is asked for the native source behind it before
    // comparing with this one.
    if (value->tag != TAG_OBJECT || GetInterfaceAs<CStreamSource>(CVar::GetObject(*value), IID_CStreamSource) != this)
      continue;
    char name[kSourceMemberNameLimit + 1] = "";
    members->GetName(name, sizeof name);
    m_nameId = InternNameCopy(name);
    break;
  }
  // The enumerator is the caller's to release, whether the loop ran out or stopped at a match.
  if (enumerator) enumerator->Release();
  return m_nameId > 0 ? NameText(m_nameId) : "";
}

ISupports *CStreamSource::GetParent() { return m_report ? m_report->ScriptObject() : nullptr; }

int32_t CStreamSource::IndexOfSourceGroup(ISupports *group) {
  return IndexOfGroup(GetInterfaceAs<CReportGroup>(group, IID_CReportGroup));
}

int32_t CStreamSource::IndexOfGroup(CReportGroup *group) {
  for (size_t i = 0; i < m_groups.size(); ++i)
    if (m_groups[i] == group) return static_cast<int32_t>(i);
  return -1;
}

int32_t CStreamSource::AddGroup(CReportGroup *group, const char *name) {
  ISupports *face = ScriptObject();
  auto *bag = GetInterfaceAs<IBDispatch>(face, IID_IBDispatch);
  const int16_t nameId = name && *name ? InternNameCopy(name) : -1;
  // Up to this test nothing is listed, so a missing script object, an empty name or a member that
  // can't be created returns 0 and leaves the group unattached.
  uint32_t handle = 0;
  // The source keeps the group as a member of that name, so it stays with
  // the source when the script lets go of it.
  if (!bag || nameId <= 0 || !bag->FindMember(nameId, &handle, kFindCreate)) return 0;
  ScopedCell held;
  CVar::SetObject(*held, group->ScriptObject());
  bag->PutValue(handle, *held);
  group->SetParent(face, name);
  m_groups.push_back(group);
  return 1;
}

// Removing a group that isn't listed does nothing.
void CStreamSource::RemoveGroup(CReportGroup *group) { std::erase(m_groups, group); }

int32_t CStreamSource::IsRendering() { return m_report && m_report->IsRendering(); }

int32_t CStreamSource::ReleaseScriptObject() {
  Close();
  return 1;
}

void CStreamSource::Close() {
  if (m_wrapper) m_wrapper->Close();
}

void CStreamSource::Unregister() {
  // The source must leave the old rowset's notices while it still has the pointer; it holds no
  // count on the rowset.
  if (auto *notices = GetInterfaceAs<IRowSetNotify>(m_rowset, IID_IRowSetNotify)) notices->RemoveNotifiee(this);
  m_rowset = nullptr;
}

ISupports *CStreamSource::Rowset(ISupports *value, int set) {
  if (set) {
    // Checked before anything changes: a refused object leaves the old rowset in place and still
    // registered. Null passes and clears it.
    if (value && !RowsetPropsOf(value)) {
      RaiseErrorText(kErrorNotARowset, "");
      return m_rowset;
    }
    Unregister();
    m_rowset = value;
    // The source hears when the rowset goes (the close list's one notice).
    if (auto *notices = GetInterfaceAs<IRowSetNotify>(m_rowset, IID_IRowSetNotify)) notices->AddNotifiee(this, true);
  }
  return m_rowset;
}

int32_t CStreamSource::Notify(int32_t code) {
  // The rowset is already going, so the pointer is just dropped without asking it to remove the
  // notifiee.
  if (code == kRowsetNoticeDestroyed) m_rowset = nullptr;
  return 1;
}

const char *CStreamSource::Text(const char *value, int set) {
  if (set) m_text = value ? value : "";
  return m_text.c_str();
}

// ---- The row engine ----

bool CStreamSource::CurrentBookmark(CVar &bookmark) {
  IRowSetProps *rowset = RowsetPropsOf(m_rowset);
  if (!rowset) return false;
  rowset->Bookmark(bookmark, NoRowsetArguments());
  return true;
}

bool CStreamSource::GoToBookmark(const CVar &bookmark) {
  IRowSetProps *rowset = RowsetPropsOf(m_rowset);
  if (!rowset) return false;
  return rowset->Goto(CMethodArguments(1, [&bookmark](int32_t) -> const CVar * { return &bookmark; })) != 0;
}

bool CStreamSource::StepRowset() {
  IRowSetProps *rowset = RowsetPropsOf(m_rowset);
  // Next can succeed by moving past the last row, so the end is tested as well.
  return rowset && rowset->Next(NoRowsetArguments()) != 0 && !rowset->EndOfSet();
}

bool CStreamSource::AtEndOfRowset() {
  IRowSetProps *rowset = RowsetPropsOf(m_rowset);
  // A missing rowset counts as ended, so a loop over rows stops at once.
  return !rowset || rowset->EndOfSet();
}

void CStreamSource::MoveToFirstRow() {
  IRowSetProps *rowset = RowsetPropsOf(m_rowset);
  if (rowset && rowset->Handle() != 0) rowset->First(NoRowsetArguments());
}

bool CStreamSource::EvaluateGroupBy(const std::string &groupBy, CVar &target) {
  IRowSetProps *rowset = RowsetPropsOf(m_rowset);
  auto *fields = GetInterfaceAs<IIndex>(rowset ? rowset->Fields() : nullptr, IID_IIndex);
  if (!fields) return false;
  std::string name, keyword;
  // The group text may carry a trailing keyword after the field name; only the name is looked up.
  SplitTrailingKeyword(groupBy.c_str(), &name, &keyword);
  ScopedCell subscript;
  CVar::SetCString(*subscript, name.c_str());
  uint32_t position = 0;
  if (!fields->LinearIndex(1, &*subscript, &position, kQuietFieldLookup)) return false;
  ScopedCell element;
  fields->GetElement(position, *element);
  auto *field = GetInterfaceAs<IFieldProps>(element->tag == TAG_OBJECT ? CVar::GetObject(*element) : nullptr,
                                            IID_IFieldProps);
  if (!field) return false;
  field->Value(target, 0);
  return true;
}

// Groups are tested from index 0 through `level`, so a change in an outer group counts for the
// inner ones. With groups on state and city, going from one state to another with the same city
// name gives true for level 1, found at index 0. Groups with no group text, or whose field can't
// be read, are passed over.
bool CStreamSource::GroupsChangeUpTo(size_t level) {
  for (size_t i = 0; i <= level && i < m_groups.size(); ++i) {
    CReportGroup *group = m_groups[i];
    if (group->GroupByText().empty()) continue;
    ScopedCell value;
    if (!EvaluateGroupBy(group->GroupByText(), *value)) continue;
    // The comparison takes its operands from the value stack: the row's value first, then the
    // value the group holds.
    PushCopy(*value);
    PushCopy(group->CurrentValue());
    if (CompareTopValues(0) != kCompareEqual) return true;
  }
  return false;
}

// Starts on whatever row the rowset stands; it doesn't move to the first one.
void CStreamSource::StartRun() {
  if (IRowSetProps *rowset = RowsetPropsOf(m_rowset)) {
    if (rowset->EndOfSet()) m_noMoreRows = true;
    rowset->Bookmark(m_bookmarks[0], NoRowsetArguments());
    // Both cells start on the same row, so ToPreviousRow before any step stays on the first row
    // instead of going to a null bookmark.
    CVar::Assign(m_bookmarks[0], m_bookmarks[1]);
  }
  m_currentBookmark = 0;
  m_onPreviousRow = false;
  m_started = true;
}

bool CStreamSource::NextRow() {
  // Outside run mode a report showing one row ends here without switching cells, so the previous
  // row is still the first.
  if (m_report && !m_report->IsRunMode() && m_report->ShowsOnlyOneRow()) m_noMoreRows = true;
  if (!m_noMoreRows) {
    // The index flips between 0 and 1, so the new row overwrites the older bookmark. With rows A,
    // B, C the cells go A/A, A/B, C/B. The step past C flips the index to 1 but writes nothing, so
    // the previous cell is 0 and ToPreviousRow returns to C, the last row.
    m_currentBookmark ^= 1;
    IRowSetProps *rowset = RowsetPropsOf(m_rowset);
    if (!rowset || !rowset->Next(NoRowsetArguments()) || rowset->EndOfSet())
      m_noMoreRows = true;
    else
      rowset->Bookmark(m_bookmarks[m_currentBookmark], NoRowsetArguments());
  }
  return !m_noMoreRows;
}

void CStreamSource::ToPreviousRow() {
  // The flag makes repeated calls harmless: the rowset moves only on a change between the two
  // rows.
  if (m_onPreviousRow) return;
  m_onPreviousRow = true;
  GoToBookmark(m_bookmarks[m_currentBookmark ^ 1]);
}

void CStreamSource::ToCurrentRow() {
  if (!m_onPreviousRow) return;
  m_onPreviousRow = false;
  GoToBookmark(m_bookmarks[m_currentBookmark]);
}

// ---- The class "StreamSource" ----

namespace {

enum StreamSourcePropertyId : uint32_t {
  kPropIdSourceParent = 0x4960,
  kPropIdSourceName,
  kPropIdSourceDetailBand,
  kPropIdSourceRowset,
};

template <auto Op>
constexpr PropertyDescriptor SourceRow(uint32_t id, const char *name, int32_t type, uint32_t flags) {
  return PlainPropertyRow(id, name, type, flags, IID_IStreamSource, Accessor<Op>);
}
PropertyDescriptor sourceParentRow = SourceRow<&IStreamSource::GetParent>(
    kPropIdSourceParent, "parent", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor sourceNameRow = SourceRow<&IStreamSource::GetName>(kPropIdSourceName, "name", kPropTypeText,
                                                                      kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor sourceDetailBandRow = SourceRow<&IStreamSource::GetDetailBand>(
    kPropIdSourceDetailBand, "detailBand", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
// Not streamed with the object; the report file links it afterwards, as in
// "this.streamSource1.rowset = this.customer1.rowset".
PropertyDescriptor sourceRowsetRow =
    SourceRow<&IStreamSource::Rowset>(kPropIdSourceRowset, "rowset", kPropTypeObject, kPropNeverStreamed);

PropertyDescriptor *const sourceProperties[] = {&ClassNameRow,        &sourceParentRow, &sourceNameRow,
                                                &sourceDetailBandRow, &sourceRowsetRow, nullptr};
constexpr int32_t sourceLogicalResult[] = {kTypeLogical};
constexpr NativeSignature sourceNoArguments = {1, sourceLogicalResult};
MethodDescriptor sourceMethods[] = {
    {-1, "release", IID_IStreamSource, MethodEntry<&IStreamSource::ReleaseScriptObject>(), &sourceNoArguments},
    {0, nullptr, 0, nullptr, nullptr},
};
constexpr int32_t sourceEvents[] = {kEndOfEvents};
const ClassDescriptor streamSourceClass = {"StreamSource", sourceProperties, sourceMethods, sourceEvents};

// StreamSource(report[, name]).
ISupports *NewStreamSourceObject(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  if (arguments.Count() < 1) {
    RaiseErrorText(kErrorSourceArgumentCount, "1");
    return nullptr;
  }
  auto *report = GetInterfaceAs<CReport>(CVar::GetObject(arguments[0]), IID_CReport);
  if (!report) {
    RaiseErrorText(kErrorSourceOwnerNotAReport, "");
    return nullptr;
  }
  auto *source = new CStreamSource(*report);
  ISupports *face = HandOverToFace(*source, source->NewScriptFace());
  // Must follow the creation of the script object: ScriptObject gives null without a wrapper, and
  // the band would then have no owner.
  source->MakeDetailBand();
  return face;
}

constexpr int32_t sourceConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor sourceConstructorRecord = {"StreamSource::StreamSource", NativeEntryOf(&NewStreamSourceObject),
                                                   1 | kBuiltinVarArgs, sourceConstructorTypes};

}  // namespace

const ClassDescriptor &StreamSourceClass() { return streamSourceClass; }

void CStreamSource::MakeDetailBand() {
  // The band names the source's script object as its owner.
  auto *band = new CBandBody(ScriptObject(), this, nullptr, kBandDetail, "detailBand");
  // The reference kept here is the one the destructor releases after closing the band.
  m_detailBand = HandOverToFace(*band, band->NewScriptFace());
}

ISupports *CStreamSource::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, streamSourceClass, classMap);
}

ISupports *CStreamSource::ScriptObject() {
  // Never creates a wrapper: a source without one has no script object to give.
  if (!m_wrapper) return nullptr;
  ISupports *face = NewScriptFace();
  // NewScriptFace returns a counted reference; dropping it at once makes the result a borrowed
  // pointer, which callers must not release.
  face->Release();
  return face;
}

bool InstallStreamSourceClass() {
  static const bool registered = RegisterBuiltinDescriptor(sourceConstructorRecord);
  return registered;
}
