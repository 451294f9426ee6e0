// Printer DCs and the page loop. A job's state is a small machine:
//   no job --StartDoc--> document --StartPage--> page --EndPage--> document
//   document --EndDoc--> no job (spool finished, renamed into place, handed
//   to a CUPS queue when the port names one); any state --AbortDoc or the
//   abort procedure--> no job (scratch removed).
// Pages are rasters of the printable area at the printer's resolution; a
// record printer's page records an EMF instead and is rasterised from it at
// EndPage, so its PNG is exactly what the EMF plays as. The device mode's
// copies reach the spool: each page repeated as it ends, or, collated, the
// whole document again at EndDoc for each further copy.
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/main_thread.h"
#include "platform/win32/gdi/mapping.h"
#include "platform/win32/gdi/metafile/metafile.h"
#include "platform/win32/gdi/metafile/recorder.h"
#include "platform/win32/gdi/print/printer_device.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/path_model.h"

extern char **environ;

namespace {

// Margins all round: a quarter of an inch, as laser printers leave.
constexpr int kMarginDivisor = 4;

std::shared_ptr<DeviceContext> FindPrinterDC(HDC hdc) {
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc || dc->kind != DcKind::Printer) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return dc;
}

void ApplyGeometry(PrinterDevice &printer) {
  const PaperSize *paper = PaperOf(printer.mode.dmPaperSize);
  if (!paper) paper = PaperOf(printer.entry.papers.front());
  const int dpi = printer.entry.dpi;
  SIZE sheet{static_cast<LONG>((paper->width * dpi * 2 + 254) / 508), static_cast<LONG>((paper->height * dpi * 2 + 254) / 508)};
  if (printer.mode.dmOrientation == DMORIENT_LANDSCAPE) std::swap(sheet.cx, sheet.cy);
  const LONG margin = dpi / kMarginDivisor;
  printer.geometry = PageGeometry{sheet, POINT{margin, margin}, dpi};
  printer.printable = SIZE{sheet.cx - 2 * margin, sheet.cy - 2 * margin};
}

// Applies the fields a device mode sets that this printer can take.
void MergeMode(PrinterDevice &printer, const DEVMODEA &mode) {
  if ((mode.dmFields & DM_ORIENTATION) &&
      (mode.dmOrientation == DMORIENT_PORTRAIT || mode.dmOrientation == DMORIENT_LANDSCAPE))
    printer.mode.dmOrientation = mode.dmOrientation;
  if ((mode.dmFields & DM_PAPERSIZE) &&
      std::find(printer.entry.papers.begin(), printer.entry.papers.end(), mode.dmPaperSize) != printer.entry.papers.end())
    printer.mode.dmPaperSize = mode.dmPaperSize;
  if ((mode.dmFields & DM_COPIES) && mode.dmCopies > 0) printer.mode.dmCopies = mode.dmCopies;
  if (mode.dmFields & DM_COLLATE)
    printer.mode.dmCollate = mode.dmCollate == DMCOLLATE_FALSE ? DMCOLLATE_FALSE : DMCOLLATE_TRUE;
  ApplyGeometry(printer);
}

