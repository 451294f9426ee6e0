// Report output devices: the printer a job would use, the twips mapping,
// the print jobs on printers and print files, the HTML outputs' jobs and
// the conversion of the page chunks into the HTML file.
#include "reports/engine/report_device.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/error_mappings.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/file_types.h"
#include "foundation/full_path.h"
#include "foundation/html_writer.h"
#include "foundation/interface_ids.h"
#include "foundation/missing_service.h"
#include "foundation/runtime_error.h"
#include "foundation/safe_write.h"
#include "foundation/scratch_files.h"
#include "foundation/text_helpers.h"
#include "objects/application_object.h"
#include "platform/mfc/file_exception.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/kernel/file_info.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/file_management.h"
#include "platform/win32/kernel/find_files.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_model.h"
#include "platform/win32/winspool/printers.h"
#include "reports/engine/report_cancel.h"
#include "reports/engine/report_object.h"
#include "reports/printer_object.h"
#include "reports/printer_registry.h"
#include "server/html_writer.h"

namespace {

constexpr int kErrorNotServing = 297;
constexpr int kErrorBadFileName = 185;
constexpr int kErrorNoScratchFile = 1;
constexpr int kHtmlFileType = 15;
constexpr size_t kDeviceNameLimit = 259;
constexpr uint32_t kPageStreamEnd = 0xFFFFFFFF;
constexpr int32_t kPrinterSourceDefault = 1;
constexpr int32_t kPrinterSourceApplication = 0;
// Orientation, paper size, copies, default source, print quality, colour,
// duplex and the TrueType option: what a report page takes from its
// printer object.
constexpr uint32_t kReportDeviceModeFields = 0x5F03;

// The printer driver calls it after each page; the cancel dialog's button
// answers through it.
BOOL CALLBACK ReportJobAbortProc(HDC dc, int code) { return ReportAbortProc(dc, code); }

std::string CutDeviceName(const char *name) {
  std::string text = name ? name : "";
  if (text.size() > kDeviceNameLimit) text.resize(kDeviceNameLimit);
  return text;
}

void WriteHtmlFileText(CFile &file, const std::string &text) {
  if (!text.empty()) file.Write(text.data(), static_cast<UINT>(text.size()));
}

// A name the file layer would refuse: a character Windows keeps out of
// names, or a full path too long.
bool IsValidOutputFileName(const std::string &name) {
  FullPath full;
  if (name.empty() || MakeFullPath(name, full) != ERROR_SUCCESS || full.text.size() >= MAX_PATH) return false;
  for (const std::string &component : full.components)
    if (HasInvalidNameCharacter(component, false)) return false;
  return true;
}

// An HTML file's pages wait in a scratch file named so, locked by its job
// while the job runs, so one that no job holds was left by a render that
// was killed.
constexpr const char kRenderScratchName[] = "VLMRXXXXXX";
constexpr size_t kRenderScratchLength = sizeof kRenderScratchName - 1;

bool HoldScratchFile(HANDLE file) { return LockFile(file, 0, 0, 1, 0) != FALSE; }

// Removes the scratch files in the folder that killed renders left.
void RemoveLeftRenderScratch(const std::string &folder) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "VLMR*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name.size() != kRenderScratchLength || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::string path = folder + name;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) continue;
    const bool left = HoldScratchFile(file);
    CloseHandle(file);
    if (left) DeleteFileA(path.c_str());
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// The scratch file holds thousands of small chunks: it is read in large
// blocks rather than a read for each length word and each chunk.
constexpr size_t kPageStreamBlock = 64 * 1024;

class PageStreamReader {
 public:
  explicit PageStreamReader(CFile &file) : m_file(file), m_block(kPageStreamBlock) {}

  // Reads exactly `count` bytes; false at the end of the file.
  bool Read(void *into, size_t count) {
    auto *bytes = static_cast<char *>(into);
    while (count > 0) {
      if (m_at == m_end) {
        m_at = 0;
        m_end = m_file.Read(m_block.data(), static_cast<UINT>(m_block.size()));
        if (m_end == 0) return false;
      }
      const size_t taken = std::min(count, m_end - m_at);
      std::memcpy(bytes, m_block.data() + m_at, taken);
      m_at += taken;
      bytes += taken;
      count -= taken;
    }
    return true;
  }

  bool ReadChunkLength(uint32_t &length) {
    unsigned char word[4];
    if (!Read(word, sizeof word)) return false;
    length = word[0] | (word[1] << 8) | (word[2] << 16) | (static_cast<uint32_t>(word[3]) << 24);
    return true;
  }

