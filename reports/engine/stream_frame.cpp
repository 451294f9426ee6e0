// Stream frames: their margins and source, the script class "StreamFrame"
// and the frame's part of a page render.
#include "reports/engine/stream_frame.h"

#include <cstdarg>

#include "forms/control_border.h"
#include "forms/control_container.h"
#include "forms/control_script_object.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/system_colors.h"
#include "reports/engine/band_body.h"
#include "reports/engine/page_template.h"
#include "reports/engine/report_object.h"
#include "reports/engine/report_render.h"
#include "reports/engine/stream_source.h"

namespace {

// Paints a frame on a page and decides whether the report needs another page. The panel's render
// callback leads to PaintFrame, which draws the border, shrinks the rectangle by the margins and
// hands it to the linked stream source to fill. When the source reports bands left over, the frame
// climbs its containers to the page template, chooses the template of the next page and tells the
// report that this page isn't the last. Scripts set the margins and the source through the
// property rows, which reach the frame by its interface id.
constexpr int kErrorNotAStreamSource = 264;

enum StreamFramePropertyId : uint32_t {
  kPropIdFrameBorderStyle = 0x4970,
  kPropIdFrameMarginHorizontal,
  kPropIdFrameMarginVertical,
  kPropIdFrameStreamSource,
};

template <auto Op>
constexpr PropertyDescriptor FrameRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IStreamFrame, Accessor<Op>);
}
// The border style belongs to the control aggregate, so this row names another interface and can't
// be built with FrameRow.
PropertyDescriptor frameBorderStyleRow =
    PlainPropertyRow(kPropIdFrameBorderStyle, "borderStyle", kPropTypeInteger, 0, IID_IControlAggregateProps,
                     Accessor<&IControlAggregateProps::BorderStyle>);
PropertyDescriptor frameMarginHorizontalRow =
    FrameRow<&IStreamFrame::MarginHorizontal>(kPropIdFrameMarginHorizontal, "marginHorizontal", kPropTypeNumber);
PropertyDescriptor frameMarginVerticalRow =
    FrameRow<&IStreamFrame::MarginVertical>(kPropIdFrameMarginVertical, "marginVertical", kPropTypeNumber);
// The link isn't streamed with the other properties; a report file sets it in its trailing
// statements, such as "this.pageTemplate1.streamFrame1.streamSource = this.streamSource1".
PropertyDescriptor frameStreamSourceRow = FrameRow<&IStreamFrame::StreamSource>(
    kPropIdFrameStreamSource, "streamSource", kPropTypeObject, kPropNeverStreamed);

PropertyDescriptor *const frameProperties[] = {
    &ClassNameRow,    &ControlHeightRow, &ControlLeftRow,      &ControlTopRow,            &ControlWidthRow,
    &ControlNameRow,  &ControlParentRow, &ControlFormRow,      &frameBorderStyleRow,      &frameMarginHorizontalRow,
    &frameMarginVerticalRow, &frameStreamSourceRow, nullptr};
constexpr int32_t frameEvents[] = {kEndOfEvents};
const ClassDescriptor streamFrameClass = {"StreamFrame", frameProperties, ControlReleaseMethods, frameEvents};

// The cast holds because the CStreamFrame constructor installs this callback on its own aggregate.
int32_t PaintStreamFrame(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t) {
  return static_cast<CStreamFrame &>(control).PaintFrame(dc, area, flags);
}

// StreamFrame(page template[, name]).
ISupports *NewStreamFrameObject(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  const ControlPlace place = ReadControlArguments("streamframe", arguments);
  if (!place.container) return nullptr;
  auto *frame = new CStreamFrame(place.container, place.nameId);
  return AdoptControlScriptObject(*frame, frame->NewScriptFace());
}

constexpr int32_t frameConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor frameConstructorRecord = {"StreamFrame::StreamFrame", NativeEntryOf(&NewStreamFrameObject),
                                                  1 | kBuiltinVarArgs, frameConstructorTypes};

