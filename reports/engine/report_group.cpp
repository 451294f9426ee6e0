// Report groups: their bands and settings, the script class "Group" and the
// constructor that adds a group to a stream source.
#include "reports/engine/report_group.h"

#include <cstdarg>
#include <string>

#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "reports/engine/band_body.h"
#include "reports/engine/member_names.h"
#include "reports/engine/report_object.h"
#include "reports/engine/stream_source.h"

namespace {

// Builds report groups and gives scripts the class "Group" over them. CreateReportGroup makes the
// group, passes it to its script face and then makes the header and footer bands, which need that
// face as their owner. The script constructor takes this path for a stream source and then adds
// the group to it, while a report hands out the group it already has. Property and method rows
// reach a group through IReportGroup. On destruction the bands close first, then the group leaves
// its container.
constexpr int kErrorGroupArgumentCount = 58;

// A band of the group, with the group's reference to its script object.
ISupports *NewGroupBand(ISupports *groupFace, CReportGroup *group, int32_t kind, const char *name) {
  auto *band = new CBandBody(groupFace, nullptr, group, kind, name);
  return HandOverToFace(*band, band->NewScriptFace());
}

// Does nothing for a null face. The body is reached through the face, so Close has to come before
// Release; nulling the caller's pointer prevents a second release.
void CloseBand(ISupports *&face) {
  if (!face) return;
  if (auto *band = GetInterfaceAs<CBandBody>(face, IID_CBandBody)) band->Close();
  face->Release();
  face = nullptr;
}

}  // namespace

CAccumulator::CAccumulator() { Reset(); }

CAccumulator::~CAccumulator() {
  CVar::Release(expression);
  CVar::Release(maximum);
  CVar::Release(minimum);
}

// Leaves kinds, expression and source alone, so a registered aggregate stays registered and only
// its totals start over. The extremes return to null because 0 could be a real maximum or minimum.
void CAccumulator::Reset() {
  count = 0;
  sum = 0;
  squares = 0;
  CVar::SetBlank(maximum, TAG_NULL, 0);
  CVar::SetBlank(minimum, TAG_NULL, 0);
}

CReportGroup::CReportGroup(IReportGroupContainer *container, bool reportLevel)
    : m_container(container), m_reportLevel(reportLevel) {
  CVar::SetLogical(m_currentValue, 0);
  CVar::SetBlank(m_startRow, TAG_NULL, 0);
}

CReportGroup::~CReportGroup() {
  // The calls below may take and drop references to this group; with the count parked here, such a
  // pair must not bring it to zero and start a second destruction.
  m_refCount = kCountDuringCleanup;
  CloseBand(m_headerBand);
  CloseBand(m_footerBand);
  // Null once ForgetContainer was called; there is then no list or member to leave.
  if (m_container) {
    m_container->RemoveGroup(this);
    // A stream source's group leaves the member it was kept under.
    ISupports *owner = m_container->GetScriptObject();
    auto *bag = GetInterfaceAs<IBDispatch>(owner, IID_IBDispatch);
    auto *members = GetInterfaceAs<IBDispatchBag>(owner, IID_IBDispatchBag);
    uint32_t handle = 0;
    // m_nameId starts at -1, so a group that never got a name has no member to look up. IsReleased
    // is tested before FindMember, so a released owner is not searched.
    if (!m_reportLevel && m_nameId > 0 && bag && members && !bag->IsReleased() && bag->FindMember(m_nameId, &handle, 0))
      members->DeleteMember(handle);
  }
  CVar::Release(m_currentValue);
  CVar::Release(m_startRow);
}

// The base classes sit at different addresses inside the object, and the void pointer loses its
// type, so each case must cast to exactly the interface asked for. No reference is added.
void *CReportGroup::GetInterface(int id) {
  switch (id) {
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_IReportGroup: return static_cast<IReportGroup *>(this);
    case IID_CReportGroup: return this;
    case IID_CDesignObject: return static_cast<CDesignObject *>(this);
    default: return nullptr;
  }
}

// Asked of the container each time, so the key follows the group's present position; -1 without a
// container.
int32_t CReportGroup::IntegerKey() { return m_container ? m_container->IndexOfGroup(this) : -1; }

CBandBody *CReportGroup::HeaderBand() const { return GetInterfaceAs<CBandBody>(m_headerBand, IID_CBandBody); }
CBandBody *CReportGroup::FooterBand() const { return GetInterfaceAs<CBandBody>(m_footerBand, IID_CBandBody); }