// Hands a finished file to a CUPS queue with lp (an argument vector, never a
// shell); false when lp cannot be run or refuses the job.
bool SendToQueue(const std::string &queue, const std::string &title, const std::string &file) {
  std::vector<std::string> args = {"lp", "-d", queue, "-t", title.empty() ? "Velmora" : title, "--", file};
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child;
  if (posix_spawnp(&child, "lp", nullptr, nullptr, argv.data(), environ) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

// The Linux path a job's output goes to; empty (with the error set) when the
// name cannot be a file.
std::string OutputPath(const std::string &name) {
  ResolvedPath resolved;
  if (name.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return {};
  }
  if (!ResolvePath(name.c_str(), resolved)) return {};
  if (resolved.full.kind != PathKind::File || !resolved.parentExists) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return {};
  }
  return resolved.linuxPath;
}

// A page's recording starts with the state the DC has when the page opens
// (mapping, colours and modes, objects, clip), so that it plays alone as it
// was drawn.
void RecordPresentState(DeviceContext &dc) {
  const DcState s = dc.state;
  MetafileRecorder &r = *dc.recorder;
  r.Call(dc, MetaCall::SetMapMode, {s.mapMode});
  if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) {
    r.Call(dc, MetaCall::SetWindowExt, {s.windowExt.cx, s.windowExt.cy});
    r.Call(dc, MetaCall::SetViewportExt, {s.viewportExt.cx, s.viewportExt.cy});
  }
  r.Call(dc, MetaCall::SetWindowOrg, {s.windowOrg.x, s.windowOrg.y});
  r.Call(dc, MetaCall::SetViewportOrg, {s.viewportOrg.x, s.viewportOrg.y});
  r.Call(dc, MetaCall::SetBkMode, {s.bkMode});
  r.Call(dc, MetaCall::SetBkColor, {static_cast<int32_t>(s.bkColor)});
  r.Call(dc, MetaCall::SetTextColor, {static_cast<int32_t>(s.textColor)});
  r.Call(dc, MetaCall::SetTextAlign, {static_cast<int32_t>(s.textAlign)});
  r.Call(dc, MetaCall::SetROP2, {s.rop2});
  r.Call(dc, MetaCall::SetPolyFillMode, {s.polyFillMode});
  r.Call(dc, MetaCall::SetStretchBltMode, {s.stretchMode});
  r.Call(dc, MetaCall::MoveTo, {s.currentPos.x, s.currentPos.y});
  if (s.pen.object) r.Select(dc, s.pen.handle, *s.pen.object);
  if (s.brush.object) r.Select(dc, s.brush.handle, *s.brush.object);
  if (s.font.object) r.Select(dc, s.font.handle, *s.font.object);
  if (s.clip) r.ClipRegion(dc, &*s.clip);
}

void StartRecording(HDC hdc, DeviceContext &dc) {
  const PrinterDevice &printer = *dc.printer;
  const SIZE pixels = printer.printable;
  const SIZE millimetres{static_cast<LONG>(pixels.cx * 254 / (printer.entry.dpi * 10)),
                         static_cast<LONG>(pixels.cy * 254 / (printer.entry.dpi * 10))};
  // The frame's inclusive corner is the raster's last pixel.
  const RECT frame{0, 0, static_cast<LONG>(MulDivRound(pixels.cx - 1, millimetres.cx * 100, pixels.cx)),
                   static_cast<LONG>(MulDivRound(pixels.cy - 1, millimetres.cy * 100, pixels.cy))};
  dc.recorder = NewEmfRecorder(&frame, "Velmora\0page\0", pixels, millimetres);
  dc.recorder->SetOwner(hdc);
  AddLiveRecorder(dc.recorder.get());
  RecordPresentState(dc);
}

// One copy of a page to the spool, with the bytes sent for the printer
// while the page was open.
bool SendPage(PrintSpool &spool, Surface &page, const PageGeometry &geometry, const std::vector<uint8_t> &record,
              const std::vector<uint8_t> &passthrough) {
  spool.BeginPage();
  if (!passthrough.empty() && !spool.Passthrough(passthrough.data(), passthrough.size())) return false;
  return spool.AddPage(page, geometry, record);
}

// The copies of an ended page beyond the first: one after another at once
// when the job is not collated; kept for the document's further rounds at
// its end when it is.
bool CopyPage(PrintJob &job, Surface &page, const PageGeometry &geometry, const std::vector<uint8_t> &record) {
  const std::vector<uint8_t> passthrough = std::exchange(job.pagePassthrough, {});
  if (job.copies <= 1) return true;
  if (job.collate) return job.kept.Keep(page, geometry, record, passthrough);
  for (int copy = 1; copy < job.copies; ++copy)
    if (!SendPage(*job.spool, page, geometry, record, passthrough)) return false;
  return true;
}

}  // namespace

