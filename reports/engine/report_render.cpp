// The render of a report: the walk over its page templates, one page per
// visit, onto the report's output device; and the one-page render of the
// report designer.
#include "reports/engine/report_render.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/html_writer.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/interface_ids.h"
#include "foundation/missing_service.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/text_helpers.h"
#include "objects/dispatch_helpers.h"
#include "objects/events.h"
#include "objects/procedure_layout.h"
#include "platform/win32/gdi/gdi.h"
#include "reports/engine/band_body.h"
#include "reports/engine/group_order.h"
#include "reports/engine/page_template.h"
#include "reports/engine/report_cancel.h"
#include "reports/engine/report_device.h"
#include "reports/engine/report_hits.h"
#include "reports/engine/report_object.h"
#include "reports/engine/report_output_window.h"
#include "reports/engine/stream_source.h"
#include "script/vm/color_names.h"
#include "server/html_writer.h"

namespace {

constexpr int kEventOnPage = 79;
constexpr int kEventPreRender = 80;
constexpr UINT kDefaultTitleId = 34451;
constexpr UINT kCancelTextId = 34453;
constexpr int kErrorReportCannotRun = 132;
constexpr int kErrorReportAlreadyRunning = 240;

ISupports *nextPageTemplate = nullptr;  // counted

std::string DefaultedTitle(CReport &report) {
  if (const char *title = report.Title(nullptr, 0)) return title;
  const char *text = LoadResString(kDefaultTitleId);
  return text ? text : "";
}

// The methods of the report's class marked for export, for the page's
// script.
std::string ExportedReportMethods(CReport &report) {
  std::string script;
  IBDispatch *dispatch = GetIBDispatch(report.ScriptObject());
  const char *file = dispatch ? dispatch->GetClassFile() : nullptr;
  const char *className = dispatch ? dispatch->GetClassName() : nullptr;
  CProcedureLayout layout;
  if (file && className && layout.LoadClassSource(file, className)) layout.CollectExportedMethods(script);
  return script;
}

// The page's colour is the first colour of the first page's pair.
int32_t FirstPageHtmlColor(CPageTemplate &first) {
  const char *text = first.Color(nullptr, 0);
  if (!text || !*text) return 0xFFFFFF;
  COLORREF foreground = 0, background = 0;
  ParseColorText(text, &foreground, &background);
  return static_cast<int32_t>(foreground);
}

// The reports whose render has begun and not ended, from their first
// event on (their rendering flag is set only once the pages begin).
std::vector<const CReport *> reportsInRender;

bool IsReportInRender(const CReport &report) {
  return std::find(reportsInRender.begin(), reportsInRender.end(), &report) != reportsInRender.end();
}

struct ReportInRender {
  explicit ReportInRender(const CReport &report) { reportsInRender.push_back(&report); }
  ~ReportInRender() { reportsInRender.pop_back(); }
  ReportInRender(const ReportInRender &) = delete;
  ReportInRender &operator=(const ReportInRender &) = delete;
};

// The render state of the report for one render, put back however the
// render ends.
class RenderScope {
 public:
  // A design render keeps the next template for the designer's next page.
  RenderScope(CReport &report, bool keepsNextTemplate) : m_report(report), m_keepsNextTemplate(keepsNextTemplate) {
    report.SetRendering(true);
  }
  ~RenderScope() {
    // A render that stops early leaves no template for the next one.
    if (!m_keepsNextTemplate) SetNextPageTemplate(nullptr);
    m_report.SetRendering(false);
  }

 private:
  CReport &m_report;
  bool m_keepsNextTemplate;
};

}  // namespace

bool SetNextPageTemplate(ISupports *pageTemplate) {
  if (pageTemplate) pageTemplate->AddRef();
  if (nextPageTemplate) nextPageTemplate->Release();
  nextPageTemplate = pageTemplate;
  return pageTemplate != nullptr;
}

CPageTemplate *PeekNextPageTemplate() {
  return GetInterfaceAs<CPageTemplate>(nextPageTemplate, IID_CPageTemplate);
}

CPageTemplate *TakeNextPageTemplate() {
  CPageTemplate *page = PeekNextPageTemplate();
  // The report's list holds the template while the render runs.
  SetNextPageTemplate(nullptr);
  return page;
}

int32_t PreEvaluateElements(CPageTemplate &container) {
  const int32_t count = container.GetControlCount();
  for (int32_t i = 0; i < count; ++i)
    if (auto *render = GetInterfaceAs<IRender>(container.GetControl(i), IID_IRender)) render->PreEvaluate();
  return count;
}

void PrepareRender(CReport &report) {
  for (CPageTemplate *page : report.PageTemplates()) PreEvaluateElements(*page);
  for (CStreamSource *source : report.StreamSources()) source->PrepareSourceForRender();
  if (CReportGroup *group = report.ReportGroup()) group->PrepareForRender();
}

