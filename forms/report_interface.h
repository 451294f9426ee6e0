// The report as the controls' floor reaches it (interface 47): a report
// page's elements and a pane rendering into a report ask the report that
// holds them for its settings through this face, which the report engine
// implements.
#pragma once

#include <cstdint>

#include "platform/mfc/supports.h"

// Interface 47: each property operation takes the value and a set flag and
// answers the current value.
class IReport {
 public:
  virtual const char *Title(const char *value, int set) = 0;
  virtual const char *OutputFilename(const char *value, int set) = 0;
  virtual ISupports *FirstPageTemplate(ISupports *value, int set) = 0;
  virtual int32_t Output(int32_t value, int set) = 0;
  virtual int32_t EndPageNumber(int32_t value, int set) = 0;
  // The report's own group, borrowed.
  virtual ISupports *GetReportGroup() = 0;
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
  // Renders every page onto the report's output; false when nothing could
  // be rendered, the device failed or the user cancelled.
  virtual int32_t RenderReport() = 0;

 protected:
  ~IReport() = default;
};
