// The report object: its settings, the checks on them, its script class
// "Report" and the constructor record that `new Report()` and a report
// file's `extends Report` reach.
#include "reports/engine/report_object.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "foundation/full_path.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "platform/win32/kernel/path_functions.h"
#include "forms/control_font.h"
#include "forms/scale_units.h"
#include "reports/engine/page_template.h"
#include "reports/engine/report_render.h"
#include "reports/engine/stream_frame.h"
#include "reports/engine/stream_source.h"
#include "foundation/settings_store.h"
#include "foundation/startup_switches.h"
#include "reports/printer_object.h"
#include "script/vm/program_files.h"
#include "server/server_requests.h"

namespace {

// Keeps a report's settings in get/set pairs: a nonzero `set` stores the value first, and the
// current value comes back either way. The rows and method records further down bind these members
// to script names through IID_IReport. CreateReport joins the parts in a fixed order: object,
// script face, then report group, because the group takes the face as its parent. Page templates
// and stream sources are listed but not counted, so the destructor must cut their way back to the
// report. Where HTML goes is decided from the resolved output code, the run mode and whether a
// request is being served.
constexpr int kErrorFirstNotAPageTemplate = 296;
constexpr UINT kDefaultLinkTextId = 34450;

// The report's rows, in a range of their own clear of the forms' and the
// controls' rows.
enum ReportPropertyId : uint32_t {
  // The ids run on from 0x4900, so the last one is 0x490D. A new id belongs at the end: put in the
  // middle, it would renumber those after it.
  kPropIdReportVirtualRoot = 0x4900,
  kPropIdReportTitle,
  kPropIdReportOutputFilename,
  kPropIdReportFirstPageTemplate,
  kPropIdReportOutput,
  kPropIdReportEndPage,
  kPropIdReportPage,
  kPropIdReportStartPage,
  kPropIdReportAutoSort,
  kPropIdReportPrinter,
  kPropIdReportForm,
  kPropIdReportLinkText,
  kPropIdReportMetric,
  kPropIdReportGroup,
};

}  // namespace

// Only code 3 depends on `serving`: it becomes 4 during a request and 0 otherwise, while 5 stays 5
// in both cases. The stored code is not rewritten, so one report can resolve differently from call
// to call.
int32_t EffectiveReportOutput(int32_t output, bool serving) {
  if (output != kReportOutputDefault) return output;
  return serving ? kReportOutputBrowser : kReportOutputWindow;
}

// The program name is read once, here, so the report goes on naming the program that was current
// when it was made.
CReport::CReport() : m_sourceFileName(CurrentProgramName(false)) {
  m_defaultFont = new COrvikFont();
  m_defaultFont->SelectFontKind(0);
  m_printer = CreatePrinterObject(false);
  if (const char *text = LoadResString(kDefaultLinkTextId)) m_linkText = text;
  // Outside a server agent the directory stays empty and EnterReportDirectory skips it.
  // "/srv/reports/sales.rep" gives "/srv/reports"; a name whose only slash is its first character
  // gives none.
  if (IsServerAgent())
    if (const size_t slash = m_sourceFileName.find_last_of("/\\"); slash != std::string::npos && slash > 0)
      m_reportDirectory = m_sourceFileName.substr(0, slash);
}

CReport::~CReport() {
  // The cleanup below can lead back to this object. The special count keeps a paired AddRef and
  // Release from reaching zero and destroying it a second time.
  m_refCount = kCountDuringCleanup;
  if (m_reportGroup) {
    if (CReportGroup *group = ReportGroup()) {
      // The group loses its container before it closes, so that closing does not go through a
      // report that is half gone. Scripts may still hold the group, hence Release and not delete.
      group->ForgetContainer();
      group->Close();
    }
    m_reportGroup->Release();
  }
  for (CStreamSource *source : m_streamSources) source->ForgetReport();
  if (m_firstPageTemplate) m_firstPageTemplate->Release();
  if (m_printer) m_printer->Release();
  m_defaultFont->Release();
  // Pages that name one another as the next page (a page that follows
  // itself, two that alternate) would keep each other alive for ever once
  // the report is gone: the chain goes with the report. Each page is held
  // while the links drop, as dropping one link may end another page.
  const std::vector<CPageTemplate *> pages = m_pageTemplates;
  // Three passes are needed, not one. With A naming B and B naming A, clearing A's link drops a
  // reference to B, which the loop has yet to visit; the reference taken here keeps B valid until
  // the last pass.
  for (CPageTemplate *pageTemplate : pages) {
    pageTemplate->ForgetReport();
    pageTemplate->AddRef();
  }
  for (CPageTemplate *pageTemplate : pages) pageTemplate->NextPageTemplate(nullptr, 1);
  for (CPageTemplate *pageTemplate : pages) pageTemplate->Release();
}

