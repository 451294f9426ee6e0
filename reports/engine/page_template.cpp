// Page templates: their measures and settings with the checks on them, the
// paper a new one takes, and the script class "PageTemplate".
#include "reports/engine/page_template.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "data/access/member_naming.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/application_object.h"
#include "platform/win32/gdi/gdi.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/enum_props.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "reports/engine/report_object.h"
#include "reports/printer_object.h"
#include "server/image_requests.h"
#include "script/vm/color_names.h"

namespace {

// Creates a report's page templates, keeps their size, margins, colours and HTML texts, and
// exposes them to scripts. A script's PageTemplate(report[, name]) call reaches
// NewPageTemplateObject, which settles a name and a paper size and constructs a CPageTemplate; the
// constructor adds itself to the report and the destructor takes it out again. Script properties
// run through descriptor rows to accessors that take a value and a set flag and return the current
// value. The report can go first, leaving m_report null, so methods that use it test it before
// each use.
constexpr int kErrorNextNotAPageTemplate = 296;
constexpr int kErrorPageArgumentCount = 58;
constexpr int kErrorPageOwnerNotAReport = 307;
constexpr int32_t kPageLandscape = 2;

}  // namespace

CPageTemplate::CPageTemplate(CReport &report, std::string name, int32_t paperWidth, int32_t paperHeight)
    : m_report(&report), m_name(std::move(name)) {
  report.AddPageTemplate(this);
  // The paper comes in twips while Set takes a value in the report's units, so each figure is
  // converted with the same units it is then stored under.
  const ReportUnits units = report.Units();
  m_width.Set(ReportFromTwipsX(paperWidth, units), units);
  m_height.Set(ReportFromTwipsY(paperHeight, units), units);
  // The side margins derive from the paper's width and the top and bottom ones from its height, so
  // on paper that is not square the two pairs can differ.
  const long double across = ReportFromTwipsX(DefaultPageMarginTwips(paperWidth), units);
  const long double down = ReportFromTwipsY(DefaultPageMarginTwips(paperHeight), units);
  m_marginLeft.Set(across, units);
  m_marginRight.Set(across, units);
  m_marginTop.Set(down, units);
  m_marginBottom.Set(down, units);
}

CPageTemplate::~CPageTemplate() {
  // Puts the count at a cleanup value first, so that a paired AddRef and Release made while the
  // steps below run does not bring it to zero and start a second delete.
  m_refCount = kCountDuringCleanup;
  // A page's image address no longer reaches the template.
  DropObjectHandles(static_cast<IRenderHTMLImage *>(this));
  // The report is left before the elements close, and is skipped when it went first. CloseElements
  // has to run here because the base destructor does not do it.
  if (m_report) m_report->RemovePageTemplate(this);
  CloseElements();
  if (m_nextPageTemplate) m_nextPageTemplate->Release();
}

// No reference is added, so the pointer is borrowed. Container ids are answered first, and the
// switch sees just those the container does not know.
void *CPageTemplate::GetInterface(int id) {
  if (void *container = ContainerInterface(id)) return container;
  switch (id) {
    case IID_IPageTemplate: return static_cast<IPageTemplate *>(this);
    case IID_CPageTemplate: return this;
    case IID_IKey: return static_cast<IKey *>(this);
    case IID_CDesignObject: return static_cast<CDesignObject *>(this);
    case IID_IHTMLProps: return static_cast<IHTMLProps *>(this);
    case IID_IRenderHTMLImage: return static_cast<IRenderHTMLImage *>(this);
    default: return nullptr;
  }
}

long double CPageTemplate::Measure(CReportMeasure &measure, long double value, int set) {
  // A template whose report went first measures in twips.
  const ReportUnits units = m_report ? m_report->Units() : ReportUnits{};
  // With set at zero the value is ignored, which is why plain reads pass 0, 0. A write returns the
  // measure read back in the same units.
  if (set) measure.Set(value, units);
  return measure.Get(units);
}