LOGFONTA PrinterDeviceFont(const PrinterDevice &printer) {
  LOGFONTA log{};
  log.lfHeight = -MulDivRound(12, printer.entry.dpi, 72);
  log.lfWeight = FW_NORMAL;
  log.lfCharSet = ANSI_CHARSET;
  log.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  std::strncpy(log.lfFaceName, "Courier New", LF_FACESIZE - 1);
  return log;
}

bool UsesPrinterDeviceFont(const DeviceContext &dc) {
  return dc.printer && dc.state.font.handle == GetStockObject(DEVICE_DEFAULT_FONT);
}

DEVMODEA DefaultDevMode(const PrinterEntry &entry) {
  DEVMODEA mode{};
  std::strncpy(reinterpret_cast<char *>(mode.dmDeviceName), entry.name.c_str(), CCHDEVICENAME - 1);
  mode.dmSpecVersion = 0x320;
  mode.dmSize = sizeof(DEVMODEA);
  mode.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_COLOR |
                  DM_DUPLEX | DM_YRESOLUTION | DM_TTOPTION | DM_COLLATE;
  mode.dmOrientation = DMORIENT_PORTRAIT;
  mode.dmPaperSize = entry.papers.front();
  mode.dmCopies = 1;
  mode.dmCollate = DMCOLLATE_TRUE;
  mode.dmDefaultSource = DMBIN_AUTO;
  mode.dmPrintQuality = static_cast<short>(entry.dpi);
  mode.dmYResolution = static_cast<short>(entry.dpi);
  mode.dmColor = entry.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
  mode.dmDuplex = DMDUP_SIMPLEX;
  mode.dmTTOption = DMTT_DOWNLOAD;
  return mode;
}

std::shared_ptr<PrinterDevice> OpenPrinterDevice(LPCSTR name, const DEVMODEA *mode) {
  std::optional<PrinterEntry> entry = FindPrinter(name);
  if (!entry) {
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return nullptr;
  }
  auto printer = std::make_shared<PrinterDevice>();
  printer->entry = *entry;
  printer->mode = DefaultDevMode(*entry);
  ApplyGeometry(*printer);
  if (mode) MergeMode(*printer, *mode);
  return printer;
}

int PrinterDeviceCaps(const PrinterDevice &p, int index) {
  const int dpi = p.entry.dpi;
  switch (index) {
    case DRIVERVERSION: return 0x400;
    case TECHNOLOGY: return DT_RASPRINTER;
    case HORZSIZE: return static_cast<int>(p.printable.cx * 254 / (dpi * 10));
    case VERTSIZE: return static_cast<int>(p.printable.cy * 254 / (dpi * 10));
    case HORZRES: return p.printable.cx;
    case VERTRES: return p.printable.cy;
    case BITSPIXEL: return p.entry.color ? 24 : 1;
    case PLANES: return 1;
    case NUMBRUSHES: return -1;
    case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case NUMCOLORS: return p.entry.color ? -1 : 2;
    case ASPECTX: return dpi;
    case ASPECTY: return dpi;
    case ASPECTXY: return static_cast<int>(dpi * 1.41421356 + 0.5);
    case LOGPIXELSX: return dpi;
    case LOGPIXELSY: return dpi;
    case SIZEPALETTE: return 0;
    case NUMRESERVED: return 0;
    case COLORRES: return 24;
    case PHYSICALWIDTH: return p.geometry.sheet.cx;
    case PHYSICALHEIGHT: return p.geometry.sheet.cy;
    case PHYSICALOFFSETX: return p.geometry.offset.x;
    case PHYSICALOFFSETY: return p.geometry.offset.y;
    case RASTERCAPS: return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
    default: return 0;
  }
}

