// The object behind a script report: its page and output settings as the
// class "Report" shows them, the output it renders to, and the printer
// object it owns. A report file's class extends Report; its constructor
// then makes the templates, sources and controls of the report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mfc/supports.h"
#include "platform/win32/types.h"
#include "reports/engine/report_measure.h"

class CAutoDispatch;
class COrvikFont;
class CPageTemplate;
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

// Interface 47: each property operation takes the value and a set flag and
// answers the current value.
class IReport {
 public:
  virtual const char *Title(const char *value, int set) = 0;
  virtual const char *OutputFilename(const char *value, int set) = 0;
  virtual ISupports *FirstPageTemplate(ISupports *value, int set) = 0;
  virtual int32_t Output(int32_t value, int set) = 0;
  virtual int32_t EndPageNumber(int32_t value, int set) = 0;
  virtual int32_t ReportPage() = 0;
  virtual int32_t StartPageNumber(int32_t value, int set) = 0;
  virtual int32_t Metric(int32_t value, int set) = 0;
  virtual int32_t AutoSort(int32_t value, int set) = 0;
  virtual ISupports *GetPrinter() = 0;
  virtual ISupports *GetForm() = 0;
  virtual const char *LinkText(const char *value, int set) = 0;
  virtual const char *VirtualRoot(const char *value, int set) = 0;
  // Closes the script object unless a render is under way; true when closed.
  virtual int32_t ReleaseScriptObject() = 0;
  virtual int32_t IsLastPage() = 0;

 protected:
  ~IReport() = default;
};

class CReport : public CSupports, public IReport {
 public:
  CReport();
  ~CReport() override;

  // 47 and 82; the printer object's 161.
  void *GetInterface(int id) override;

  const char *Title(const char *value, int set) override;
  const char *OutputFilename(const char *value, int set) override;
  ISupports *FirstPageTemplate(ISupports *value, int set) override;
  int32_t Output(int32_t value, int set) override;
  int32_t EndPageNumber(int32_t value, int set) override;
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

  int32_t EffectiveOutput() const;
  // True while a render runs: the script object stays open meanwhile.
  void SetRendering(bool rendering) { m_rendering = rendering; }
  bool IsRendering() const { return m_rendering; }
  // What the report's measures convert with: its metric, its default
  // font's character cell and the screen's resolution.
  ReportUnits Units();
  // Page templates enter the list when made and leave it when destroyed.
  void AddPageTemplate(CPageTemplate *pageTemplate) { m_pageTemplates.push_back(pageTemplate); }
  void RemovePageTemplate(CPageTemplate *pageTemplate);
  int32_t IndexOfPageTemplate(const CPageTemplate *pageTemplate) const;
  // The colour of the first page template made, white without one.
  COLORREF GetFirstPageColor() const;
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
  int32_t m_isLastPage = 1;
  COrvikFont *m_defaultFont = nullptr;  // counted
  std::vector<CPageTemplate *> m_pageTemplates;  // not owned
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the report
};

const ClassDescriptor &ReportClass();

// A new report's script face, with the caller's reference.
ISupports *CreateReport();

// Makes `new Report()`, `extends Report` and `new PageTemplate(report)`
// known to scripts; false when a class could not be registered.
bool InstallReportClasses();