// Reads and writes through one call. On the report's group a set is silently ignored. The pointer
// returned looks into m_groupBy, so a later set can invalidate it.
const char *CReportGroup::GroupBy(const char *value, int set) {
  if (set && !m_reportLevel) m_groupBy = value ? value : "";
  return m_groupBy.c_str();
}

const char *CReportGroup::GetName() {
  if (m_reportLevel) return "reportGroup";
  return m_nameId > 0 ? NameText(m_nameId) : "";
}

// A null or empty name keeps the earlier one. The report's group takes the parent but ignores the
// name, since GetName answers a fixed text for it.
void CReportGroup::SetParent(ISupports *parent, const char *name) {
  m_parent = parent;
  if (name && *name && !m_reportLevel) m_nameId = InternNameCopy(name);
}

// Any nonzero value is stored as true: setting 5 reads back as 1.
int32_t CReportGroup::HeaderEveryFrame(int32_t value, int set) {
  if (set) m_headerEveryFrame = value != 0;
  return m_headerEveryFrame;
}

int32_t CReportGroup::ReleaseScriptObject() {
  if (m_reportLevel) return 0;
  Close();
  return 1;
}

// The wrapper holds the group, so closing it may drop the last reference; touch no member
// afterwards. The bands are closed by the destructor, not here.
void CReportGroup::Close() {
  if (m_wrapper) m_wrapper->Close();
}

// The flags must be cleared along with the totals: m_preScanned left over from an earlier render
// would keep this render's rows out of them.
void CReportGroup::PrepareForRender() {
  ResetAccumulators();
  m_preScanned = false;
  m_inFooter = false;
  if (CBandBody *header = HeaderBand()) header->PreEvaluate();
  if (CBandBody *footer = FooterBand()) footer->PreEvaluate();
}

// ---- The class "Group" ----