ReportUnits CReport::Units() {
  // Every measure of every element asks: the default font's cell is
  // measured once, as that font never changes.
  if (!m_cellMeasured) {
    TEXTMETRICA metrics{};
    if (GetFontTextMetrics(m_defaultFont->GetFont(), metrics)) {
      m_cell.charWidth = metrics.tmAveCharWidth;
      m_cell.rowHeight = metrics.tmHeight;
    }
    // Set after a failed measurement too: the cell then keeps its initial values and the font is
    // not asked again.
    m_cellMeasured = true;
  }
  // Only the cell is cached. Metric and resolution go into a copy at each call, so a script's
  // change of `metric` takes effect at once.
  ReportUnits units = m_cell;
  units.metric = m_metric;
  units.dpiX = GetScreenDpiX();
  units.dpiY = GetScreenDpiY();
  return units;
}

CReportGroup *CReport::ReportGroup() const { return GetInterfaceAs<CReportGroup>(m_reportGroup, IID_CReportGroup); }

void CReport::MakeReportGroup() {
  m_reportGroup = CreateReportGroup(this, true);
  if (!AddGroup(ReportGroup(), "reportGroup")) ReportGroup()->Close();
}

int32_t CReport::AddGroup(CReportGroup *group, const char *name) {
  if (!group) return 0;
  // The report keeps no list of groups: adding one only makes the script face its parent under
  // `name`.
  group->SetParent(ScriptObject(), name);
  return 1;
}

void CReport::RemoveStreamSource(CStreamSource *source) { std::erase(m_streamSources, source); }

// Counts from 0 in the order the sources were made. Removing a source moves the later ones down,
// so an index must not be kept across a removal.
int32_t CReport::IndexOfStreamSource(const CStreamSource *source) const {
  for (size_t i = 0; i < m_streamSources.size(); ++i)
    if (m_streamSources[i] == source) return static_cast<int32_t>(i);
  return -1;
}

bool CReport::ShowsOnlyOneRow() const { return ReadIntSetting("ReportDesigner", "ShowOnlyOneRow", 0) != 0; }

void CReport::RemovePageTemplate(CPageTemplate *pageTemplate) {
  std::erase(m_pageTemplates, pageTemplate);
}

int32_t CReport::IndexOfPageTemplate(const CPageTemplate *pageTemplate) const {
  for (size_t i = 0; i < m_pageTemplates.size(); ++i)
    if (m_pageTemplates[i] == pageTemplate) return static_cast<int32_t>(i);
  return -1;
}

// The front entry is the oldest template still listed, which need not be the one set as
// firstPageTemplate.
COLORREF CReport::GetFirstPageColor() const {
  return m_pageTemplates.empty() ? 0xFFFFFF : m_pageTemplates.front()->GetPageColor();
}

// The two maxima are independent: pages of 12240 x 15840 and 15840 x 12240 give 15840 x 15840, a
// size neither page has.
void CReport::GetLargestPageSize(int32_t &height, int32_t &width) const {
  height = width = 0;
  for (CPageTemplate *page : m_pageTemplates) {
    const SIZE size = page->PageSizeTwips();
    height = std::max(height, static_cast<int32_t>(size.cy));
    width = std::max(width, static_cast<int32_t>(size.cx));
  }
}