// ---- StartDocA ----
// The output is the DOCINFO's file when it names one, else the printer's
// port; a port "lp:QUEUE" spools into the temporary folder for that queue.
int StartDocA(HDC hdc, const DOCINFOA *docInfo) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindPrinterDC(hdc);
  if (!dc) return SP_ERROR;
  if (dc->job) {
    SetLastError(ERROR_BUSY);
    return SP_ERROR;
  }
  auto job = std::make_unique<PrintJob>();
  job->title = docInfo && docInfo->lpszDocName ? docInfo->lpszDocName : "";
  std::string output = docInfo && docInfo->lpszOutput && *docInfo->lpszOutput ? docInfo->lpszOutput : dc->printer->entry.port;
  std::string target;
  if (output.size() > 3 && strncasecmp(output.c_str(), "lp:", 3) == 0) {
    job->queue = output.substr(3);
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-print-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
      SetLastError(ERROR_CANNOT_MAKE);
      return SP_ERROR;
    }
    close(fd);
    job->queueFile = target = pattern;
  } else {
    target = OutputPath(output);
    if (target.empty()) return SP_ERROR;
  }
  switch (dc->printer->entry.kind) {
    case PrinterKind::Pdf: job->spool = NewPdfSpool(target, job->title); break;
    case PrinterKind::PostScript: job->spool = NewPostScriptSpool(target, job->title); break;
    case PrinterKind::Record: job->spool = NewRecordSpool(target); break;
    case PrinterKind::Unknown: SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER); return SP_ERROR;
  }
  dc->job = std::move(job);
  return 1;
}