namespace {

// A new run of every stream source, each rowset on its first row.
void ResetSources(CReport &report) {
  for (CStreamSource *source : report.StreamSources()) source->ResetSource();
  if (CReportGroup *group = report.ReportGroup()) {
    if (CBandBody *header = group->HeaderBand()) header->ResetBandElements(true);
    if (CBandBody *footer = group->FooterBand()) footer->ResetBandElements(true);
  }
  for (CStreamSource *source : report.StreamSources()) source->MoveToFirstRow();
}

// Each source's rows in the order of its groups, when the report asks for
// it; false when a source's rows cannot be put in that order.
bool ApplyAutoSort(CReport &report) {
  if (!report.AutoSort(0, 0)) return true;
  for (CStreamSource *source : report.StreamSources())
    if (!OrderSourceByGroups(*source)) return false;
  return true;
}

}  // namespace

bool RenderPage(CReport &report, CPageTemplate &page, CPrintDevice &device, bool render, int32_t flags,
                RenderInfoList *hits) {
  // A page without elements is still a page: its background is drawn and
  // a print job gets its sheet, so a report with nothing on its pages is
  // no failed job and the designer can show and select an empty page.
  report.SetLastPage(true);
  const bool html = report.IsHtmlOutput();
  CHTML &writer = GetPageWriter();
  if (html && render) writer.BeginBody();
  if (render) device.StartDevicePage(GetInterfaceAs<IOrvikPrinter>(report.GetPrinter(), IID_IOrvikPrinter));
  const RECT pageRect = page.PageRectTwips();
  HDC dc = render ? device.GetOutputDC() : device.GetInformationDC();
  if (!(flags & kPageFlagNoBackground)) page.PaintPageBackground(dc);
  if (hits) hits->AddHit(page.ScriptObject(), report.ScriptObject(), pageRect, false);
  const bool htmlFile = report.EffectiveOutput() == kReportOutputHtmlFile;
  const bool design = !report.IsRunMode();
  for (int32_t i = 0; i < page.GetControlCount(); ++i) {
    COrvikPanelObject *element = page.GetControl(i);
    auto *renderer = GetInterfaceAs<IRender>(element, IID_IRender);
    if (!renderer) continue;
    // HTML files carry no pictures.
    if (!(htmlFile && element->GetInterface(IID_IImageProps))) {
      RECT area = pageRect;
      RenderReportElement(dc, *renderer, area, *element, flags, hits, design);
    }
    renderer->ResetRender();
    if (render && hits) {
      RECT landed{};
      renderer->RenderRect(landed, 0);
      OffsetRect(&landed, pageRect.left, pageRect.top);
      hits->AddHit(element->ScriptFace() ? element->ScriptFace() : element, page.ScriptObject(), landed, false);
    }
  }
  const bool result = render ? device.EndDevicePage() : true;
  if (html && render) writer.WriteBody(page.GridLineWidth(0, 0), "");
  return result;
}

namespace {

// The link at the end of a served page to the page after it: the report
// file run again with that page as first and last. The file is named as
// the request named it, relative to the application's directory, so no
// path of the server reaches the browser.
void WriteNextPageLink(CReport &report) {
  const std::string address = "velmosrv.vqx?" + report.LinkFileReference() + "(" +
                              std::to_string(report.ReportPage() + 1) + "," +
                              std::to_string(report.ReportPage() + 1) + ")";
  CHTML &writer = GetPageWriter();
  writer.BeginBody();
  const std::string link = "<A HREF=\"" + EscapeHtmlText(address) + "\">" + EscapeHtmlText(report.LinkText(nullptr, 0)) +
                           "</A>";
  writer.AddItem(0, 0, 300, 15, link, false, true, "", "");
  writer.WriteBody(0, "");
}

}  // namespace