long double CPageTemplate::Height(long double value, int set) { return Measure(m_height, value, set); }
long double CPageTemplate::Width(long double value, int set) { return Measure(m_width, value, set); }
long double CPageTemplate::MarginTop(long double value, int set) { return Measure(m_marginTop, value, set); }
long double CPageTemplate::MarginLeft(long double value, int set) { return Measure(m_marginLeft, value, set); }
long double CPageTemplate::MarginBottom(long double value, int set) { return Measure(m_marginBottom, value, set); }
long double CPageTemplate::MarginRight(long double value, int set) { return Measure(m_marginRight, value, set); }

ISupports *CPageTemplate::NextPageTemplate(ISupports *value, int set) {
  if (set) {
    // An object of another class raises an error and the present link stays. Null passes this test
    // and clears the link.
    if (value && !value->GetInterface(IID_IPageTemplate)) {
      RaiseErrorText(kErrorNextNotAPageTemplate, "");
      return m_nextPageTemplate;
    }
    // The new object gains its reference before the old one loses its own. When both are the same
    // object, the other order could free it just before it is stored.
    if (value) value->AddRef();
    if (m_nextPageTemplate) m_nextPageTemplate->Release();
    m_nextPageTemplate = value;
  }
  return m_nextPageTemplate;
}

int32_t CPageTemplate::GridLineWidth(int32_t value, int set) {
  if (set) m_gridLineWidth = value;
  return m_gridLineWidth;
}

const char *CPageTemplate::Color(const char *value, int set) {
  if (set) {
    // A colour the parser refuses raises its error before anything changes.
    if (value && *value) {
      // The parsed colours are thrown away: the call is made for its check, and the text itself is
      // what the template keeps. A null or empty text skips the check and clears the colour.
      COLORREF foreground = 0;
      COLORREF background = 0;
      ParseColorText(value, &foreground, &background);
    }
    m_color = value ? value : "";
  }
  return m_color.c_str();
}

const char *CPageTemplate::Background(const char *value, int set) {
  if (set) m_background = value ? value : "";
  return m_background.c_str();
}

// The argument is unused, since a template has one image to give, its background, sent together
// with the page colour.
void CPageTemplate::RenderHtmlImage(int32_t) {
  if (m_report) m_report->EnterReportDirectory();
  StreamImageToClient(m_background.c_str(), GetPageColor());
}

int32_t CPageTemplate::ReleaseScriptObject() {
  // Closes the script wrapper and does not delete the template directly. The result is 1 even when
  // there is no wrapper to close.
  if (m_wrapper) m_wrapper->Close();
  return 1;
}

const char *CPageTemplate::LinkColor(const char *value, int set) {
  if (set) m_linkColor = value ? value : "";
  return m_linkColor.c_str();
}

const char *CPageTemplate::VlinkColor(const char *value, int set) {
  if (set) m_vlinkColor = value ? value : "";
  return m_vlinkColor.c_str();
}

const char *CPageTemplate::BodyTag(const char *value, int set) {
  if (set) m_bodyTag = value ? value : "";
  return m_bodyTag.c_str();
}

const char *CPageTemplate::HeadTag(const char *value, int set) {
  if (set) m_headTag = value ? value : "";
  return m_headTag.c_str();
}

ISupports *CPageTemplate::GetParent() { return m_report ? m_report->ScriptObject() : nullptr; }

const char *CPageTemplate::GetName() {
  // A name id once found is reused. While there is none the lookup is repeated on each call, so a
  // template placed in a member of the report after its creation still gets its name.
  if (m_nameId <= 0) m_nameId = HeldMemberNameId(GetParent(), IID_CPageTemplate, this);
  return m_nameId > 0 ? NameText(m_nameId) : "";
}