// Each base class sits at its own address inside the object, so the cast must happen before the
// pointer turns into void *. No reference is added for the report's own interfaces: the caller
// borrows the pointer.
void *CReport::GetInterface(int id) {
  switch (id) {
    case IID_IReport: return static_cast<IReport *>(this);
    case IID_CReport: return this;
    case IID_IReportGroupContainer: return static_cast<IReportGroupContainer *>(this);
    case IID_IReportPrint: return static_cast<IReportPrint *>(this);
    case IID_IOrvikPrinter: return m_printer ? m_printer->GetInterface(id) : nullptr;
    default: return nullptr;
  }
}

// A null title is kept apart from an empty one by m_hasTitle. The returned pointer looks into
// m_title and holds only until the next set.
const char *CReport::Title(const char *value, int set) {
  if (set) {
    m_hasTitle = value != nullptr;
    m_title = value ? value : "";
  }
  return m_hasTitle ? m_title.c_str() : nullptr;
}

const char *CReport::OutputFilename(const char *value, int set) {
  if (set) {
    CFileName name;
    CopyTrimmedFileName(name, value ? value : "");
    // What is read back is the trimmed name, so "  customers  " returns as "customers"; null
    // clears it.
    m_outputFilename = name.Text();
  }
  return m_outputFilename.c_str();
}

ISupports *CReport::FirstPageTemplate(ISupports *value, int set) {
  if (set) {
    // The check comes before any reference changes, so a refused object leaves the former template
    // in place. Null passes and clears the setting.
    if (value && !value->GetInterface(IID_IPageTemplate)) {
      RaiseErrorText(kErrorFirstNotAPageTemplate, "");
      return m_firstPageTemplate;
    }
    // The new object is counted before the old one is released: if both are the same and this is
    // its last reference, the other order would destroy it.
    if (value) value->AddRef();
    if (m_firstPageTemplate) m_firstPageTemplate->Release();
    m_firstPageTemplate = value;
  }
  return m_firstPageTemplate;
}

int32_t CReport::Output(int32_t value, int set) {
  if (set) m_output = value;
  return m_output;
}

int32_t CReport::EndPageNumber(int32_t value, int set) {
  if (set) m_endPage = value;
  return m_endPage;
}

int32_t CReport::StartPageNumber(int32_t value, int set) {
  if (set) m_startPage = value;
  return m_startPage;
}

int32_t CReport::Metric(int32_t value, int set) {
  if (set) m_metric = value;
  return m_metric;
}

int32_t CReport::AutoSort(int32_t value, int set) {
  // Stored as 0 or 1, so setting 5 reads back as 1.
  if (set) m_autoSort = value != 0;
  return m_autoSort;
}

const char *CReport::LinkText(const char *value, int set) {
  if (set) m_linkText = value ? value : "";
  return m_linkText.c_str();
}

const char *CReport::VirtualRoot(const char *value, int set) {
  if (set) {
    m_virtualRoot = value ? value : "";
    // File names of HTML output are taken from here on.
    if (!m_virtualRoot.empty()) SetCurrentDirectoryA(m_virtualRoot.c_str());
  }
  return m_virtualRoot.c_str();
}

// The order matters for a relative virtual root: with "/srv/reports" and "images" the second call
// leads to "/srv/reports/images". An absolute root simply replaces the first directory.
void CReport::EnterReportDirectory() {
  if (!m_reportDirectory.empty()) SetCurrentDirectoryA(m_reportDirectory.c_str());
  if (!m_virtualRoot.empty()) SetCurrentDirectoryA(m_virtualRoot.c_str());
}

// Answers 0 during a render or when there is no face to close. Nothing of the report is used after
// Close, as the face holds a reference that closing may drop.
int32_t CReport::ReleaseScriptObject() {
  if (m_rendering || !m_wrapper) return 0;
  m_wrapper->Close();
  return 1;
}

int32_t CReport::EffectiveOutput() const {
  return EffectiveReportOutput(m_output, GetHtmlWriter().IsServingRequest());
}