  // One text of the stream: the run of chunks up to the one ending in NUL.
  bool ReadText(std::string &text) {
    text.clear();
    for (;;) {
      uint32_t length = 0;
      if (!ReadChunkLength(length) || length == kPageStreamEnd) return false;
      m_chunk.resize(length);
      if (length && !Read(m_chunk.data(), length)) return false;
      const bool ends = length > 0 && m_chunk.back() == '\0';
      text.append(m_chunk.data(), ends ? length - 1 : length);
      if (ends) return true;
    }
  }

 private:
  CFile &m_file;
  std::vector<char> m_block;
  size_t m_at = 0;
  size_t m_end = 0;
  std::vector<char> m_chunk;
};

// The page's text goes into the HTML file in large writes, not one for
// each chunk.
class HtmlFileGather {
 public:
  explicit HtmlFileGather(CFile &file) : m_file(file) { m_pending.reserve(kPageStreamBlock); }

  void Put(const char *bytes, size_t count) {
    m_pending.append(bytes, count);
    if (m_pending.size() >= kPageStreamBlock) Flush();
  }
  void Flush() {
    WriteHtmlFileText(m_file, m_pending);
    m_pending.clear();
  }

 private:
  CFile &m_file;
  std::string m_pending;
};

}  // namespace

void SetTwipsMapping(HDC dc) {
  if (!dc) return;
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1440, 1440, nullptr);
  SetViewportExtEx(dc, GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY), nullptr);
}

void WriteHtmlHead(CFile &file, const char *title) {
  WriteHtmlFileText(file, "<html>\n<head>\n");
  // The title is the report's text, not markup.
  WriteHtmlFileText(file, "<title>" + EscapeHtmlText(title ? title : "") + "</title>\n</head>\n");
}

void ConvertHtmlFile(CFile &pageStream, CFile &html) {
  pageStream.SeekToBegin();
  PageStreamReader reader(pageStream);
  // Title, head tag, colour, background image, link colours, body tag,
  // client script: the file uses the title, colour and background.
  std::string fields[8];
  for (std::string &field : fields) reader.ReadText(field);
  WriteHtmlHead(html, fields[0].c_str());
  std::string body = "<body";
  if (!fields[2].empty()) body += " bgcolor=\"" + fields[2] + "\"";
  if (!fields[3].empty()) body += " background=\"" + fields[3] + "\"";
  HtmlFileGather out(html);
  body += ">\n<form>";
  out.Put(body.data(), body.size());
  std::vector<char> chunk;
  for (;;) {
    uint32_t length = 0;
    if (!reader.ReadChunkLength(length) || length == kPageStreamEnd) break;
    chunk.resize(length);
    if (length && !reader.Read(chunk.data(), length)) break;
    // The NUL that ends a text is no part of the page.
    const size_t count = length > 0 && chunk.back() == '\0' ? length - 1 : length;
    out.Put(chunk.data(), count);
  }
  const std::string_view end = "\n</form>\n</body>\n</html>";
  out.Put(end.data(), end.size());
  out.Flush();
}

// ---- CPrintDevice ----

bool CPrintDevice::IsHtmlOutput() const { return m_report && m_report->IsHtmlOutput(); }

bool CPrintDevice::ResolvePrinter() {
  auto *printer = m_report ? GetInterfaceAs<IOrvikPrinter>(m_report->GetPrinter(), IID_IOrvikPrinter) : nullptr;
  const int32_t source = printer ? printer->PrinterSource(0, 0) : kPrinterSourceApplication;
  if (printer && source == kPrinterSourceDefault) {
    std::string device, driver, port;
    if (GetDefaultPrinter(device, driver, port)) {
      m_deviceName = CutDeviceName(device.c_str());
      m_driverName = CutDeviceName(driver.c_str());
      m_portName = CutDeviceName(port.c_str());
    }
    return true;
  }
  if (!printer || source == kPrinterSourceApplication) {
    auto *application = GetInterfaceAs<IAppProps>(ApplicationObject(), IID_IAppProps);
    if (auto *own = GetInterfaceAs<IOrvikPrinter>(application ? application->GetPrinter() : nullptr,
                                                  IID_IOrvikPrinter))
      printer = own;
  }
  if (!printer) return true;
  m_deviceName = CutDeviceName(printer->HiddenPrinterName(nullptr, 0));
  m_driverName = CutDeviceName(printer->DriverName(nullptr, 0));
  return true;
}