RECT CPageTemplate::PageRectTwips() {
  const ReportUnits units = m_report ? m_report->Units() : ReportUnits{};
  // The right and bottom edges are worked out in the report's units and converted last. In inches,
  // a width of 8.5 with side margins of 0.5 gives edges at 0.5 and 8, which is 720 and 11520
  // twips.
  const long double width = Width(0, 0), height = Height(0, 0);
  return RECT{ReportToTwipsX(MarginLeft(0, 0), units), ReportToTwipsY(MarginTop(0, 0), units),
              ReportToTwipsX(width - MarginRight(0, 0), units), ReportToTwipsY(height - MarginBottom(0, 0), units)};
}

SIZE CPageTemplate::PageSizeTwips() const {
  // Gives the whole paper, margins included. The twips come straight from the measures, so no
  // report is needed, and the casts drop a fraction.
  return SIZE{static_cast<LONG>(m_width.Twips()), static_cast<LONG>(m_height.Twips())};
}

void CPageTemplate::PaintPageBackground(HDC dc) {
  if (!dc) return;
  // The measures' values taken as twips, as the context is mapped.
  const RECT page{0, 0, static_cast<int32_t>(Width(0, 0)), static_cast<int32_t>(Height(0, 0))};
  const COLORREF kept = GetBkColor(dc);
  SetBkColor(dc, GetPageColor());
  // With ETO_OPAQUE and no text, the call simply fills the rectangle with the background colour.
  // That is why the page colour is set just before, and the caller's colour put back after.
  ExtTextOut(dc, 0, 0, ETO_OPAQUE, &page, nullptr, 0, nullptr);
  SetBkColor(dc, kept);
}

// The position is asked for on each call and not stored, so it stays right when other templates
// are removed. Without a report it is -1.
int32_t CPageTemplate::GetKey() const { return m_report ? m_report->IndexOfPageTemplate(this) : -1; }

// ---- The class "PageTemplate" ----

namespace {

// The template's rows, after the report's in the reports' range.
enum PageTemplatePropertyId : uint32_t {
  // The ids count up from here in the order written, so the name row has 0x492F. A row inserted in
  // the middle would shift the ids after it.
  kPropIdPageHeight = 0x4920,
  kPropIdPageWidth,
  kPropIdPageNextPageTemplate,
  kPropIdPageMarginTop,
  kPropIdPageMarginLeft,
  kPropIdPageMarginBottom,
  kPropIdPageMarginRight,
  kPropIdPageGridLineWidth,
  kPropIdPageColor,
  kPropIdPageBackground,
  kPropIdPageBodyTag,
  kPropIdPageHeadTag,
  kPropIdPageLinkColor,
  kPropIdPageVlinkColor,
  kPropIdPageParent,
  kPropIdPageName,
};

template <auto Op>
constexpr PropertyDescriptor PageRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  // The interface id must belong to the class Op is a member of, as GetInterface returns an
  // untyped pointer. This helper fixes it to IPageTemplate, so accessors of other interfaces need
  // a row of their own kind.
  return PlainPropertyRow(id, name, type, flags, IID_IPageTemplate, Accessor<Op>);
}
template <auto Op>
constexpr PropertyDescriptor PageHtmlRow(uint32_t id, const char *name) {
  // The HTML texts are members of IHTMLProps, a separate base of the template, so their rows ask
  // for that interface.
  return PlainPropertyRow(id, name, kPropTypeText, 0, IID_IHTMLProps, Accessor<Op>);
}
PropertyDescriptor pageHeightRow = PageRow<&IPageTemplate::Height>(kPropIdPageHeight, "height", kPropTypeNumber);
PropertyDescriptor pageWidthRow = PageRow<&IPageTemplate::Width>(kPropIdPageWidth, "width", kPropTypeNumber);
// The parent and name accessors come from IPageElementCont and take no value to set, hence the
// read-only flag. Neither is streamed, since both follow from where the template is held.
PropertyDescriptor pageParentRow =
    PlainPropertyRow(kPropIdPageParent, "parent", kPropTypeObject, kPropReadOnly | kPropNeverStreamed,
                     IID_IPageElementCont, Accessor<&IPageElementCont::GetParent>);
