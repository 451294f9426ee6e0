// Bands: their settings, their script class "Band" and the printing of one
// band into a frame.
#include "reports/engine/band_body.h"

#include "forms/panel_aggregate.h"
#include "forms/html_text_control.h"
#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "objects/property_rows.h"
#include "reports/engine/report_group.h"

namespace {

// The band's rows, after the page template's in the reports' range.
enum BandPropertyId : uint32_t {
  // The ids count up from here to 0x4945 for visible; a row inserted in the middle would renumber
  // those after it.
  kPropIdBandExpandable = 0x4940,
  kPropIdBandHeight,
  kPropIdBandBeginNewFrame,
  kPropIdBandParent,
  kPropIdBandName,
  kPropIdBandVisible,
};

// The interface id and the accessor's interface must agree in each row: GetInterface answers with
// an untyped pointer, so the compiler cannot catch a mismatch.
PropertyDescriptor bandExpandableRow = PlainPropertyRow(kPropIdBandExpandable, "expandable", kPropTypeLogical, 0,
                                                        IID_CRepContainerCore, Accessor<&IRepContainerCore::Expandable>);
PropertyDescriptor bandHeightRow =
    PlainPropertyRow(kPropIdBandHeight, "height", kPropTypeNumber, 0, IID_IBandBody, Accessor<&IBandBody::BandHeight>);
PropertyDescriptor bandBeginNewFrameRow = PlainPropertyRow(kPropIdBandBeginNewFrame, "beginNewFrame", kPropTypeLogical,
                                                           0, IID_IBandBody, Accessor<&IBandBody::BeginNewFrame>);
// Owner and name are fixed by the constructor, hence read-only and never streamed.
PropertyDescriptor bandParentRow =
    PlainPropertyRow(kPropIdBandParent, "parent", kPropTypeObject, kPropReadOnly | kPropNeverStreamed,
                     IID_IPageElementCont, Accessor<&IPageElementCont::GetParent>);
PropertyDescriptor bandNameRow = PlainPropertyRow(kPropIdBandName, "name", kPropTypeText,
                                                  kPropReadOnly | kPropNeverStreamed, IID_IPageElementCont,
                                                  Accessor<&IPageElementCont::GetName>);
PropertyDescriptor bandVisibleRow = PlainPropertyRow(kPropIdBandVisible, "visible", kPropTypeLogical, 0,
                                                     IID_IBandBody, Accessor<&IBandBody::BandVisible>);

// The null ends the list. The method and event lists below hold nothing but their end marks.
PropertyDescriptor *const bandProperties[] = {&ClassNameRow,  &bandExpandableRow, &bandHeightRow, &bandBeginNewFrameRow,
                                              &bandParentRow, &bandNameRow,       &bandVisibleRow, nullptr};
MethodDescriptor bandMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t bandEvents[] = {kEndOfEvents};
const ClassDescriptor bandClass = {"Band", bandProperties, bandMethods, bandEvents};

}  // namespace

const ClassDescriptor &BandClass() { return bandClass; }

CBandBody::CBandBody(ISupports *owner, IReportGroupContainer *source, CReportGroup *group, int32_t kind,
                     const char *name)
    : m_owner(owner), m_source(source), m_group(group), m_kind(kind), m_name(name ? name : "") {}

CReport *CBandBody::Report() {
  // A header or footer reaches the report through its group's container, a detail band through its
  // stream source; with neither, the answer is null.
  IReportGroupContainer *container = m_group ? m_group->Container() : m_source;
  return container ? container->OwningReport() : nullptr;
}

CBandBody::~CBandBody() {
  // Set before the elements close, so that an AddRef and Release on the band meanwhile cannot
  // bring the count to zero and delete it again.
  m_refCount = kCountDuringCleanup;
  CloseElements();
}

void *CBandBody::GetInterface(int id) {
  // The container's interfaces are tried first. Below, each cast matters: the bases lie at
  // different addresses, and the caller gets only a void pointer.
  if (void *container = ContainerInterface(id)) return container;
  switch (id) {
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_IBandBody: return static_cast<IBandBody *>(this);
    case IID_CBandBody: return this;
    case IID_CDesignObject: return static_cast<CDesignObject *>(this);
    default: return nullptr;
  }
}

long double CBandBody::BandHeight(long double value, int set) {
  // With set zero the value is ignored, so BandHeight(0, 0) only reads; setting -5 stores 0.
  if (set) m_height = value < 0 ? 0 : value;
  return m_height;
}

int32_t CBandBody::BeginNewFrame(int32_t value, int set) {
  if (set) m_beginNewFrame = value != 0;
  return m_beginNewFrame;
}

int32_t CBandBody::BandVisible(int32_t value, int set) {
  if (set) m_visible = value != 0;
  return m_visible;
}

void CBandBody::PreEvaluate() {
  // The count is read again on each turn, so the index stays in range if evaluating an element
  // removes others.
  for (int32_t i = 0; i < GetControlCount(); ++i)
    if (auto *render = GetInterfaceAs<IRender>(GetControl(i), IID_IRender)) render->PreEvaluate();
}

// FillFrame ends each frame with reset false, which keeps the elements' pending output for the
// next frame; ResetSource passes true to start over.
int32_t CBandBody::ResetBandElements(bool reset) {
  const int32_t count = GetControlCount();
  for (int32_t i = 0; i < count; ++i) {
    COrvikPanelObject *element = GetControl(i);
    if (auto *text = GetInterfaceAs<ITextElement>(element, IID_ITextElement)) text->ForgetLastText();
    if (auto *render = GetInterfaceAs<IRender>(element, IID_IRender); render && reset) render->ResetRender();
  }
  ClearContinuing();
  return count;
}

BandResult CBandBody::RenderBand(HDC dc, RECT &rect, bool first, int32_t flags, RenderInfoList *hits) {
  // A hidden band counts as printed, so the schedule drops it and moves on.
  if (!m_visible) return kBandPrinted;
  // The full set height must be free: with top 800 and bottom 1000, a height of 300 does not fit
  // and nothing is drawn.
  if (m_height > rect.bottom - rect.top) return kBandDoesNotFit;
  // While first is true only repeated headers can be above, so the band prints here; asking for a
  // new frame again would never end.
  if (!first && m_beginNewFrame) return kBandNextFrame;
  RenderChildren(dc, rect, static_cast<int32_t>(m_height), flags, hits);
  // A band with elements left over stays at the front of the schedule and is rendered again in the
  // next frame.
  return IsContinuing() ? kBandNextFrame : kBandPrinted;
}

void CBandBody::Close() {
  if (m_wrapper) m_wrapper->Close();
}

ISupports *CBandBody::OwnScriptObject() {
  // Without a wrapper, the reference taken below would be the only one, and releasing it would
  // leave the caller a dead object.
  if (!m_wrapper) return nullptr;
  ISupports *face = NewScriptFace();
  // NewScriptFace gives a counted reference; it is dropped because callers only borrow the result,
  // which the wrapper's other holders keep alive.
  face->Release();
  return face;
}

ISupports *CBandBody::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, bandClass, classMap);
}