bool CPrintDevice::StartDevicePage(IOrvikPrinter *printer) {
  if (m_error) return false;
  m_printerSettings = printer;
  // A printer object without a setup of its own leaves the printer's.
  ApplyPrinterSettings();
  if (!IsHtmlOutput()) {
    m_lastResult = StartPage(GetOutputDC());
    if (m_lastResult < 0) m_error = true;
  }
  // The page start resets the context's mapping.
  SetTwipsMapping(GetOutputDC());
  SetTwipsMapping(GetInformationDC());
  return !m_error;
}

bool CPrintDevice::EndDevicePage() {
  if (m_error) return false;
  if (!IsHtmlOutput()) {
    // The abort procedure runs here: a cancel ends the job after the page.
    m_lastResult = EndPage(GetOutputDC());
    if (m_lastResult < 0) m_error = true;
  }
  return !m_error;
}

// ---- CPrinter ----

CPrinter::~CPrinter() {
  // A job still open here was left by an error: nothing is written, the
  // page writer gets its output back and the HTML file stays as it was.
  if (m_jobOpen) {
    m_jobOpen = false;
    if (m_cancelDialogShown) ClosePrintCancelDialog();
    if (m_scratchOpen) GetPageWriter().PopPipeHandle();
  }
  DropScratchFile();
  if (m_outputDC && m_ownsOutputDC) DeleteDC(m_outputDC);
  if (m_informationDC && m_ownsInformationDC) DeleteDC(m_informationDC);
}

bool CPrinter::IsAborted() { return m_error || IsPrintCancelled(); }

bool CPrinter::ApplyPrinterSettings() {
  // HTML pages and the designer's lent contexts are no printer's.
  if (!m_outputDC || !m_ownsOutputDC || !m_printerSettings) return true;
  const bool applied = m_printerSettings->ApplyDeviceModeToDC(m_outputDC, kReportDeviceModeFields) != 0;
  if (applied) SetTwipsMapping(m_outputDC);
  return applied;
}

void CPrinter::LendDCs(HDC output, HDC information) {
  m_outputDC = output;
  m_informationDC = information;
  m_ownsOutputDC = false;
  m_ownsInformationDC = false;
}

std::string CPrinter::OutputFileName(int fileType) const {
  CFileName trimmed;
  CopyTrimmedFileName(trimmed, m_report->OutputFilename(nullptr, 0));
  if (trimmed.IsEmpty()) RaiseErrorText(kErrorBadFileName, "");
  CFileName full;
  NormalizeFileName(full, fileType, trimmed, kResolveNoDeviceOrDriver);
  // A name no file can have is said to be one, not left for the creation
  // of the file to fail as if the disk refused it.
  if (!IsValidOutputFileName(full.Text())) RaiseErrorText(kErrorBadFileName, trimmed.Text());
  return full.Text();
}

std::string CPrinter::HtmlFileName() const { return OutputFileName(kHtmlFileType); }

// The name is taken as given: no extension is added.
std::string CPrinter::PrintFileName() const { return OutputFileName(kNoFileType); }

bool CPrinter::OpenPrinterJob(const std::string &printFile) {
  m_outputDC = CreateDC(m_driverName.c_str(), m_deviceName.c_str(), nullptr, nullptr);
  m_ownsOutputDC = true;
  if (!m_outputDC) return false;
  m_informationDC = CreateIC(m_driverName.c_str(), m_deviceName.c_str(), nullptr, nullptr);
  m_ownsInformationDC = true;
  if (!m_informationDC) return false;
  m_cancelDialogShown = ShowPrintCancelDialog(m_documentName.c_str());
  if (!m_cancelDialogShown) return false;
  if (SetAbortProc(m_outputDC, &ReportJobAbortProc) < 0) return false;
  DOCINFOA job{};
  job.cbSize = sizeof job;
  job.lpszDocName = m_documentName.c_str();
  job.lpszOutput = printFile.empty() ? nullptr : printFile.c_str();
  m_lastResult = StartDocA(m_outputDC, &job);
  if (m_lastResult < 0) return false;
  m_documentStarted = true;
  return true;
}