PropertyDescriptor pageNameRow = PlainPropertyRow(kPropIdPageName, "name", kPropTypeText,
                                                  kPropReadOnly | kPropNeverStreamed, IID_IPageElementCont,
                                                  Accessor<&IPageElementCont::GetName>);
// Scripts can set this link, unlike parent and name, but it is kept out of streaming as well.
PropertyDescriptor pageNextRow = PageRow<&IPageTemplate::NextPageTemplate>(
    kPropIdPageNextPageTemplate, "nextPageTemplate", kPropTypeObject, kPropNeverStreamed);
PropertyDescriptor pageMarginTopRow =
    PageRow<&IPageTemplate::MarginTop>(kPropIdPageMarginTop, "marginTop", kPropTypeNumber);
PropertyDescriptor pageMarginLeftRow =
    PageRow<&IPageTemplate::MarginLeft>(kPropIdPageMarginLeft, "marginLeft", kPropTypeNumber);
PropertyDescriptor pageMarginBottomRow =
    PageRow<&IPageTemplate::MarginBottom>(kPropIdPageMarginBottom, "marginBottom", kPropTypeNumber);
PropertyDescriptor pageMarginRightRow =
    PageRow<&IPageTemplate::MarginRight>(kPropIdPageMarginRight, "marginRight", kPropTypeNumber);
PropertyDescriptor pageGridLineWidthRow =
    PageRow<&IPageTemplate::GridLineWidth>(kPropIdPageGridLineWidth, "gridLineWidth", kPropTypeInteger);
PropertyDescriptor pageColorRow = PageRow<&IPageTemplate::Color>(kPropIdPageColor, "color", kPropTypeText);
PropertyDescriptor pageBackgroundRow =
    PageRow<&IPageTemplate::Background>(kPropIdPageBackground, "background", kPropTypeText);
PropertyDescriptor pageBodyTagRow = PageHtmlRow<&IHTMLProps::BodyTag>(kPropIdPageBodyTag, "bodyTag");
PropertyDescriptor pageHeadTagRow = PageHtmlRow<&IHTMLProps::HeadTag>(kPropIdPageHeadTag, "headTag");
PropertyDescriptor pageLinkColorRow = PageHtmlRow<&IHTMLProps::LinkColor>(kPropIdPageLinkColor, "linkColor");
PropertyDescriptor pageVlinkColorRow = PageHtmlRow<&IHTMLProps::VlinkColor>(kPropIdPageVlinkColor, "vlinkColor");

// A row declared above reaches scripts by being listed here. The null pointer ends the table, so
// new rows go before it.
PropertyDescriptor *const pageTemplateProperties[] = {
    &ClassNameRow,        &pageHeightRow,     &pageWidthRow,      &pageParentRow,      &pageNameRow,
    &pageNextRow,        &pageMarginTopRow,
    &pageMarginLeftRow,   &pageMarginBottomRow, &pageMarginRightRow, &pageGridLineWidthRow, &pageColorRow,
    &pageBackgroundRow,   &pageBodyTagRow,    &pageHeadTagRow,    &pageLinkColorRow,   &pageVlinkColorRow,
    nullptr};

constexpr int32_t pageLogicalResult[] = {kTypeLogical};
constexpr NativeSignature pageNoArguments = {1, pageLogicalResult};
// The entry with the null name ends the table, so new methods go before it.
MethodDescriptor pageTemplateMethods[] = {
    {-1, "release", IID_IPageTemplate, MethodEntry<&IPageTemplate::ReleaseScriptObject>(), &pageNoArguments},
    {0, nullptr, 0, nullptr, nullptr},
};
constexpr int32_t pageTemplateEvents[] = {kEndOfEvents};
const ClassDescriptor pageTemplateClass = {"PageTemplate", pageTemplateProperties, pageTemplateMethods,
                                           pageTemplateEvents};