bool RenderReport(CReport &report) {
  // A handler of the report's own events (an element's onRender, the
  // report's onPage) or a text's expression asking for the report again
  // would start the rows and the pages over under the render that is
  // drawing them.
  if (report.IsRendering() || IsReportInRender(report)) RaiseError(kErrorReportAlreadyRunning);
  const ReportInRender inRender(report);
  SetReportEventsEnabled(true);
  FireEvent(kEventPreRender, report.ScriptObject());
  if (report.IsHtmlToBrowser()) GetHtmlWriter().FormOpened(report.ScriptObject());
  auto *first = GetInterfaceAs<CPageTemplate>(report.FirstPageTemplate(nullptr, 0), IID_CPageTemplate);
  if (!first) return false;
  const std::string title = DefaultedTitle(report);
  if (report.EffectiveOutput() == kReportOutputWindow) {
    // The window renders its pages as they are shown; without the
    // workspace's window (a server agent) there is none to show them in.
    if (OpenReportOutputWindow(report, title)) return true;
    RaiseErrorText(kErrorServiceMissing, "report output window");
    return false;
  }
  // One job at a time has the cancel dialog: a report asked for while
  // another prints or writes its file (from one of its handlers) is told
  // so, not failed without a word.
  if (!report.IsHtmlToBrowser() && IsPrintCancelDialogShown()) RaiseError(kErrorReportAlreadyRunning);
  ResetSources(report);
  if (!ApplyAutoSort(report)) return false;
  CPrinter device(&report);
  if (!device.OpenJob(title.c_str())) return false;
  const bool html = report.IsHtmlOutput();
  CHTML &writer = GetPageWriter();
  if (html) {
    const std::string script = ExportedReportMethods(report);
    // An HTML file carries no image addresses: they name objects of a
    // served session.
    const int32_t background = *first->Background(nullptr, 0) && report.EffectiveOutput() != kReportOutputHtmlFile
                                   ? GetHtmlImages().ImageHandle(first->ScriptObject())
                                   : kNoBackgroundImage;
    writer.WriteHeaderFields(FirstPageHtmlColor(*first), background, title.c_str(), first->HeadTag(nullptr, 0),
                             first->LinkColor(nullptr, 0), first->VlinkColor(nullptr, 0), first->BodyTag(nullptr, 0),
                             script.c_str());
  }
  report.TakeStuckBand();
  PrepareRender(report);
  bool pageWritten = false;
  {
    RenderScope scope(report, false);
    SetNextPageTemplate(first->ScriptObject());
    report.SetReportPage(0);
    const char *cancelText = LoadResString(kCancelTextId);
    const std::string cancelPrefix = cancelText ? cancelText : "";
    const int32_t htmlFlags = html ? kPageFlagNoBackground : 0;
    for (;;) {
      CPageTemplate *page = TakeNextPageTemplate();
      if (!page) break;
      report.SetReportPage(report.ReportPage() + 1);
      SetPrintCancelText(cancelPrefix + std::to_string(report.ReportPage()));
      const int32_t endPage = report.EndPageNumber(0, 0);
      if (endPage >= 0 && endPage < report.ReportPage()) {
        // The template that would have come next is not left for a later
        // render.
        SetNextPageTemplate(nullptr);
        break;
      }
      const bool suppressed = report.ReportPage() < report.StartPageNumber(0, 0);
      pageWritten = pageWritten || !suppressed;
      RenderPage(report, *page, device, !suppressed, htmlFlags | (suppressed ? kPageFlagSuppressed : 0), nullptr);
      if (report.IsHtmlToBrowser() && !suppressed && PeekNextPageTemplate() &&
          report.ReportPage() == endPage && *report.LinkText(nullptr, 0))
        WriteNextPageLink(report);
      FireEvent(kEventOnPage, report.ScriptObject());
      if (device.HasError() || IsPrintCancelled()) {
        SetNextPageTemplate(nullptr);
        break;
      }
    }
    if (html) writer.EndPage();
    device.CloseJob();
  }
  // The pages so far are out; a band that could never fit is reported.
  if (const std::string tooTall = report.TakeStuckBand(); !tooTall.empty())
    RaiseErrorText(kErrorReportCannotRun, tooTall.c_str());
  // A first page past the report's last (a next-page link followed after
  // rows went, a page number typed by hand) would write a page with
  // nothing on it as if all were well: said plainly instead.
  if (!pageWritten && !IsPrintCancelled()) {
    const int32_t startPage = report.StartPageNumber(0, 0), endPage = report.EndPageNumber(0, 0);
    const std::string detail = "startPage " + std::to_string(startPage) +
                               (endPage >= 0 && endPage < startPage ? ", endPage " + std::to_string(endPage)
                                                                    : ", last page " + std::to_string(report.ReportPage()));
    RaiseErrorText(kErrorReportCannotRun, detail.c_str());
  }
  return !device.HasError() && !IsPrintCancelled();
}

bool RenderDesignPage(CReport &report, HDC dc, HDC informationDC, bool &last, RenderInfoList *hits, bool restart) {
  last = true;
  // A window painted while the report renders (the print job lets messages
  // through) leaves the render its rows and pages.
  if (report.IsRendering()) return false;
  auto *first = GetInterfaceAs<CPageTemplate>(report.FirstPageTemplate(nullptr, 0), IID_CPageTemplate);
  if (!first) return false;
  CPrinter device(&report);
  device.LendDCs(dc, informationDC);
  SetReportEventsEnabled(true);
  CPageTemplate *page = nullptr;
  if (restart) {
    ResetSources(report);
    // The designer shows the rows as they come when they cannot be sorted.
    try {
      ApplyAutoSort(report);
    } catch (CUserException &) {
      // The error was shown when raised.
    }
    PrepareRender(report);
    SetNextPageTemplate(first->ScriptObject());
    report.SetReportPage(0);
  }
  {
    RenderScope scope(report, true);
    try {
      page = TakeNextPageTemplate();
      if (page) {
        report.SetReportPage(report.ReportPage() + 1);
        // The lent contexts are the caller's: the page is drawn as they are
        // mapped.
        RenderPage(report, *page, device, true, 0, hits);
        if (report.IsRunMode()) FireEvent(kEventOnPage, report.ScriptObject());
        last = PeekNextPageTemplate() == nullptr;
      }
    } catch (CEndApplicationException &) {
      throw;
    } catch (CUserException &) {
      // The error was shown when raised; the designer keeps its page.
    }
  }
  report.SetCurrentDesignPage(page);
  // A page drawn is the answer; the lent device never opens a job.
  return page != nullptr;
}
