// The object behind a script report: its page and output settings as the
// class "Report" shows them, the output it renders to, and the printer
// object it owns. A report file's class extends Report; its constructor
// then makes the templates, sources and controls of the report.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "forms/report_interface.h"
#include "platform/mfc/supports.h"
#include "platform/win32/types.h"
#include "reports/engine/report_group.h"
#include "reports/engine/report_measure.h"
#include "reports/engine/report_print.h"

class CAutoDispatch;
class COrvikFont;
class CPageTemplate;
class CStreamSource;
struct ClassDescriptor;

// Output codes of `output`.
enum ReportOutput : int32_t {
  kReportOutputWindow = 0,
  kReportOutputPrinter = 1,
  kReportOutputPrintFile = 2,
  kReportOutputDefault = 3,  // the browser while a request is served, else the output window
  kReportOutputBrowser = 4,
  kReportOutputHtmlFile = 5,
};

// The output a code stands for while a request is or is not being served.
int32_t EffectiveReportOutput(int32_t output, bool serving);

class CReport : public CSupports, public IReport, public IReportGroupContainer, public IReportPrint {
 public:
  CReport();
  ~CReport() override;

  // 47, 82, 140 and 193; the printer object's 161.
  void *GetInterface(int id) override;

  const char *Title(const char *value, int set) override;
  const char *OutputFilename(const char *value, int set) override;
  ISupports *FirstPageTemplate(ISupports *value, int set) override;
  int32_t Output(int32_t value, int set) override;
  int32_t EndPageNumber(int32_t value, int set) override;
  ISupports *GetReportGroup() override { return m_reportGroup; }
  int32_t ReportPage() override { return m_reportPage; }
  int32_t StartPageNumber(int32_t value, int set) override;
  int32_t Metric(int32_t value, int set) override;
  int32_t AutoSort(int32_t value, int set) override;
  ISupports *GetPrinter() override { return m_printer; }
  ISupports *GetForm() override { return m_wrapper ? ScriptObject() : nullptr; }
  const char *LinkText(const char *value, int set) override;
  const char *VirtualRoot(const char *value, int set) override;
  int32_t ReleaseScriptObject() override;
  int32_t IsLastPage() override { return m_isLastPage; }
  int32_t RenderReport() override;

  // ---- IReportPrint (report_print.cpp) ----
  int32_t PrintWithDialog() override;
  int32_t SaveAsHtmlFile() override;
  int32_t ChoosePrinter() override;

  // ---- IReportGroupContainer: the report holds its own group alone ----
  int32_t IndexOfGroup(CReportGroup *) override { return 0; }
  int32_t AddGroup(CReportGroup *group, const char *name) override;
  void RemoveGroup(CReportGroup *) override {}
  int32_t GetGroupCount() override { return 0; }
  int32_t IsRendering() override { return m_rendering; }
  ISupports *GetScriptObject() override { return ScriptObject(); }
  CReport *OwningReport() override { return this; }

  CReportGroup *ReportGroup() const;
  // Once the script object exists: the report's own group.
  void MakeReportGroup();
  // Stream sources enter the list when made and leave it when destroyed.
  void AddStreamSource(CStreamSource *source) { m_streamSources.push_back(source); }
  void RemoveStreamSource(CStreamSource *source);
  int32_t IndexOfStreamSource(const CStreamSource *source) const;
  const std::vector<CStreamSource *> &StreamSources() const { return m_streamSources; }
  // The designer's preview prints one row of each source.
  bool ShowsOnlyOneRow() const;
  // A band that did not fit into an empty frame ended its source's run;
  // the render reports it once its pages are closed.
  void NoteStuckBand(const std::string &description) { m_stuckBand = description; }
  std::string TakeStuckBand() { return std::exchange(m_stuckBand, std::string()); }

