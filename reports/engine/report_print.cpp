// A report printed after the print dialog or saved as an HTML file after the
// save dialog: the settings the render needs are taken for the one render
// and given back whatever it does.
#include "reports/engine/report_print.h"

#include <memory>
#include <string>

#include "foundation/file_name.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/file_types.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "platform/mfc/print_dialog.h"
#include "reports/engine/report_object.h"
#include "reports/engine/report_render.h"
#include "reports/printer_object.h"
#include "reports/program_print_dialogs.h"

namespace {

constexpr int kSaveAsHtmlFileType = 15;
constexpr WORD kPrintAllPagesFrom = 1;
constexpr WORD kPrintAllPagesTo = 65535;

// The output, pages, run mode and output file name of a report, put back
// when the render that changed them is over.
class PrintRenderSettingsKept {
 public:
  explicit PrintRenderSettingsKept(CReport &report)
      : m_report(report),
        m_output(report.Output(0, 0)),
        m_startPage(report.StartPageNumber(0, 0)),
        m_endPage(report.EndPageNumber(0, 0)),
        m_runMode(report.IsRunMode()),
        m_outputFilename(report.OutputFilename(nullptr, 0)) {}
  ~PrintRenderSettingsKept() {
    m_report.Output(m_output, 1);
    m_report.StartPageNumber(m_startPage, 1);
    m_report.EndPageNumber(m_endPage, 1);
    m_report.SetRunMode(m_runMode);
    m_report.OutputFilename(m_outputFilename.c_str(), 1);
  }
  PrintRenderSettingsKept(const PrintRenderSettingsKept &) = delete;
  PrintRenderSettingsKept &operator=(const PrintRenderSettingsKept &) = delete;

 private:
  CReport &m_report;
  int32_t m_output, m_startPage, m_endPage;
  bool m_runMode;
  std::string m_outputFilename;
};

// The render, its run-time errors already shown when raised; the end of the
// application still ends it.
void RenderForPrintOrSave(CReport &report) {
  try {
    RenderReport(report);
  } catch (CEndApplicationException &) {
    throw;
  } catch (CUserException &) {
  }
}

}  // namespace

int32_t CReport::PrintWithDialog() {
  auto *printer = GetInterfaceAs<IOrvikPrinter>(m_printer, IID_IOrvikPrinter);
  IProgramPrintDialogs *dialogs = ProgramPrintDialogs();
  if (!printer || !dialogs) return 0;
  std::unique_ptr<CPrintDialog> dialog =
      dialogs->Create(false, PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES, GetFrameWindow(), nullptr);
  if (!dialog) return 0;
  dialog->m_pd.nFromPage = kPrintAllPagesFrom;
  dialog->m_pd.nToPage = kPrintAllPagesTo;
  dialog->m_pd.nMinPage = kPrintAllPagesFrom;
  dialog->m_pd.nMaxPage = kPrintAllPagesTo;
  if (printer->RunPrintDialog(dialog.get()) != IDOK) return 0;
  PrintRenderSettingsKept kept(*this);
  if (dialog->PrintRange()) {
    StartPageNumber(dialog->GetFromPage(), 1);
    EndPageNumber(static_cast<WORD>(dialog->GetToPage()), 1);
  } else {
    StartPageNumber(1, 1);
    EndPageNumber(-1, 1);
  }
  Output(kReportOutputPrinter, 1);
  RenderForPrintOrSave(*this);
  return 1;
}

int32_t CReport::SaveAsHtmlFile() {
  int types[3] = {};
  const int count = GetFileTypeFilterList(kSaveAsHtmlFileType, types);
  const std::string pattern = std::string("*") + GetFileTypeExtension(kSaveAsHtmlFileType);
  CFileName chosen;
  if (!FileNameDialogs().ShowFileDialog(chosen, "", nullptr, pattern.c_str(), kFileDialogSave, types, count))
    return 0;
  PrintRenderSettingsKept kept(*this);
  Output(kReportOutputHtmlFile, 1);
  SetRunMode(true);
  OutputFilename(chosen.Text(), 1);
  RenderForPrintOrSave(*this);
  return 1;
}

int32_t CReport::ChoosePrinter() {
  if (auto *printer = GetInterfaceAs<IOrvikPrinter>(m_printer, IID_IOrvikPrinter)) printer->ChoosePrinter(nullptr);
  return 1;
}