// The page template the frame's container belongs to: up through bands and
// panes to the container whose parent is the report.
CPageTemplate *PageOfFrame(COrvikPanelObject &frame) {
  // Each object is asked for the page template before its parent is fetched, so the climb stops at
  // the nearest template. It gives null when an object is neither a template nor a page element,
  // or has no parent.
  IControlContainer *container = frame.Container();
  ISupports *object = container ? container->GetObjectOfView() : nullptr;
  while (object) {
    if (auto *page = GetInterfaceAs<CPageTemplate>(object, IID_CPageTemplate)) return page;
    auto *holder = GetInterfaceAs<IPageElementCont>(object, IID_IPageElementCont);
    object = holder ? holder->GetParent() : nullptr;
  }
  return nullptr;
}

}  // namespace

const ClassDescriptor &StreamFrameClass() { return streamFrameClass; }

CStreamFrame::CStreamFrame(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlStreamFrame, nameId) {
  SetRegistryName("StreamFrame");
  Aggregate().SetRenderCallback(&PaintStreamFrame);
}

CStreamFrame::~CStreamFrame() {
  // Gives back the reference that the StreamSource setter took.
  if (m_streamSource) m_streamSource->Release();
}

ISupports *CStreamFrame::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, streamFrameClass, classMap);
}

void *CStreamFrame::GetInterface(int id) {
  // The cast must come before the conversion to void*: the IStreamFrame base has its own address
  // inside the object, and callers use the pointer as that interface.
  if (id == IID_IStreamFrame) return static_cast<IStreamFrame *>(this);
  return COrvikPanelObject::GetInterface(id);
}

long double CStreamFrame::MarginHorizontal(long double value, int set) {
  // The cast cuts toward zero, so 12.9 is kept and read back as 12.
  if (set) m_marginHorizontal = static_cast<int32_t>(value);
  return m_marginHorizontal;
}

long double CStreamFrame::MarginVertical(long double value, int set) {
  if (set) m_marginVertical = static_cast<int32_t>(value);
  return m_marginVertical;
}

ISupports *CStreamFrame::StreamSource(ISupports *value, int set) {
  if (set) {
    // A refused value leaves the present link and its count untouched; null passes and unlinks the
    // frame.
    if (value && !value->GetInterface(IID_IStreamSource)) {
      RaiseErrorText(kErrorNotAStreamSource, "");
      return m_streamSource;
    }
    // The new source is counted before the old one is released. Were the same source assigned
    // again with the frame holding its last reference, the other order would destroy it first.
    if (value) value->AddRef();
    if (m_streamSource) m_streamSource->Release();
    m_streamSource = value;
  }
  return m_streamSource;
}

ISupports *CStreamFrame::GetSourceDetailBand() {
  auto *source = GetInterfaceAs<IStreamSource>(m_streamSource, IID_IStreamSource);
  return source ? source->GetDetailBand() : nullptr;
}

int32_t CStreamFrame::PaintFrame(HDC dc, const RECT &area, int32_t flags) {
  RECT rect{};
  Aggregate().RenderRect(rect, 0);
  OffsetRect(&rect, area.left, area.top);
  // A null dc skips only the border; the source is still filled and the next page still chosen.
  if (dc) DrawBorderStyle(dc, rect, Aggregate().BorderStyle(0, 0), GetSysColor(COLOR_BTNSHADOW), nullptr, 0);
  auto *source = GetInterfaceAs<CStreamSource>(m_streamSource, IID_CStreamSource);
  if (!source) return 0;
  // With a frame spanning 100 to 500 after the offset and a horizontal margin of 10, the bands get
  // 110 to 490.
  RECT inner{rect.left + m_marginHorizontal, rect.top + m_marginVertical, rect.right - m_marginHorizontal,
             rect.bottom - m_marginVertical};
  if (source->FillFrame(dc, inner, flags, RenderingHits())) return 1;
  // The source has bands left: another page follows, on the template this
  // page names, else on this page's template again, so that every row is
  // printed.
  CPageTemplate *page = PageOfFrame(*this);
  CReport *report = source->Report();
  if (!page || !report) return 1;
  ISupports *next = page->NextPageTemplate(nullptr, 0);
  // If pageTemplate1 names pageTemplate2 and that one names none, a long run prints on 1, 2, 2 and
  // so on until FillFrame returns true.
  SetNextPageTemplate(next ? next : page->ScriptObject());
  report->SetLastPage(false);
  return 1;
}

bool InstallStreamFrameClass() {
  // The static initializer registers the constructor on the first call; later calls return that
  // first result.
  static const bool registered = RegisterBuiltinDescriptor(frameConstructorRecord);
  return registered;
}
