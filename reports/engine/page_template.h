// A page template: one kind of page of a report, with its size, margins,
// background colour and image, the HTML page settings and the template of
// the page after it. Its measures follow the report's metric and keep
// their twips (report_measure.h); a new template takes the paper of the
// application's printer.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/object_key.h"
#include "forms/object_handles.h"
#include "platform/mfc/supports.h"
#include "platform/win32/types.h"
#include "reports/design_object.h"
#include "reports/engine/page_element_cont.h"
#include "reports/engine/report_measure.h"
#include "server/form_aggregate.h"

class CAutoDispatch;
class CReport;
struct ClassDescriptor;

// Interface 48: each property operation takes the value and a set flag
// and answers the current value.
class IPageTemplate {
 public:
  virtual long double Height(long double value, int set) = 0;
  virtual long double Width(long double value, int set) = 0;
  virtual ISupports *NextPageTemplate(ISupports *value, int set) = 0;
  virtual long double MarginTop(long double value, int set) = 0;
  virtual long double MarginLeft(long double value, int set) = 0;
  virtual long double MarginBottom(long double value, int set) = 0;
  virtual long double MarginRight(long double value, int set) = 0;
  virtual int32_t GridLineWidth(int32_t value, int set) = 0;
  virtual const char *Color(const char *value, int set) = 0;
  virtual const char *Background(const char *value, int set) = 0;
  virtual int32_t ReleaseScriptObject() = 0;

 protected:
  ~IPageTemplate() = default;
};

class CPageTemplate : public CSupports,
                      public IPageTemplate,
                      public CPageElementCont,
                      public IRenderHTMLImage,
                      public CDesignObject,
                      public IHTMLProps {
 public:
  // Enters itself in the report's list; the paper comes in twips.
  CPageTemplate(CReport &report, std::string name, int32_t paperWidth, int32_t paperHeight);
  ~CPageTemplate() override;

  // The container's 49, 81, 129 and 148; 48, 53, 62, 194, 197 and 204.
  void *GetInterface(int id) override;

  long double Height(long double value, int set) override;
  long double Width(long double value, int set) override;
  ISupports *NextPageTemplate(ISupports *value, int set) override;
  long double MarginTop(long double value, int set) override;
  long double MarginLeft(long double value, int set) override;
  long double MarginBottom(long double value, int set) override;
  long double MarginRight(long double value, int set) override;
  int32_t GridLineWidth(int32_t value, int set) override;
  const char *Color(const char *value, int set) override;
  const char *Background(const char *value, int set) override;
  int32_t ReleaseScriptObject() override;
  const char *GetName() override;
  ISupports *GetParent() override;
  const char *LinkColor(const char *value, int set) override;
  const char *VlinkColor(const char *value, int set) override;
  const char *BodyTag(const char *value, int set) override;
  const char *HeadTag(const char *value, int set) override;
  // A report page has no character set of its own to announce.
  int32_t AutoCharset(int32_t, int) override { return 0; }
  // The browser's request for the page's background image: answered from
  // the report's directory with the image the background text names.
  void RenderHtmlImage(int32_t parameter) override;

  // The colour the page is filled with.
  COLORREF GetPageColor() const { return ReportPageColor(m_color.c_str()); }
  // The template's place in its report's list, -1 when it is not listed.
  int32_t GetKey() const;
  using CIntKey::GetKey;
  // A report keeps its templates for good: the designer deletes none.
  int32_t CanDelete() override { return 0; }
  const std::string &Name() const { return m_name; }
  // The report goes first: the template no longer reaches it.
  void ForgetReport() { m_report = nullptr; }
  ISupports *NewScriptFace();
  // The script face, borrowed; null once it closed.
  ISupports *ScriptObject() { return OwnScriptObject(); }
  // The printable area in twips: the page less its margins.
  RECT PageRectTwips();
  // The whole page in twips.
  SIZE PageSizeTwips() const;
  // Fills the whole page with its colour; the context is mapped to twips.
  void PaintPageBackground(HDC dc);

 private:
  ISupports *OwnScriptObject() override;
  CReport *Report() override { return m_report; }
  // Keyed collections order templates as the report lists them.
  int32_t IntegerKey() override { return GetKey(); }
  long double Measure(CReportMeasure &measure, long double value, int set);

  CReport *m_report;  // not counted: the report lists the template
  std::string m_name;
  int16_t m_nameId = -1;  // the owner's member name, once found
  CReportMeasure m_height{CReportMeasure::kDown};
  CReportMeasure m_width{CReportMeasure::kAcross};
  CReportMeasure m_marginTop{CReportMeasure::kDown};
  CReportMeasure m_marginBottom{CReportMeasure::kDown};
  CReportMeasure m_marginLeft{CReportMeasure::kAcross};
  CReportMeasure m_marginRight{CReportMeasure::kAcross};
  ISupports *m_nextPageTemplate = nullptr;  // counted
  int32_t m_gridLineWidth = 1;
  std::string m_color = "white";
  std::string m_background;
  std::string m_linkColor, m_vlinkColor, m_bodyTag, m_headTag;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the template
};

const ClassDescriptor &PageTemplateClass();

// Registers `new PageTemplate(report[, name])`; false when it could not be.
bool InstallPageTemplateClass();