namespace {

// Ids run on from the first: name is 0x4951 and footerBand 0x4955. A row inserted in the middle
// shifts the ids after it.
enum GroupPropertyId : uint32_t {
  kPropIdGroupGroupBy = 0x4950,
  kPropIdGroupName,
  kPropIdGroupParent,
  kPropIdGroupHeaderEveryFrame,
  kPropIdGroupHeaderBand,
  kPropIdGroupFooterBand,
};

// Op is a template argument, so each row gets an accessor of its own, compiled for that one
// method.
template <auto Op>
constexpr PropertyDescriptor GroupRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IReportGroup, Accessor<Op>);
}
PropertyDescriptor groupGroupByRow = GroupRow<&IReportGroup::GroupBy>(kPropIdGroupGroupBy, "groupBy", kPropTypeText);
PropertyDescriptor groupNameRow = GroupRow<&IReportGroup::GetName>(kPropIdGroupName, "name", kPropTypeText,
                                                                   kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor groupParentRow = GroupRow<&IReportGroup::GetParent>(kPropIdGroupParent, "parent", kPropTypeObject,
                                                                       kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor groupHeaderEveryFrameRow = GroupRow<&IReportGroup::HeaderEveryFrame>(
    kPropIdGroupHeaderEveryFrame, "headerEveryFrame", kPropTypeLogical);
PropertyDescriptor groupHeaderBandRow = GroupRow<&IReportGroup::GetHeaderBand>(
    kPropIdGroupHeaderBand, "headerBand", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor groupFooterBandRow = GroupRow<&IReportGroup::GetFooterBand>(
    kPropIdGroupFooterBand, "footerBand", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);

// Ends with a null pointer; a new row must go before it.
PropertyDescriptor *const groupProperties[] = {&ClassNameRow,        &groupGroupByRow,    &groupNameRow,
                                               &groupParentRow,      &groupHeaderEveryFrameRow,
                                               &groupHeaderBandRow,  &groupFooterBandRow, nullptr};

// The first type is the result and the count includes it: an aggregate has 2, result and
// expression, while release has 1, its logical result alone.
constexpr int32_t groupValueTypes[] = {kTypeValue, kTypeValue};
constexpr NativeSignature groupAggregateSignature = {2, groupValueTypes};
constexpr int32_t groupLogicalResult[] = {kTypeLogical};
constexpr NativeSignature groupNoArguments = {1, groupLogicalResult};
MethodDescriptor groupMethods[] = {
    {-1, "agSum", IID_IReportGroup, MethodEntry<&IReportGroup::AgSum>(), &groupAggregateSignature},
    {-1, "agAverage", IID_IReportGroup, MethodEntry<&IReportGroup::AgAverage>(), &groupAggregateSignature},
    {-1, "agCount", IID_IReportGroup, MethodEntry<&IReportGroup::AgCount>(), &groupAggregateSignature},
    {-1, "agMax", IID_IReportGroup, MethodEntry<&IReportGroup::AgMax>(), &groupAggregateSignature},
    {-1, "agMin", IID_IReportGroup, MethodEntry<&IReportGroup::AgMin>(), &groupAggregateSignature},
    {-1, "agVariance", IID_IReportGroup, MethodEntry<&IReportGroup::AgVariance>(), &groupAggregateSignature},
    {-1, "agStdDeviation", IID_IReportGroup, MethodEntry<&IReportGroup::AgStdDeviation>(), &groupAggregateSignature},
    {-1, "release", IID_IReportGroup, MethodEntry<&IReportGroup::ReleaseScriptObject>(), &groupNoArguments},
    {0, nullptr, 0, nullptr, nullptr},
};
constexpr int32_t groupEvents[] = {kEndOfEvents};
const ClassDescriptor groupClass = {"Group", groupProperties, groupMethods, groupEvents};

// Group(report or stream source[, name]): a report answers its own group.
ISupports *NewGroupObject(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  if (arguments.Count() < 1) {
    RaiseErrorText(kErrorGroupArgumentCount, "1");
    return nullptr;
  }
  ISupports *parent = CVar::GetObject(arguments[0]);
  // The report is tried first; its group exists already, so a name argument is ignored.
  if (auto *report = GetInterfaceAs<CReport>(parent, IID_CReport)) {
    ISupports *group = report->GetReportGroup();
    // The caller owns the reference it gets, as it does for a newly made group.
    if (group) group->AddRef();
    return group;
  }
  auto *source = GetInterfaceAs<CStreamSource>(parent, IID_CStreamSource);
  if (!source) return nullptr;
  // A second argument that is not character is passed over, and the group gets a generated name
  // based on "Group".
  const std::string name = (arguments.Count() > 1 && (CVar::Flags(arguments[1]) & TF_CHARACTER))
                               ? std::string(CVar::GetText(arguments[1]))
                               : MakeUniqueMemberName(source->ScriptObject(), "Group");
  ISupports *face = CreateReportGroup(source, false);
  auto *group = GetInterfaceAs<CReportGroup>(face, IID_CReportGroup);
  // When adding fails the group is closed, but the face is still returned because it carries the
  // caller's reference.
  if (!source->AddGroup(group, name.c_str())) group->Close();
  return face;
}

// Only the required first argument is typed here; the optional name comes in through
// kBuiltinVarArgs and is checked in NewGroupObject.
constexpr int32_t groupConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor groupConstructorRecord = {"Group::Group", NativeEntryOf(&NewGroupObject),
                                                  1 | kBuiltinVarArgs, groupConstructorTypes};

}  // namespace

const ClassDescriptor &GroupClass() { return groupClass; }

ISupports *CReportGroup::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, groupClass, classMap);
}

// Answers a borrowed pointer: the reference NewScriptFace adds is dropped at once, and the wrapper
// lives on by the references others hold. Before a wrapper exists the answer is null and none is
// made.
ISupports *CReportGroup::ScriptObject() {
  if (!m_wrapper) return nullptr;
  ISupports *face = NewScriptFace();
  face->Release();
  return face;
}

ISupports *CreateReportGroup(IReportGroupContainer *container, bool reportLevel) {
  auto *group = new CReportGroup(container, reportLevel);
  ISupports *face = HandOverToFace(*group, group->NewScriptFace());
  // The bands name the group's script object as their owner.
  group->m_headerBand = NewGroupBand(face, group, kBandHeader, "headerBand");
  group->m_footerBand = NewGroupBand(face, group, kBandFooter, "footerBand");
  return face;
}

bool InstallGroupClass() {
  // The static runs the registration once; later calls repeat its first answer, even a false one.
  static const bool registered = RegisterBuiltinDescriptor(groupConstructorRecord);
  return registered;
}