bool CPrinter::OpenJob(const char *documentName) {
  m_error = true;
  ResolvePrinter();
  m_documentName = documentName ? documentName : "";
  const bool serving = GetHtmlWriter().IsServingRequest();
  m_jobOpen = true;
  const int32_t output = EffectiveReportOutput(m_report->Output(0, 0), serving);
  switch (output) {
    case kReportOutputHtmlFile: {
      HtmlFileName();  // a name that is none stops the job before any page
      std::string folder = ScratchFolder();
      if (!folder.empty()) RemoveLeftRenderScratch(folder);
      std::string name = folder + kRenderScratchName;
      int failure = folder.empty() ? kErrorNoScratchFile : CreateUniqueFile(&name, m_scratch);
      if (!failure && !HoldScratchFile(m_scratch.m_hFile)) {
        m_scratch.Close();
        DeleteFileA(name.c_str());
        failure = kErrorNoScratchFile;
      }
      if (failure) {
        CloseJob();
        RaiseErrorText(failure, name.c_str());
        return false;
      }
      m_scratchName = name;
      m_scratchOpen = true;
      GetPageWriter().PushPipeHandle(m_scratch.m_hFile);
      break;
    }
    case kReportOutputBrowser:
      if (!serving) {
        CloseJob();
        RaiseError(kErrorNotServing);
        return false;
      }
      break;
    case kReportOutputPrinter:
    case kReportOutputPrintFile: {
      // A print file's name is checked before any page; the printer's
      // driver writes the file.
      const std::string printFile = output == kReportOutputPrintFile ? PrintFileName() : std::string();
      if (!OpenPrinterJob(printFile)) {
        CloseJob();
        return false;
      }
      m_error = false;
      return true;
    }
    default:
      // The output window shows its pages itself.
      CloseJob();
      RaiseErrorText(kErrorServiceMissing, "report output window");
      return false;
  }
  // HTML pages need no printer; elements that draw anyway draw into a
  // memory context mapped like a page.
  m_informationDC = CreateCompatibleDC(nullptr);
  m_outputDC = m_informationDC;
  m_ownsOutputDC = false;
  m_ownsInformationDC = true;
  SetTwipsMapping(m_informationDC);
  if (!m_report->IsHtmlToBrowser()) {
    m_cancelDialogShown = ShowPrintCancelDialog(m_documentName.c_str());
    if (!m_cancelDialogShown) {
      CloseJob();
      return false;
    }
  }
  m_error = false;
  return true;
}

void CPrinter::WriteHtmlFile() {
  const std::string target = HtmlFileName();
  CString twin;
  if (!CreateTwinFile(target.c_str(), twin)) RaiseErrorText(FileErrorToRuntimeError(CFileException::accessDenied, kOpenFlagCreate), target.c_str());
  CFileException error;
  std::unique_ptr<CFile> file = OpenTwinFile(twin, error);
  if (!file) RaiseErrorText(FileErrorToRuntimeError(error.m_cause, kOpenFlagCreate), target.c_str());
  try {
    ConvertHtmlFile(m_scratch, *file);
    file->Close();
    ReplaceWithTwin(FALSE, target.c_str(), twin);
  } catch (CFileException &failure) {
    DiscardTwin(*file, twin);
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, kOpenFlagCreate), target.c_str());
  }
}

void CPrinter::DropScratchFile() {
  if (!m_scratchOpen) return;
  m_scratchOpen = false;
  m_scratch.Close();
  // Nothing reads the page chunks once the HTML file is written.
  DeleteFileA(m_scratchName.c_str());
}

bool CPrinter::CloseJob() {
  if (!m_jobOpen) return true;
  m_jobOpen = false;
  if (m_cancelDialogShown) ClosePrintCancelDialog();
  m_cancelDialogShown = false;
  if (m_scratchOpen) {
    GetPageWriter().PopPipeHandle();
    // Pages rendered before a cancel are written all the same; the scratch
    // file goes whether or not the HTML file could be written.
    struct ScratchDrop {
      CPrinter &printer;
      ~ScratchDrop() { printer.DropScratchFile(); }
    } drop{*this};
    // A job that never opened (its cancel dialog could not be shown) wrote
    // no page: the file named keeps what it held.
    if (m_report->Output(0, 0) == kReportOutputHtmlFile && !m_error) WriteHtmlFile();
  }
  // A cancelled or failed job is not ended: the printer's context drops it
  // with its pages when it goes, as it does a job an error left open.
  if (m_documentStarted && !IsAborted()) {
    m_lastResult = EndDoc(m_outputDC);
    // A job the printer refuses at its end is no success.
    if (m_lastResult < 0) m_error = true;
  }
  m_documentStarted = false;
  if (m_outputDC && m_ownsOutputDC) DeleteDC(m_outputDC);
  m_outputDC = nullptr;
  if (m_informationDC && m_ownsInformationDC) DeleteDC(m_informationDC);
  m_informationDC = nullptr;
  m_documentName.clear();
  return true;
}