// ---- StartPage ----
int StartPage(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindPrinterDC(hdc);
  if (!dc || !dc->job || dc->job->page) {
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  const SIZE size = dc->printer->printable;
  auto page = std::make_shared<Surface>(size.cx, size.cy, SurfaceFormat::Rgb32);
  for (int y = 0; y < size.cy; ++y) std::memset(page->row(y), 0xFF, static_cast<size_t>(size.cx) * 4);
  dc->job->page = std::move(page);
  PrintJob &job = *dc->job;
  if (!job.copiesTaken) {
    job.copiesTaken = true;
    job.copies = std::max<int>(1, dc->printer->mode.dmCopies);
    job.collate = dc->printer->mode.dmCollate != DMCOLLATE_FALSE;
  }
  if (dc->printer->entry.kind == PrinterKind::Record) StartRecording(hdc, *dc);
  dc->job->spool->BeginPage();
  return 1;
}

// ---- EndPage ----
int EndPage(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindPrinterDC(hdc);
  if (!dc || !dc->job || !dc->job->page) {
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  std::vector<uint8_t> record;
  if (dc->recorder) {
    record = dc->recorder->Finish(*dc);
    RemoveLiveRecorder(dc->recorder.get());
    dc->recorder.reset();
    HENHMETAFILE emf = SetEnhMetaFileBits(static_cast<UINT>(record.size()), record.data());
    const RECT all{0, 0, dc->printer->printable.cx, dc->printer->printable.cy};
    // The page plays onto the whole raster in its pixels, whatever mapping
    // and clip the drawing left behind (they are in the recording already).
    const int level = SaveDC(hdc);
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    SelectClipRgn(hdc, nullptr);
    const bool played = emf && PlayEnhMetaFile(hdc, emf, &all);
    RestoreDC(hdc, level);
    DeleteEnhMetaFile(emf);
    if (!played) {
      AbortDoc(hdc);
      return SP_ERROR;
    }
  }
  StartDrawing(*dc);
  FinishDrawing(*dc);  // cairo is told what our loops drew before the spool reads it
  const bool added = dc->job->spool->AddPage(*dc->job->page, dc->printer->geometry, record) &&
                     CopyPage(*dc->job, *dc->job->page, dc->printer->geometry, record);
  dc->job->page.reset();
  ++dc->job->pages;
  if (!added) {
    AbortDoc(hdc);
    SetLastError(ERROR_WRITE_FAULT);
    return SP_OUTOFDISK;
  }
  if (dc->printer->abortProc && !dc->printer->abortProc(hdc, 0)) {
    AbortDoc(hdc);
    return SP_APPABORT;
  }
  return 1;
}

// ---- EndDoc ----
// A page still open is ended first. A collated job then sends the document
// again for each further copy, asking the abort procedure after each page.
int EndDoc(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindPrinterDC(hdc);
  if (!dc || !dc->job) {
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  if (dc->job->page) {
    const int ended = EndPage(hdc);
    if (ended <= 0) return ended;
  }
  for (int copy = 1; dc->job->collate && copy < dc->job->copies; ++copy)
    for (size_t index = 0; index < dc->job->kept.count(); ++index) {
      KeptPage page;
      if (!dc->job->kept.Read(index, page) ||
          !SendPage(*dc->job->spool, *page.raster, page.geometry, page.record, page.passthrough)) {
        AbortDoc(hdc);
        SetLastError(ERROR_WRITE_FAULT);
        return SP_OUTOFDISK;
      }
      if (dc->printer->abortProc && !dc->printer->abortProc(hdc, 0)) {
        AbortDoc(hdc);
        return SP_APPABORT;
      }
    }
  std::unique_ptr<PrintJob> job = std::move(dc->job);
  bool done = job->spool->Finish();
  if (done && !job->queue.empty()) done = SendToQueue(job->queue, job->title, job->queueFile);
  job.reset();
  if (!done) {
    if (GetLastError() == 0) SetLastError(ERROR_WRITE_FAULT);
    return SP_ERROR;
  }
  return 1;
}

// ---- AbortDoc ----
int AbortDoc(HDC hdc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindPrinterDC(hdc);
  if (!dc || !dc->job) return SP_ERROR;
  if (dc->recorder) {
    RemoveLiveRecorder(dc->recorder.get());
    dc->recorder.reset();
  }
  dc->job.reset();  // the spool's scratch files and the queue file go with it
  return 1;
}

// ---- SetAbortProc ----
int SetAbortProc(HDC hdc, ABORTPROC proc) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindPrinterDC(hdc);
  if (!dc) return SP_ERROR;
  dc->printer->abortProc = proc;
  return 1;
}

// ---- Escape ----
int Escape(HDC hdc, int escape, int inSize, LPCSTR inData, LPVOID outData) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc || !dc->printer) return 0;
  const PrinterKind kind = dc->printer->entry.kind;
  switch (escape) {
    case QUERYESCSUPPORT: {
      if (inSize < static_cast<int>(sizeof(int)) || !inData) return 0;
      int asked;
      std::memcpy(&asked, inData, sizeof asked);
      return asked == QUERYESCSUPPORT || asked == GETTECHNOLOGY || asked == GETPHYSPAGESIZE ||
             (asked == PASSTHROUGH && kind == PrinterKind::PostScript);
    }
    case GETTECHNOLOGY: {
      if (!outData) return 0;
      const char *name = kind == PrinterKind::PostScript ? "PostScript" : kind == PrinterKind::Record ? "Record" : "PDF";
      std::memcpy(outData, name, std::strlen(name) + 1);
      static_cast<char *>(outData)[std::strlen(name) + 1] = '\0';  // the technology list ends with two NULs
      return 1;
    }
    case GETPHYSPAGESIZE: {
      if (!outData) return 0;
      const POINT sheet{dc->printer->geometry.sheet.cx, dc->printer->geometry.sheet.cy};
      std::memcpy(outData, &sheet, sizeof sheet);
      return 1;
    }
    case PASSTHROUGH: {
      if (kind != PrinterKind::PostScript || !dc->job || !inData || inSize < 2) return 0;
      WORD count;
      std::memcpy(&count, inData, sizeof count);
      if (count > inSize - 2) return SP_ERROR;
      const auto *bytes = reinterpret_cast<const uint8_t *>(inData) + 2;
      if (!dc->job->spool->Passthrough(bytes, count)) return SP_ERROR;
      std::vector<uint8_t> &kept = dc->job->pagePassthrough;
      if (dc->job->page && dc->job->copies > 1) kept.insert(kept.end(), bytes, bytes + count);
      return count;
    }
    default: return 0;
  }
}

// ---- ResetDCA ----
HDC ResetDCA(HDC hdc, const DEVMODEA *devMode) {
  RequireDrawingThread();
  std::shared_ptr<DeviceContext> dc = FindDC(hdc);
  if (!dc || !dc->printer || !devMode || (dc->job && dc->job->page)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  MergeMode(*dc->printer, *devMode);
  return hdc;
}