// An explicit code 4 counts as HTML output even when no request is served; IsHtmlToBrowser is
// false in that case.
bool CReport::IsHtmlOutput() const {
  const int32_t output = EffectiveOutput();
  return m_runMode && (output == kReportOutputBrowser || output == kReportOutputHtmlFile);
}

bool CReport::IsHtmlToBrowser() const {
  return m_runMode && GetHtmlWriter().IsServingRequest() && EffectiveOutput() == kReportOutputBrowser;
}

// Without the leading `::` the lookup would stop at this member, which takes no argument.
int32_t CReport::RenderReport() { return ::RenderReport(*this); }

// With "C:\App\" as directory, "C:\App\sub\my report.rep" becomes "sub/my+report.rep": backslashes
// turn, the root loses its trailing slash, the prefix goes, then the rest is encoded.
std::string ReportLinkReference(const std::string &sourceFile, const std::string &applicationDirectory) {
  // Named from the application's directory when the file lies inside it,
  // else by its file name alone: the browser never sees a server path.
  std::string name = sourceFile;
  for (char &c : name)
    if (c == '\\') c = '/';
  std::string root = applicationDirectory;
  for (char &c : root)
    if (c == '\\') c = '/';
  while (!root.empty() && root.back() == '/') root.pop_back();
  // The slash after the prefix must be there too, or "/srv/app" would match "/srv/apple/x.rep";
  // that file falls to the next branch and becomes "x.rep". Letter case is ignored.
  if (!root.empty() && name.size() > root.size() + 1 && strncasecmp(name.c_str(), root.c_str(), root.size()) == 0 &&
      name[root.size()] == '/')
    name.erase(0, root.size() + 1);
  else if (const size_t slash = name.find_last_of('/'); slash != std::string::npos)
    name.erase(0, slash + 1);
  static const char hex[] = "0123456789ABCDEF";
  std::string encoded;
  // The bytes are taken unsigned because isalnum must not get a negative value and the shift below
  // must stay within 0 to 15.
  for (const unsigned char c : name) {
    if (c == ' ') {
      encoded += '+';
    } else if (isalnum(c) || c == '.' || c == '_' || c == '-' || c == '/') {
      encoded += static_cast<char>(c);
    } else {
      // High half first: "+" is 0x2B and becomes "%2B", which keeps it distinct from the "+" that
      // stands for a blank.
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 15];
    }
  }
  return encoded;
}

std::string CReport::LinkFileReference() const {
  return ReportLinkReference(m_sourceFileName, GetServerRequests().ApplicationDirectory());
}

// ---- The class "Report" ----

namespace {

template <auto Op>
constexpr PropertyDescriptor ReportRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  // The accessor is built from a member of IReport, so it must go with IID_IReport, the interface
  // the row names.
  return PlainPropertyRow(id, name, type, flags, IID_IReport, Accessor<Op>);
}
PropertyDescriptor reportVirtualRootRow =
    ReportRow<&IReport::VirtualRoot>(kPropIdReportVirtualRoot, "virtualRoot", kPropTypeText);
PropertyDescriptor reportTitleRow = ReportRow<&IReport::Title>(kPropIdReportTitle, "title", kPropTypeText);
PropertyDescriptor reportOutputFilenameRow =
    ReportRow<&IReport::OutputFilename>(kPropIdReportOutputFilename, "outputFilename", kPropTypeText);
PropertyDescriptor reportFirstPageTemplateRow = ReportRow<&IReport::FirstPageTemplate>(
    kPropIdReportFirstPageTemplate, "firstPageTemplate", kPropTypeObject, kPropNeverStreamed);
PropertyDescriptor reportOutputRow = ReportRow<&IReport::Output>(kPropIdReportOutput, "output", kPropTypeInteger);
PropertyDescriptor reportEndPageRow =
    ReportRow<&IReport::EndPageNumber>(kPropIdReportEndPage, "endPage", kPropTypeInteger);