  int32_t EffectiveOutput() const;
  // HTML goes out only from a running report: to the browser while a
  // request is served (output 4), or into a file (5).
  bool IsHtmlOutput() const;
  bool IsHtmlToBrowser() const;
  void SetLastPage(bool last) { m_isLastPage = last; }
  void SetReportPage(int32_t page) { m_reportPage = page; }
  CPageTemplate *CurrentDesignPage() const { return m_currentDesignPage; }
  void SetCurrentDesignPage(CPageTemplate *page) { m_currentDesignPage = page; }
  const std::vector<CPageTemplate *> &PageTemplates() const { return m_pageTemplates; }
  // The report file whose constructor made the report; empty at the
  // command level.
  const std::string &SourceFileName() const { return m_sourceFileName; }
  // Before a served page's image is answered: the report file's directory
  // (in a server agent), then the virtual root when there is one, become
  // the current directory, so relative image names are the report's own.
  void EnterReportDirectory();
  // The report file as the next-page link of a served page names it:
  // relative to the application's directory, with the characters of an
  // address encoded.
  std::string LinkFileReference() const;
  // True while a render runs: the script object stays open meanwhile.
  void SetRendering(bool rendering) { m_rendering = rendering; }
  // False while the report is being designed: its elements do not run.
  bool IsRunMode() const { return m_runMode; }
  void SetRunMode(bool runMode) { m_runMode = runMode; }
  // What the report's measures convert with: its metric, its default
  // font's character cell and the screen's resolution.
  ReportUnits Units();
  // Page templates enter the list when made and leave it when destroyed.
  void AddPageTemplate(CPageTemplate *pageTemplate) { m_pageTemplates.push_back(pageTemplate); }
  void RemovePageTemplate(CPageTemplate *pageTemplate);
  int32_t IndexOfPageTemplate(const CPageTemplate *pageTemplate) const;
  // The colour of the first page template made, white without one.
  COLORREF GetFirstPageColor() const;
  // The largest height and the largest width over the page templates, in
  // twips; zeros without templates.
  void GetLargestPageSize(int32_t &height, int32_t &width) const;
  // The script face, made on first use, with a reference for the caller.
  ISupports *NewScriptFace();
  // The script face, borrowed.
  ISupports *ScriptObject();

 private:
  std::string m_title;
  bool m_hasTitle = false;
  std::string m_outputFilename;
  ISupports *m_firstPageTemplate = nullptr;  // counted
  int32_t m_output = kReportOutputDefault;
  int32_t m_reportPage = 0;
  int32_t m_startPage = 1;
  int32_t m_endPage = -1;
  int32_t m_metric = 1;
  int32_t m_autoSort = 1;
  ISupports *m_printer = nullptr;  // counted
  std::string m_linkText;
  std::string m_virtualRoot;
  bool m_rendering = false;
  bool m_runMode = true;
  CPageTemplate *m_currentDesignPage = nullptr;  // not counted: the report lists it
  std::string m_sourceFileName;
  std::string m_reportDirectory;  // in a server agent: the source file's directory
  int32_t m_isLastPage = 1;
  COrvikFont *m_defaultFont = nullptr;  // counted
  ReportUnits m_cell;  // the default font's character cell, once measured
  bool m_cellMeasured = false;
  std::vector<CPageTemplate *> m_pageTemplates;  // not owned
  std::vector<CStreamSource *> m_streamSources;  // not owned
  ISupports *m_reportGroup = nullptr;  // counted
  std::string m_stuckBand;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the report
};

// The report file as a link names it: relative to the application's
// directory (by its file name alone when it lies elsewhere), a blank made
// "+", anything but letters, digits and "._-/" percent-encoded.
std::string ReportLinkReference(const std::string &sourceFile, const std::string &applicationDirectory);

const ClassDescriptor &ReportClass();

// A new report's script face, with the caller's reference.
ISupports *CreateReport();

// Makes `new Report()`, `extends Report` and `new PageTemplate(report)`
// known to scripts; false when a class could not be registered.
bool InstallReportClasses();