// The paper of the application's printer in twips, turned for landscape;
// the report's own printer when the application has none.
void PaperOfPrinter(CReport &report, int32_t &width, int32_t &height) {
  ISupports *printerFace = nullptr;
  if (auto *application = GetInterfaceAs<IAppProps>(ApplicationObject(), IID_IAppProps))
    printerFace = application->GetPrinter();
  auto *printer = GetInterfaceAs<IOrvikPrinter>(printerFace, IID_IOrvikPrinter);
  if (!printer) printer = GetInterfaceAs<IOrvikPrinter>(report.GetPrinter(), IID_IOrvikPrinter);
  // Set before the printer is tested, so a caller gets a usable size without one: 12240 by 15840
  // twips is 8.5 by 11 inches at 1440 twips to the inch.
  width = 12240;
  height = 15840;
  if (!printer) return;
  printer->GetPaperDimensions(width, height);
  // A landscape printer turns a paper of 12240 by 15840 into a page 15840 wide and 12240 high. The
  // default size used without a printer is not turned.
  if (printer->Orientation(0, 0) == kPageLandscape) std::swap(width, height);
}

// PageTemplate(report[, name]).
ISupports *NewPageTemplateObject(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The arguments are gathered while the list is still open; after va_end it can no longer be
  // read.
  CMethodArguments arguments(count, list);
  va_end(list);
  if (arguments.Count() < 1) {
    RaiseErrorText(kErrorPageArgumentCount, "1");
    return nullptr;
  }
  auto *report = GetInterfaceAs<CReport>(CVar::GetObject(arguments[0]), IID_CReport);
  if (!report) {
    RaiseErrorText(kErrorPageOwnerNotAReport, "");
    return nullptr;
  }
  std::string name = "PageTemplate";
  // A name given as text is taken as it is, with no test against the report's members. A second
  // argument of another type counts as no name.
  if (arguments.Count() > 1 && (CVar::Flags(arguments[1]) & TF_CHARACTER)) {
    name = CVar::GetText(arguments[1]);
  } else if (auto *members = GetInterfaceAs<IBDispatch>(CVar::GetObject(arguments[0]), IID_IBDispatch)) {
    // An unnamed template must not take the name of one the report holds.
    MakeUniqueMemberName(*members, name);
  } else {
    // Reached when the report object has no member table to ask, which gives "PageTemplate1".
    name += "1";
  }
  int32_t width = 0;
  int32_t height = 0;
  PaperOfPrinter(*report, width, height);
  // The constructor adds the template to the report at once, so the argument checks come before
  // it: a refused call leaves nothing behind in the report.
  auto *pageTemplate = new CPageTemplate(*report, name, width, height);
  return HandOverToFace(*pageTemplate, pageTemplate->NewScriptFace());
}

constexpr int32_t pageConstructorTypes[] = {kTypeObject};
// Just the report is declared with a type. The optional name comes in as a variable argument,
// which is why the function tests its presence and type itself.
const BuiltinDescriptor pageConstructorRecord = {"PageTemplate::PageTemplate", NativeEntryOf(&NewPageTemplateObject),
                                                 1 | kBuiltinVarArgs, pageConstructorTypes};

}  // namespace

const ClassDescriptor &PageTemplateClass() { return pageTemplateClass; }

ISupports *CPageTemplate::OwnScriptObject() {
  // A template with no wrapper answers null and does not make one, as a new face would be released
  // again two lines on with nobody else holding it.
  if (!m_wrapper) return nullptr;
  ISupports *face = NewScriptFace();
  // The face holds the template; the caller only borrows it.
  face->Release();
  return face;
}

ISupports *CPageTemplate::NewScriptFace() {
  // The map is static and so shared by the wrappers of all templates, while m_wrapper belongs to
  // this one.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, pageTemplateClass, classMap);
}

bool InstallPageTemplateClass() {
  // The static makes registration happen once, on the first call. Later calls return that first
  // result, a failure included.
  static const bool registered = RegisterBuiltinDescriptor(pageConstructorRecord);
  return registered;
}