PropertyDescriptor reportGroupRow = ReportRow<&IReport::GetReportGroup>(
    kPropIdReportGroup, "reportGroup", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
// Scripts can only read this; the C++ side changes it through SetReportPage.
PropertyDescriptor reportPageRow = ReportRow<&IReport::ReportPage>(kPropIdReportPage, "reportPage", kPropTypeInteger,
                                                                   kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor reportStartPageRow =
    ReportRow<&IReport::StartPageNumber>(kPropIdReportStartPage, "startPage", kPropTypeInteger);
PropertyDescriptor reportAutoSortRow =
    ReportRow<&IReport::AutoSort>(kPropIdReportAutoSort, "autoSort", kPropTypeLogical);
PropertyDescriptor reportPrinterRow = ReportRow<&IReport::GetPrinter>(kPropIdReportPrinter, "printer", kPropTypeObject,
                                                                      kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor reportFormRow =
    ReportRow<&IReport::GetForm>(kPropIdReportForm, "form", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor reportLinkTextRow =
    ReportRow<&IReport::LinkText>(kPropIdReportLinkText, "linkText", kPropTypeText);
PropertyDescriptor reportMetricRow = ReportRow<&IReport::Metric>(kPropIdReportMetric, "metric", kPropTypeInteger);

// The null entry ends the table, so a new row has to stand before it to be found.
PropertyDescriptor *const reportProperties[] = {
    &reportVirtualRootRow, &ClassNameRow,       &reportTitleRow,    &reportOutputFilenameRow,
    &reportFirstPageTemplateRow, &reportOutputRow, &reportEndPageRow, &reportGroupRow, &reportPageRow,
    &reportStartPageRow,   &reportAutoSortRow,  &reportPrinterRow,  &reportFormRow,
    &reportLinkTextRow,    &reportMetricRow,    nullptr};

constexpr int32_t reportLogicalResult[] = {kTypeLogical};
constexpr NativeSignature reportNoArguments = {1, reportLogicalResult};
// The record with the null name ends the list.
MethodDescriptor reportMethods[] = {
    {-1, "release", IID_IReport, MethodEntry<&IReport::ReleaseScriptObject>(), &reportNoArguments},
    {-1, "isLastPage", IID_IReport, MethodEntry<&IReport::IsLastPage>(), &reportNoArguments},
    {-1, "render", IID_IReport, MethodEntry<&IReport::RenderReport>(), &reportNoArguments},
    {0, nullptr, 0, nullptr, nullptr},
};
// onPage, preRender, onDesignLoad.
constexpr int32_t reportEvents[] = {79, 80, 42, kEndOfEvents};
const ClassDescriptor reportClass = {"Report", reportProperties, reportMethods, reportEvents};

ISupports *NewReportObject(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  CMethodArguments arguments(count, list);
  va_end(list);
  return CreateReport();
}

constexpr int32_t reportConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor reportConstructorRecord = {"Report::Report", NativeEntryOf(&NewReportObject),
                                                   1 | kBuiltinVarArgs, reportConstructorTypes};

}  // namespace

const ClassDescriptor &ReportClass() { return reportClass; }

ISupports *CReport::NewScriptFace() {
  // One map serves all reports, while m_wrapper belongs to this one.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, reportClass, classMap);
}

// Needs a face that something else holds: were the reference made here the only one, the Release
// would end the face and leave the returned pointer stale.
ISupports *CReport::ScriptObject() {
  ISupports *face = NewScriptFace();
  // The face holds the report; the caller only borrows it.
  face->Release();
  return face;
}

ISupports *CreateReport() {
  auto *report = new CReport();
  ISupports *face = HandOverToFace(*report, report->NewScriptFace());
  // Comes after the face exists and while `face` still holds it, since AddGroup borrows it as the
  // group's parent.
  report->MakeReportGroup();
  return face;
}

bool InstallReportClasses() {
  InstallReportElementRenderer();
  // Registration runs once, at the first call, and stops at the first failure; later calls return
  // that same result, even if it was false.
  static const bool registered = RegisterBuiltinDescriptor(reportConstructorRecord) && InstallPageTemplateClass() &&
                                 InstallStreamSourceClass() && InstallStreamFrameClass() && InstallGroupClass();
  return registered;
}
