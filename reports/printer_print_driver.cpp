/*
 * Prints through a GDI device context, turning calls for text, raw bytes and cursor moves into
 * positioned output on printer pages. PutText and PutRaw gather segments into m_printLine,
 * measured as they arrive, and FlushPrintLine later draws them on one shared baseline. Documents
 * and pages start only when output needs them, through BeginOutput, so the position (m_line,
 * m_column) counts from the page begun there. Page, paper and pitch settings follow the
 * application's printer object, read at Open and again on its change notices. Between MarkOutput
 * and RepeatMarkedOutput the output calls are written to a temporary file instead, and Replay then
 * feeds them back through the same methods.
 */
#include "reports/printer_print_driver.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <strings.h>
#include <memory>

#include "foundation/error_mappings.h"
#include "foundation/font_settings.h"
#include "foundation/temporary_names.h"
#include "platform/win32/kernel/file_management.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/tab_stops.h"
#include "objects/application_object.h"
#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/gdi/print/printer_config.h"
#include "reports/device_references.h"
#include "reports/print_state.h"
#include "reports/printer_font_choice.h"
#include "reports/printer_object.h"
#include "reports/printer_registry.h"
#include "script/vm/device_names.h"

namespace {

// Run-time errors: the printer cannot be opened; out of memory; no such
// network printer; the printer refused the job.
constexpr int kPrinterDriverCannotOpen = 20;
constexpr int kPrinterDriverNoMemory = 107;
constexpr int kPrinterDriverNoNetworkPrinter = 158;
constexpr int kPrinterDriverRefused = 196;
constexpr int kPrinterDriverNoPrinter = 266;
// Raised when the print quality changes on an open page; the next code serves duplex and paper
// source in the same situation.
constexpr int kPrinterDriverQualityPageOpen = 249;
constexpr int kPrinterDriverPageOpen = 250;
constexpr size_t kPrinterDriverNameLimit = 259;
constexpr size_t kPrinterDocumentNameLimit = 31;
// The resource library's document name a job takes when the output names none.
constexpr UINT kPrinterDefaultDocumentString = 31255;
// What ResetPagePosition applies again between pages. Duplex is not among them: it goes to the
// device at Open and when it changes.
constexpr uint32_t kPageSettingsMask = DM_ORIENTATION | DM_DEFAULTSOURCE | DM_PRINTQUALITY;
constexpr uint32_t kAllDeviceSettings = 0xFFFFFFFF;
constexpr int kPitchElite = 1, kPitchCondensed = 2;
// The resource library's fixed-pitch face the driver asks for until the
// printer names its own.
constexpr UINT kPrinterDefaultFaceString = 31222;

// The application's printer object, when there is one.
IOrvikPrinter *SysPrinter() {
  auto *application = GetInterfaceAs<IAppProps>(ApplicationObject(), IID_IAppProps);
  return application ? GetInterfaceAs<IOrvikPrinter>(application->GetPrinter(), IID_IOrvikPrinter) : nullptr;
}

// Keeps the driver from hearing the printer object's changes it makes
// itself, until the scope ends (an error's included).
class PrinterChangesPause {
 public:
  // The earlier value is put back rather than false, so a pause inside another pause does not end
  // the outer one.
  explicit PrinterChangesPause(bool &paused) : m_paused(paused), m_was(paused) { m_paused = true; }
  ~PrinterChangesPause() { m_paused = m_was; }
  PrinterChangesPause(const PrinterChangesPause &) = delete;
  PrinterChangesPause &operator=(const PrinterChangesPause &) = delete;

 private:
  bool &m_paused;
  bool m_was;
};

// Null gives an empty name, and a longer text is cut without an error.
std::string LimitedName(const char *text, size_t limit) {
  std::string name = text ? text : "";
  if (name.size() > limit) name.resize(limit);
  return name;
}

std::string PrinterDefaultDocumentName() {
  return LoadResourceText(kPrinterDefaultDocumentString, kPrinterDocumentNameLimit);
}

// The reserved byte is left out, since it has no part in choosing or drawing the font.
bool SameAttributes(const TextAttributes &a, const TextAttributes &b) {
  return a.fontNumber == b.fontNumber && a.style == b.style && a.colour == b.colour && a.passThrough == b.passThrough;
}

template <typename Make>
void StorePrinterDriver(IPrintDriver *&reference, Make make) {
  // The unique_ptr owns the driver until make has finished, so an error thrown while opening
  // destroys it and leaves the caller's reference unchanged.
  std::unique_ptr<CPrinterPrintDriver> driver(new (std::nothrow) CPrinterPrintDriver(ThePrintState().printerText));
  if (!driver) RaiseError(kPrinterDriverNoMemory);
  make(*driver);
  SetPrinterPrintsToFile(driver->PrintsToFile());
  reference = driver.release();
}

// The journal's records: a u32 kind, the u32 size of the payload, the
// payload. Long doubles are stored as their 10 bytes of 80-bit extended
// precision, attributes as 11 bytes (font number, style, reserved, colour,
// pass-through).
constexpr uint32_t kJournalEnd = 0x7700;
constexpr uint32_t kJournalRawChar = 0x7701;
constexpr uint32_t kJournalRaw = 0x7702;
constexpr uint32_t kJournalChar = 0x7703;
constexpr uint32_t kJournalText = 0x7704;
constexpr uint32_t kJournalColumn = 0x7705;
constexpr uint32_t kJournalLine = 0x7706;
constexpr uint32_t kJournalDeviceColumn = 0x7707;
constexpr uint32_t kJournalReturn = 0x7708;
constexpr uint32_t kJournalNewLine = 0x7709;
constexpr uint32_t kJournalLineFeed = 0x770A;
constexpr uint32_t kJournalNewPage = 0x770B;
static_assert(LDBL_MANT_DIG == 64, "the journal stores 80-bit extended long doubles");
constexpr size_t kJournalRealSize = 10;

template <typename T>
void PutJournalValue(std::string &payload, T value) {
  payload.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void PutJournalReal(std::string &payload, long double value) {
  // A long double takes more room in memory than its 10 significant bytes; only those are written,
  // so padding never reaches the file.
  char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &value, sizeof value);
  payload.append(bytes, kJournalRealSize);
}

// Null attributes are stored as default ones. The replay passes a pointer to those, which gives
// the same result, as AddText also replaces null by defaults. The order and widths here must match
// CJournalReader::Attributes.
void PutJournalAttributes(std::string &payload, const TextAttributes *given) {
  const TextAttributes attributes = given ? *given : TextAttributes{};
  PutJournalValue(payload, attributes.fontNumber);
  PutJournalValue(payload, attributes.style);
  PutJournalValue(payload, attributes.reserved);
  PutJournalValue(payload, attributes.colour);
  PutJournalValue(payload, attributes.passThrough);
}

// Reads the journal's values in order; a short record reads as zeros.
class CJournalReader {
 public:
  explicit CJournalReader(const std::string &payload) : m_payload(payload) {}
  template <typename T>
  T Value() {
    T value{};
    Bytes(&value, sizeof value);
    return value;
  }
  long double Real() {
    long double value = 0;
    // The bytes beyond the 10 stored ones stay zero before the copy back into the long double.
    char bytes[sizeof(long double)] = {};
    Bytes(bytes, kJournalRealSize);
    std::memcpy(&value, bytes, sizeof value);
    return value;
  }
  TextAttributes Attributes() {
    // Each field is read in its own statement, which fixes the order to the one
    // PutJournalAttributes writes.
    TextAttributes attributes;
    attributes.fontNumber = Value<int32_t>();
    attributes.style = Value<uint8_t>();
    attributes.reserved = Value<uint8_t>();
    attributes.colour = Value<uint8_t>();
    attributes.passThrough = Value<int32_t>();
    return attributes;
  }
  // A length larger than what is left is cut to the rest. m_at never passes the payload's end, so
  // the subtraction cannot wrap.
  std::string Text(size_t length) {
    length = std::min(length, m_payload.size() - m_at);
    std::string text = m_payload.substr(m_at, length);
    m_at += length;
    return text;
  }

 private:
  void Bytes(void *out, size_t count) {
    count = std::min(count, m_payload.size() - m_at);
    std::memcpy(out, m_payload.data() + m_at, count);
    m_at += count;
  }
  // Only a reference is kept, so the payload must outlive the reader.
  const std::string &m_payload;
  size_t m_at = 0;
};

bool IsPixelWrapStop(char c) {
  // Without the unsigned cast, bytes from 0x80 up could be negative, pass the test against 0x20
  // and split words at accented letters.
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

int MeasuredWidth(HDC dc, const char *text, size_t length) {
  // The extent starts at zero, so an empty text, or a measurement that fails, counts as no width.
  SIZE extent{};
  if (length) GetTextExtentPoint32(dc, text, static_cast<int>(length), &extent);
  return extent.cx;
}

// WrapToWidth in the DC's pixels: each word is measured once copied and
// kept when it fits (one that fits exactly ends the piece); a word alone
// that does not fit is shortened a byte at a time (keeping one) when words
// may break; blanks are added one at a time while they fit.
size_t WrapToPixelWidth(const char *text, size_t length, int pixelWidth, bool breakWords, HDC dc, uint16_t &consumed,
                        int32_t &notAtTab, int32_t &lineEnded, int &placedWidth, char *out, size_t outSize) {
  // Returns the bytes put in out, while consumed counts the input used, which may be more. With
  // 10-pixel characters and 30 pixels, "ABC DE" places "ABC" and consumes 4, as the blank after a
  // full piece is swallowed; "AB CDE" places "AB " and consumes 3; "ABCDE" gives "ABC" when words
  // may break.
  size_t placed = 0, at = 0;
  bool widthReached = false;
  notAtTab = 1;
  lineEnded = 0;
  placedWidth = 0;
  auto addBlanks = [&] {
    while (at < length && text[at] == ' ' && placed < outSize) {
      // The blank is written before it is measured, but placed grows only when it fits, so a
      // rejected one is not part of the piece.
      out[placed] = ' ';
      const int width = MeasuredWidth(dc, out, placed + 1);
      if (width > pixelWidth) return false;
      ++placed;
      ++at;
      placedWidth = width;
    }
    return true;
  };
  if (!addBlanks()) widthReached = true;
  while (!widthReached) {
    // Both positions are remembered so that a word that does not fit can be taken back whole.
    const size_t wordStart = at, placedBeforeWord = placed;
    while (at < length && placed < outSize && !IsPixelWrapStop(text[at])) out[placed++] = text[at++];
    if (placed > placedBeforeWord) {
      const int width = MeasuredWidth(dc, out, placed);
      if (width <= pixelWidth) {
        placedWidth = width;
        // The second condition holds when the copy stopped in the middle of a word because out is
        // full; the piece must end there too.
        if (width == pixelWidth || (at < length && !IsPixelWrapStop(text[at]))) widthReached = true;
      } else if (placedBeforeWord == 0 && breakWords) {
        while (placed > 1 && MeasuredWidth(dc, out, placed) > pixelWidth) --placed;
        // The input position moves back to match the shortened word. At least one byte stays even
        // if it is wider than the room, so a caller looping over the text still advances.
        at = wordStart + placed;
        placedWidth = MeasuredWidth(dc, out, placed);
        widthReached = true;
      } else {
        // The whole word is given back and becomes the start of the next piece.
        placed = placedBeforeWord;
        at = wordStart;
        widthReached = true;
      }
      if (widthReached) break;
    }
    if (at >= length) break;
    const char stop = text[at];
    if (stop == '\r' || stop == '\n') {
      ++at;
      // A CR LF or LF CR pair counts as one line end, while two equal characters are two, the
      // second being left for the next call.
      if (at < length && (text[at] == '\r' || text[at] == '\n') && text[at] != stop) ++at;
      lineEnded = 1;
      break;
    }
    // The tab is not consumed: PutSegment sees notAtTab as 0 and moves to the tab stop itself.
    if (stop == '\t') {
      notAtTab = 0;
      break;
    }
    // Past the first stop character no later word of this piece may be broken; it moves to the
    // next piece instead.
    breakWords = false;
    // Other control characters are consumed but not placed.
    if (stop != ' ') {
      ++at;
      continue;
    }
    if (!addBlanks() || placed >= outSize) widthReached = true;
  }
  // When the width ends the piece, the blanks and tabs behind it and one line end are swallowed as
  // well. Otherwise a line that exactly fills the width and then ends would leave an empty line
  // behind it. lineEnded stays 0 in this case.
  if (widthReached && notAtTab) {
    while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at < length && (text[at] == '\r' || text[at] == '\n')) {
      const char first = text[at++];
      if (at < length && (text[at] == '\r' || text[at] == '\n') && text[at] != first) ++at;
    }
  }
  consumed = static_cast<uint16_t>(at);
  return placed;
}

}  // namespace

// Splits the text at the first blank or comma: "abc,Tray One" gives driver "abc" and device "Tray
// One". Later separators stay in the device name, and without a separator the whole text is the
// driver name.
CPrinterPrintDriver::CPrinterPrintDriver(const std::string &printerText) {
  const size_t end = std::min(printerText.find_first_of(" ,"), printerText.size());
  m_driverName = printerText.substr(0, std::min(end, kPrinterDriverNameLimit));
  if (end < printerText.size()) m_deviceName = LimitedName(printerText.c_str() + end + 1, kPrinterDriverNameLimit);
  m_documentName = PrinterDefaultDocumentName();
  m_defaultFace = LoadResourceText(kPrinterDefaultFaceString, LF_FACESIZE - 1);
  ApplyPrinterObjectSettings();
  SubscribePrinterObject();
}

CPrinterPrintDriver::~CPrinterPrintDriver() {
  // The subscription holds a raw pointer to this object, so it ends before anything else is taken
  // down.
  UnsubscribePrinterObject();
  try {
    DropMark();
    Close(true);
  } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor cannot report; DeletePrintDriver closes first
  }
  // Needed when DropMark throws and Close is not reached; otherwise no device context is left and
  // this returns at once.
  ReleaseDC();
}

void CPrinterPrintDriver::GetDescription(char *buffer, size_t size) {
  CopyDriverText((m_deviceName + (m_port.empty() ? "" : " on " + m_port)).c_str(), buffer, size);
}

// Opens the device context and derives from it the sizes that the position arithmetic uses. An
// open driver is closed first, which ends its document. No document or page starts here; that
// waits for output.
int CPrinterPrintDriver::Open() {
  if (m_dc) Close(false);
  // A port for which CheckDeviceName gives 0 is treated as an output file. It is then kept from
  // CreateDC and handed to StartDocA as the job's output instead.
  m_printsToFile = !m_port.empty() && CheckDeviceName(m_port.c_str()) == 0;
  m_dc = CreateDC(m_driverName.c_str(), m_deviceName.c_str(), m_printsToFile || m_port.empty() ? nullptr : m_port.c_str(),
                  nullptr);
  if (!m_dc) {
    m_ready = 0;
    RaiseErrorText(kPrinterDriverCannotOpen, m_driverName.c_str());
  }
  m_ready = 1;
  m_documentStarted = false;
  // What changed while the driver was closed and not listening is taken
  // now, before any page is open.
  SubscribePrinterObject();
  ApplyPrinterObjectSettings();
  PublishPrinterPort();
  // The settings go to the device context before its metrics and page size are read below, because
  // paper and orientation can change those.
  ApplyDeviceSettings(kAllDeviceSettings);
  SelectObject(m_dc, GetStockObject(DEVICE_DEFAULT_FONT));
  m_defaultFont = true;
  // Zero makes CellsOf fall back to m_characterWidth until SelectAttributes has picked a
  // fixed-pitch font.
  m_pitchFontWidth = 0;
  m_attributesSelected = false;
  TEXTMETRICA metrics{};
  GetTextMetrics(m_dc, &metrics);
  char face[LF_FACESIZE] = {};
  if (GetTextFace(m_dc, sizeof face, face) > 0 && face[0]) m_defaultFace = face;
  m_lineHeight = std::max<int>(metrics.tmHeight, 1);
  // Negative on purpose: GDI takes a negative height as the character height without internal
  // leading. A cell of 50 with 10 of leading gives -40.
  m_fontHeight = metrics.tmInternalLeading - metrics.tmHeight;
  const int dpiX = GetDeviceCaps(m_dc, LOGPIXELSX), dpiY = GetDeviceCaps(m_dc, LOGPIXELSY);
  // Three points in device pixels: at 600 dpi, 600 * 3 / 72 = 25. Device y grows downwards, so
  // lowered text adds the offset and raised text subtracts it.
  m_loweredOffset = dpiY * 3 / 72;
  m_raisedOffset = -m_loweredOffset;
  // Column widths for 10, 12 and 17.6 characters to the inch. At 600 dpi these are 60, 50 and
  // about 34.09 pixels; the fractions are kept so that far columns do not drift.
  m_picaWidth = dpiX / 10.0L;
  m_eliteWidth = dpiX / 12.0L;
  m_condensedWidth = dpiX * 10 / 176.0L;
  m_characterWidth = m_pitchMode == kPitchElite ? m_eliteWidth : m_pitchMode == kPitchCondensed ? m_condensedWidth
                                                                                                : m_picaWidth;
  m_pageWidth = GetDeviceCaps(m_dc, HORZRES);
  m_pageHeight = GetDeviceCaps(m_dc, VERTRES);
  SyncPageLength();
  m_printLine = CPrintLine{};
  m_printLine.height = m_lineHeight;
  SetPrinterPrintsToFile(m_printsToFile);
  // With no document started this only marks a page as pending and zeroes the position; the device
  // settings are not applied a second time.
  ResetPagePosition();
  return 1;
}

// Can be called repeatedly. The stock font is selected before DeleteObject, because GDI does not
// delete a font properly while it is selected into a device context. Text gathered but not drawn
// is dropped.
void CPrinterPrintDriver::ReleaseDC() {
  if (!m_dc) return;
  SelectObject(m_dc, GetStockObject(DEVICE_DEFAULT_FONT));
  if (m_font) DeleteObject(m_font);
  m_font = nullptr;
  m_defaultFont = true;
  m_pitchFontWidth = 0;
  m_attributesSelected = false;
  DeleteDC(m_dc);
  m_dc = nullptr;
  m_printLine = CPrintLine{};
}

// Ends the document, if one is started, and releases the device context even when ending it
// throws. With noEofMark false, a print-to-file driver that never printed still sends an empty
// job. On a driver that is not open it returns 1 and leaves the subscription as it is.
int CPrinterPrintDriver::Close(bool noEofMark) {
  if (!m_dc) return 1;
  try {
    if (m_documentStarted) {
      EndDocument();
    } else if (!noEofMark && m_printsToFile && m_ready) {
      // An unused print-to-file driver still hands its printer an (empty)
      // job; the window layer's printers make no file of a job without
      // pages, and that refusal is no error of the program's.
      DOCINFOA job{};
      job.cbSize = sizeof job;
      const std::string name = PrinterDefaultDocumentName();
      job.lpszDocName = name.c_str();
      job.lpszOutput = m_port.c_str();
      if (StartDocA(m_dc, &job) >= 0) EndDoc(m_dc);
    }
  } catch (...) {
    ReleaseDC();
    m_ready = 1;
    UnsubscribePrinterObject();
    throw;
  }
  ReleaseDC();
  // Clears an earlier refusal. Output still cannot start before Open, since the methods that print
  // also check m_dc.
  m_ready = 1;
  UnsubscribePrinterObject();
  return 1;
}

// Raises the error for the first refusal only. From then on m_ready is 0 and the output methods
// return 0 quietly until Close or Open sets it again. The false returned becomes 0 in callers that
// return int.
bool CPrinterPrintDriver::Refused() {
  const bool first = m_ready != 0;
  m_ready = 0;
  if (first) RaiseErrorText(kPrinterDriverRefused, m_deviceName.c_str());
  return false;
}

// Returns 0 if a document is already started. A null or empty name is replaced by the default one,
// and a long name is cut to kPrinterDocumentNameLimit.
int CPrinterPrintDriver::StartDocument(const char *name) {
  if (!m_ready || m_documentStarted || !m_dc) return 0;
  m_documentName = name && *name ? LimitedName(name, kPrinterDocumentNameLimit) : PrinterDefaultDocumentName();
  DOCINFOA job{};
  job.cbSize = sizeof job;
  job.lpszDocName = m_documentName.c_str();
  job.lpszOutput = m_printsToFile ? m_port.c_str() : nullptr;
  if (StartDocA(m_dc, &job) < 0) return Refused();
  // StartPage waits until the first output, so settings can still change before the page opens.
  m_pagePending = true;
  m_column = m_line = 0;
  m_documentStarted = true;
  SetTextAlign(m_dc, TA_BASELINE);
  return 1;
}

int CPrinterPrintDriver::EndDocument() {
  if (!m_ready || !m_documentStarted || !m_dc) return 0;
  // No pending page means that one is open and may hold undrawn text. NewPage draws it and ends
  // the page, and has to run while the document still counts as started, or BeginOutput would
  // start another.
  if (!m_pagePending) NewPage();
  m_documentStarted = false;
  if (EndDoc(m_dc) < 0) return Refused();
  return 1;
}

int CPrinterPrintDriver::AbortDocument() {
  if (!m_ready || !m_documentStarted || !m_dc) return 0;
  m_documentStarted = false;
  AbortDoc(m_dc);
  // Gathered text is dropped rather than drawn, so that it does not turn up in the next document.
  m_printLine.segments.clear();
  return 1;
}

// Called before anything is placed on the page: starts a document under the default name if there
// is none, then the pending page. Returns 0 once the printer has refused the job.
int CPrinterPrintDriver::BeginOutput() {
  if (!m_ready) return 0;
  if (!m_documentStarted && !StartDocument(PrinterDefaultDocumentName().c_str())) return 0;
  return StartPageIfPending() ? 1 : 0;
}

bool CPrinterPrintDriver::StartPageIfPending() {
  if (!m_pagePending) return true;
  if (!m_ready || !m_documentStarted || !m_dc) return false;
  m_pagePending = false;
  if (StartPage(m_dc) < 0) return Refused();
  SetTextAlign(m_dc, TA_BASELINE);
  // Starting a page zeroes the position, so a move to a line or column made while the page was
  // pending is lost unless BeginOutput came first.
  m_line = m_column = 0;
  return true;
}

// Does not draw the gathered line. NewPage flushes beforehand, while NewLine and SetPageLength
// rely on the line being carried over to the next page.
bool CPrinterPrintDriver::EndPageAndReset() {
  if (!m_ready || !m_dc) return false;
  if (EndPage(m_dc) < 0) return Refused();
  ResetPagePosition();
  return true;
}

void CPrinterPrintDriver::ResetPagePosition() {
  m_pagePending = true;
  m_line = m_column = 0;
  // Between EndPage and the next StartPage the page-level settings are applied again, so the
  // coming page uses the printer object's current ones.
  if (m_ready && m_documentStarted && m_dc) ApplyDeviceSettings(kPageSettingsMask);
}

void CPrinterPrintDriver::ApplyDeviceSettings(uint32_t fieldMask) {
  IOrvikPrinter *printer = SysPrinter();
  if (!printer || !m_dc) return;
  // The driver's own font is taken out while the device mode is applied and selected again
  // afterwards, if there is one.
  SelectObject(m_dc, GetStockObject(DEVICE_DEFAULT_FONT));
  printer->ApplyDeviceModeToDC(m_dc, fieldMask);
  if (!m_defaultFont && m_font) SelectObject(m_dc, m_font);
}

// Compares the printer object's values with the driver's copies and applies only what differs.
// Duplex, paper source and quality cannot change on an open page: the old value is written back to
// the object and an error raised. Page length and pitch may change at any time.
void CPrinterPrintDriver::ApplyPrinterObjectSettings() {
  IOrvikPrinter *printer = SysPrinter();
  if (!printer) return;
  // Comes before pageOpen is worked out, since a shorter page can end the current page and begin
  // another.
  SetPageLength(printer->PageLength(0, 0));
  const bool pageOpen = Usable() && m_documentStarted && !m_pagePending;
  // A refused change is undone on the printer object without hearing it.
  auto refuse = [&](int error, auto setter, int32_t kept) {
    PrinterChangesPause paused(m_printerChangesPaused);
    (printer->*setter)(kept, 1);
    RaiseError(error);
  };
  const int32_t duplex = printer->Duplex(0, 0);
  if (duplex != m_duplex) {
    if (pageOpen) refuse(kPrinterDriverPageOpen, &IOrvikPrinter::Duplex, m_duplex);
    m_duplex = duplex;
    ApplyDeviceSettings(DM_DUPLEX);
  }
  const int32_t source = printer->PaperSource(0, 0);
  if (source != m_paperSource) {
    if (pageOpen) refuse(kPrinterDriverPageOpen, &IOrvikPrinter::PaperSource, m_paperSource);
    m_paperSource = source;
    ApplyDeviceSettings(DM_DEFAULTSOURCE);
    if (m_dc) {
      // Another paper source can mean another printable area. The height read here replaces the
      // one that SetPageLength set above.
      m_pageWidth = GetDeviceCaps(m_dc, HORZRES);
      m_pageHeight = GetDeviceCaps(m_dc, VERTRES);
    }
  }
  // Resolutions 1 and 2 name no print quality of their own.
  const int32_t quality = printer->Resolution(0, 0);
  if (quality > 2 && quality != m_quality) {
    if (pageOpen) refuse(kPrinterDriverQualityPageOpen, &IOrvikPrinter::Resolution, m_quality);
    m_quality = quality;
    ApplyDeviceSettings(DM_PRINTQUALITY);
  }
  const int pitch = printer->Pitch(0, 0);
  if (pitch != m_pitchMode) {
    // Text gathered so far must be drawn while m_pitchMode still has the old value, because
    // DrawPrintLine selects fonts again by the current pitch.
    if (m_dc && m_documentStarted) FlushPrintLine();
    m_pitchMode = pitch;
    m_characterWidth = pitch == kPitchElite ? m_eliteWidth : pitch == kPitchCondensed ? m_condensedWidth : m_picaWidth;
  }
}

// Tells the printer object how many whole lines fit: 6650 pixels with 100-pixel lines give 66.
// Hearing that change would lead back to SetPageLength and cut m_pageHeight to 6600, hence the
// pause.
void CPrinterPrintDriver::SyncPageLength() {
  IOrvikPrinter *printer = SysPrinter();
  PrinterChangesPause paused(m_printerChangesPaused);
  if (printer && m_lineHeight > 0) printer->PageLength(m_pageHeight / m_lineHeight, 1);
}

void CPrinterPrintDriver::PublishPrinterPort() {
  IOrvikPrinter *printer = SysPrinter();
  if (!printer) return;
  // Without a port of its own the driver publishes the first port listed for the device. m_port
  // stays empty, so Open still passes no port to CreateDC.
  std::string port = m_port;
  if (port.empty()) {
    const std::vector<std::string> ports = GetPrinterPorts(m_deviceName.c_str());
    if (!ports.empty()) port = ports.front();
  }
  PrinterChangesPause paused(m_printerChangesPaused);
  printer->PortName(port.c_str(), 1);
}

// Does nothing while already subscribed, so both the constructor and Open may call it. The
// notifier receives this as the target, which must be withdrawn before the driver is destroyed.
void CPrinterPrintDriver::SubscribePrinterObject() {
  if (m_printerNotify) return;
  auto *application = GetInterfaceAs<IAppProps>(ApplicationObject(), IID_IAppProps);
  ISupports *printer = application ? application->GetPrinter() : nullptr;
  m_printerNotify = printer ? GetInterfaceAs<INotify>(printer, IID_INotify) : nullptr;
  if (m_printerNotify)
    m_printerCookie = m_printerNotify->Advise(kNotifyChanges | kNotifyOwnerGone, &PrinterObjectChanged, this);
}

void CPrinterPrintDriver::UnsubscribePrinterObject() {
  if (!m_printerNotify) return;
  m_printerNotify->Unadvise(m_printerCookie);
  m_printerNotify = nullptr;
  m_printerCookie = -1;
}

// A code of exactly 2 says that the notifier is going away; bit 0 says that a property changed.
// Changes the driver makes itself are ignored through m_printerChangesPaused.
void CPrinterPrintDriver::PrinterObjectChanged(void *target, ISupports *, int code) {
  auto *driver = static_cast<CPrinterPrintDriver *>(target);
  if (code == 2) {
    // The printer object's notifier is going: nothing is left to unsubscribe from.
    driver->m_printerNotify = nullptr;
    driver->m_printerCookie = -1;
    return;
  }
  if ((code & 1) && !driver->m_printerChangesPaused) driver->ApplyPrinterObjectSettings();
}

// Makes the font for the attributes current in the device context. A font number found in the font
// map gives that font; number 0 or an unknown number gives a fixed-pitch font for the current
// pitch. Null stands for default attributes.
void CPrinterPrintDriver::SelectAttributes(const TextAttributes *given) {
  const TextAttributes attributes = given ? *given : TextAttributes{};
  if (!m_dc) return;
  // Keeps the current font when nothing relevant changed. Font number 0 also depends on the pitch,
  // so the pitch mode it was selected under must still match.
  if (!m_defaultFont && m_attributesSelected && SameAttributes(attributes, m_currentAttributes) &&
      (attributes.fontNumber != 0 || m_selectedPitchMode == m_pitchMode))
    return;
  LOGFONTA request{};
  FontMap &fonts = GetFontMap();
  const auto numbered = attributes.fontNumber ? fonts.find(static_cast<int16_t>(attributes.fontNumber)) : fonts.end();
  if (numbered != fonts.end()) {
    const CFontInfo &font = *numbered->second;
    std::strncpy(request.lfFaceName, font.face, LF_FACESIZE - 1);
    request.lfCharSet = font.charSet;
    request.lfPitchAndFamily = font.family;
    request.lfStrikeOut = (font.flags & kFontStrikeOut) ? 1 : 0;
    // A positive height asks GDI for the cell height: 12 points at 600 dpi are 600 * 12 / 72 = 100
    // pixels.
    request.lfHeight = GetDeviceCaps(m_dc, LOGPIXELSY) * font.pointSize / 72;
    EnumFontFamilies(m_dc, request.lfFaceName, EnumPrFontsProc, reinterpret_cast<LPARAM>(&request));
  } else {
    // The pitch's width in the best fixed-pitch font the printer offers.
    request.lfWidth = static_cast<LONG>(m_characterWidth);
    request.lfWeight = (attributes.style & kStyleBold) ? FW_BOLD : FW_NORMAL;
    request.lfItalic = (attributes.style & kStyleItalic) ? 1 : 0;
    request.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    request.lfCharSet = OEM_CHARSET;
    std::strncpy(request.lfFaceName, m_defaultFace.c_str(), LF_FACESIZE - 1);
    ResetPrinterFontScore();
    EnumFontFamilies(m_dc, nullptr, EnumPrinterFontsProc, reinterpret_cast<LPARAM>(&request));
    // Set after the enumeration, which works on the same request, so the height measured in Open
    // wins over anything the callback left there. The style fields below are set again for the
    // same reason.
    request.lfHeight = m_fontHeight;
  }
  request.lfWeight = (attributes.style & kStyleBold) ? FW_BOLD : FW_NORMAL;
  request.lfItalic = (attributes.style & kStyleItalic) ? 1 : 0;
  request.lfUnderline = (attributes.style & kStyleUnderline) ? 1 : 0;
  request.lfOutPrecision = 2;
  request.lfClipPrecision = 0;
  request.lfQuality = 0;
  HFONT font = CreateFontIndirect(&request);
  // The new font is selected before the old one is deleted, because a selected font must not be
  // deleted. If none could be created the stock font is used, and m_defaultFont makes the next
  // call try again.
  SelectObject(m_dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEVICE_DEFAULT_FONT));
  if (m_font) DeleteObject(m_font);
  m_font = font;
  m_defaultFont = font == nullptr;
  // The enumerated width is kept only for the fixed-pitch choice; with a numbered font CellsOf
  // uses the nominal column width.
  m_pitchFontWidth = font && numbered == fonts.end() ? request.lfWidth : 0;
  m_currentAttributes = attributes;
  m_selectedPitchMode = m_pitchMode;
  m_attributesSelected = true;
}

// Returns the width in pixels for text, but the byte count for pass-through data, which is not
// measured. The line height is the largest ascent plus the largest descent: ascents 40 and 60 with
// descents 10 and 15 give 75, so mixed fonts share a baseline without clipping.
int CPrinterPrintDriver::AddSegment(const char *bytes, size_t length, int x, const TextAttributes &attributes) {
  int width = static_cast<int>(length);
  if (!attributes.passThrough) {
    SelectAttributes(&attributes);
    TEXTMETRICA metrics{};
    GetTextMetrics(m_dc, &metrics);
    m_printLine.maxAscent = std::max<int>(m_printLine.maxAscent, metrics.tmAscent);
    m_printLine.maxDescent = std::max<int>(m_printLine.maxDescent, metrics.tmDescent);
    SIZE extent{};
    GetTextExtentPoint32(m_dc, bytes, static_cast<int>(length), &extent);
    width = extent.cx;
  }
  m_printLine.segments.push_back({static_cast<int16_t>(x), attributes, std::string(bytes, length)});
  // A line holding only pass-through data has no ascent or descent and keeps the height it had.
  if (m_printLine.maxAscent + m_printLine.maxDescent > 0)
    m_printLine.height = m_printLine.maxAscent + m_printLine.maxDescent;
  return width;
}

// Turns pixels into columns by the real width of the selected fixed-pitch font. If 50 pixels were
// asked for and the font has 48, five characters measure 240 and count as 5 columns, not 4.8. It
// describes the font selected last, so selection has to come first.
long double CPrinterPrintDriver::CellsOf(int width) const {
  return m_pitchFontWidth > 0 ? static_cast<long double>(width) / m_pitchFontWidth : width / m_characterWidth;
}

int CPrinterPrintDriver::AddText(const char *bytes, size_t length, const TextAttributes *attributes) {
  if (length == 0) return 1;
  const TextAttributes given = attributes ? *attributes : TextAttributes{};
  // Selects the font as well as measuring, so it must run before CellsOf. The position moves now,
  // though the text is drawn only at the next flush.
  const int width = AddSegment(bytes, length, GetDeviceColumn(), given);
  m_column += given.passThrough ? width / m_characterWidth : CellsOf(width);
  return 1;
}

bool CPrinterPrintDriver::FlushPrintLine() {
  if (!m_ready || !m_documentStarted || !m_dc) return false;
  return DrawPrintLine(0, static_cast<int>(m_line * m_lineHeight));
}

// Draws the segments in the order they were added, with y as the top of the line. After one fails
// the rest are skipped, and all are cleared either way so that nothing is drawn twice. An empty
// line counts as drawn.
bool CPrinterPrintDriver::DrawPrintLine(int x, int y) {
  SetTextAlign(m_dc, TA_BASELINE);
  const int baseline = y + m_printLine.maxAscent;
  bool drawn = true;
  for (const CPrintLine::Segment &segment : m_printLine.segments) {
    if (!drawn) continue;
    if (segment.attributes.passThrough) {
      drawn = Escape(m_dc, PASSTHROUGH, static_cast<int>(segment.text.size()), segment.text.data(), nullptr) > 0;
      continue;
    }
    // Selected again because other segments may have changed the font since this one was measured.
    SelectAttributes(&segment.attributes);
    const int offset = (segment.attributes.style & kStyleRaised)    ? m_raisedOffset
                       : (segment.attributes.style & kStyleLowered) ? m_loweredOffset
                                                                    : 0;
    drawn = TextOut(m_dc, x + segment.x, baseline + offset, segment.text.data(), static_cast<int>(segment.text.size()));
  }
  m_printLine.segments.clear();
  // The height is not reset, so a NewLine without new text advances by the last line's height.
  m_printLine.maxAscent = m_printLine.maxDescent = 0;
  return drawn;
}

int CPrinterPrintDriver::PutChar(char character, uint32_t flags, const TextAttributes *attributes) {
  if (m_recording) {
    std::string payload(1, character);
    // Character, flags, attributes: Replay reads them back in this order.
    PutJournalValue(payload, flags);
    PutJournalAttributes(payload, attributes);
    return Journal(kJournalChar, payload);
  }
  return PutText(&character, 1, flags, attributes);
}

int CPrinterPrintDriver::PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *attributes) {
  if (m_recording) {
    std::string payload;
    PutJournalValue(payload, static_cast<uint32_t>(length));
    payload.append(bytes, length);
    PutJournalValue(payload, flags);
    PutJournalAttributes(payload, attributes);
    return Journal(kJournalText, payload);
  }
  if (!Usable() || !BeginOutput()) return 0;
  // Without the flag, tab characters stay in the segment as ordinary bytes.
  if (!(flags & kOutputExpandTabs)) return AddText(bytes, length, attributes);
  size_t at = 0;
  while (at < length) {
    // The run is empty when a tab comes first or follows another; AddText accepts that and adds
    // nothing.
    const size_t run = std::find(bytes + at, bytes + length, '\t') - (bytes + at);
    AddText(bytes + at, run, attributes);
    at += run;
    if (at < length) {
      GoToColumn(NextTabStop(m_column));
      ++at;
    }
  }
  return 1;
}

// Queues bytes for the PASSTHROUGH escape, which expects a 16-bit count in front of the data: 3
// bytes become a segment of 5. Anything beyond 65535 bytes is cut. The column does not move.
int CPrinterPrintDriver::PutRaw(const char *bytes, size_t length) {
  if (m_recording) {
    std::string payload;
    PutJournalValue(payload, static_cast<uint32_t>(length));
    return Journal(kJournalRaw, payload.append(bytes, length));
  }
  if (!Usable() || !BeginOutput()) return 0;
  std::string counted(2, '\0');
  const auto count = static_cast<uint16_t>(std::min<size_t>(length, UINT16_MAX));
  std::memcpy(counted.data(), &count, 2);
  counted.append(bytes, count);
  TextAttributes raw;
  raw.passThrough = 1;
  AddSegment(counted.data(), counted.size(), 0, raw);
  return 1;
}

int CPrinterPrintDriver::PutRawChar(char character) {
  if (m_recording) return Journal(kJournalRawChar, std::string(1, character));
  if (!Usable() || !BeginOutput()) return 0;
  FlushPrintLine();  // the byte follows the text before it
  // The byte itself is only queued and goes out at the next flush.
  return PutRaw(&character, 1);
}

int CPrinterPrintDriver::CarriageReturn() {
  if (m_recording) return Journal(kJournalReturn, "");
  if (!BeginOutput()) return 0;
  // Only the column goes back. Segments already gathered stay, so the text that follows is printed
  // over them on the same line.
  return GoToColumn(0);
}

int CPrinterPrintDriver::NewLine() {
  if (m_recording) return Journal(kJournalNewLine, "");
  const int height = m_printLine.height > 0 ? m_printLine.height : m_lineHeight;
  if (Usable() && !m_pagePending && m_pageHeight < height + m_line * m_lineHeight) {
    EndPageAndReset();
    StartPageIfPending();
  }
  if (!Usable() || !BeginOutput() || !FlushPrintLine()) return 0;
  m_line += static_cast<long double>(height) / m_lineHeight;
  m_column = 0;
  return 1;
}

int CPrinterPrintDriver::LineFeed() {
  if (m_recording) return Journal(kJournalLineFeed, "");
  // Saved because NewLine sets the column to 0. Only the whole part comes back, so 12.7 becomes
  // 12.
  const long double column = m_column;
  const int result = NewLine();
  m_column = static_cast<long double>(static_cast<int64_t>(column));
  return result;
}

int CPrinterPrintDriver::NewPage() {
  if (m_recording) return Journal(kJournalNewPage, "");
  // Starts the pending page if there is one, so two calls in a row print a blank page. The page
  // after this one waits for further output.
  if (!Usable() || !BeginOutput()) return 0;
  FlushPrintLine();
  return EndPageAndReset() ? 1 : 0;
}

int CPrinterPrintDriver::GoToColumn(long double column) {
  if (m_recording) {
    std::string payload;
    PutJournalReal(payload, column);
    return Journal(kJournalColumn, payload);
  }
  m_column = column;
  return 1;
}

int CPrinterPrintDriver::GoToLine(long double line) {
  if (m_recording) {
    std::string payload;
    PutJournalReal(payload, line);
    return Journal(kJournalLine, payload);
  }
  // Does not flush: text already gathered would be drawn at the new line, which is why TextAt
  // flushes first.
  m_line = line;
  return 1;
}

// Prints at a given cell. Runs that end at a control character go through a recursive call, which
// sees none itself and so goes just one level deep. "AB\r\nCD" draws "AB", returns to column 0,
// moves down a line and draws "CD".
int CPrinterPrintDriver::TextAt(long double line, long double column, const char *bytes, size_t length) {
  if (!Usable() || !BeginOutput()) return 0;
  // BeginOutput has already run here; in the other order, starting the page would wipe out the
  // line and column set below.
  FlushPrintLine();
  GoToLine(line);
  GoToColumn(column);
  size_t start = 0;
  for (size_t at = 0; at < length; ++at) {
    const char c = bytes[at];
    if (c != '\r' && c != '\n' && c != '\f') continue;
    if (at > start && !TextAt(m_line, m_column, bytes + start, at - start)) return 0;
    const int done = c == '\r' ? CarriageReturn() : c == '\n' ? LineFeed() : NewPage();
    if (!done) return 0;
    start = at + 1;
  }
  if (start >= length) return 1;
  // The last run is drawn at once, top-aligned at the cell.
  const UINT alignment = SetTextAlign(m_dc, TA_TOP | TA_LEFT);
  SelectAttributes(nullptr);
  const int x = GetDeviceColumn(), y = static_cast<int>(m_line * m_lineHeight);
  const BOOL drawn = TextOut(m_dc, x, y, bytes + start, static_cast<int>(length - start));
  SIZE extent{};
  GetTextExtentPoint32(m_dc, bytes + start, static_cast<int>(length - start), &extent);
  // Uses the font that SelectAttributes chose above, so the column agrees with the text just
  // drawn.
  m_column += CellsOf(extent.cx);
  SetTextAlign(m_dc, alignment);
  return drawn ? 1 : 0;
}

int CPrinterPrintDriver::SetDevice(const char *port) {
  // Read before Close clears them. A document that was running is ended on the old port and begun
  // again under the same name on the new one.
  const bool documentStarted = m_documentStarted, wasOpen = m_dc != nullptr;
  if (wasOpen) Close(false);
  m_port = LimitedName(port, kPrinterDriverNameLimit);
  if (wasOpen) {
    Open();
    if (documentStarted) StartDocument(m_documentName.c_str());
  }
  return 1;
}

// Returns 0 with the old names restored when no device context can be created for the new ones. An
// open driver is closed and opened again; unlike SetDevice, it does not start a new document.
int CPrinterPrintDriver::SetDriverAndDevice(const char *driver, const char *device) {
  if (!driver || !device) return 0;
  const bool wasOpen = m_dc != nullptr;
  if (wasOpen) Close(false);
  // The previous names are kept whole, so that going back opens the same
  // printer.
  const std::string previousDriver = m_driverName, previousDevice = m_deviceName;
  m_driverName = LimitedName(driver, kPrinterDriverNameLimit);
  m_deviceName = LimitedName(device, kPrinterDriverNameLimit);
  HDC probe = CreateDC(m_driverName.c_str(), m_deviceName.c_str(), nullptr, nullptr);
  if (!probe) {
    m_driverName = previousDriver;
    m_deviceName = previousDevice;
    if (wasOpen) Open();
    return 0;
  }
  DeleteDC(probe);
  if (wasOpen) Open();
  return 1;
}

int CPrinterPrintDriver::SetDriverDeviceAndPort(const char *driver, const char *device, const char *port) {
  const std::string previousPort = m_port;
  // Set before SetDriverAndDevice, which may open the printer and then uses m_port.
  m_port = LimitedName(port, kPrinterDriverNameLimit);
  if (SetDriverAndDevice(driver, device)) return 1;
  m_port = previousPort;
  return 0;
}

int CPrinterPrintDriver::SetLine(long double line) {
  // Unlike GoToLine this acts at once even while recording, and leaves nothing in the journal.
  m_line = line;
  return 1;
}

long double CPrinterPrintDriver::GetLineHeight() {
  // In basic lines, so 150 pixels over a basic 100 give 1.5, and 1 while no height is known.
  return m_lineHeight > 0 && m_printLine.height > 0 ? static_cast<long double>(m_printLine.height) / m_lineHeight : 1;
}

int CPrinterPrintDriver::SetDeviceColumn(int32_t x) {
  if (m_recording) {
    std::string payload;
    // Stored as unsigned and cast back in Replay, which keeps a negative x intact.
    PutJournalValue(payload, static_cast<uint32_t>(x));
    return Journal(kJournalDeviceColumn, payload);
  }
  m_column = x / m_characterWidth;
  return 1;
}

// Converts lines to pixels: 60 lines of 100 pixels make 6000. If the position is already below the
// new bottom, the page ends and the gathered line goes on to the next one.
int CPrinterPrintDriver::SetPageLength(long double lines) {
  m_pageHeight = static_cast<int>(lines * m_lineHeight);
  if (Usable() && !m_pagePending && m_line * m_lineHeight > m_pageHeight) {
    EndPageAndReset();
    StartPageIfPending();
  }
  return 1;
}

// Prints as much of the text as fits the requested width and returns the number of input bytes
// used; the caller can go on from there. lineEnded tells whether the last piece stopped at a line
// end.
int CPrinterPrintDriver::PutSegment(SegmentRequest *request) {
  // WrapToPixelWidth measures with whatever font is selected, so the request's font must be
  // current first.
  SelectAttributes(&request->attributes);
  if (!Usable() || !BeginOutput()) return 0;
  // As on a character device, in the printer's pixels: each piece cut to
  // the room left between the device column and the end of the segment.
  const long double endColumn = m_column + request->width;
  const int endX = GetDeviceColumn() + static_cast<int>(m_characterWidth * request->width);
  bool firstPiece = request->breakWords & 1;
  size_t used = 0;
  const size_t length = request->length;
  for (;;) {
    const int room = std::max(endX - GetDeviceColumn(), 0);
    uint16_t consumed = 0;
    int32_t notAtTab = 1, lineEnded = 0;
    int placedWidth = 0;
    char piece[kWrapBufferSize];
    const size_t placed = WrapToPixelWidth(request->text + used, length - used, room, firstPiece, m_dc, consumed,
                                           notAtTab, lineEnded, placedWidth, piece, sizeof piece);
    used += consumed;
    request->lineEnded = lineEnded;
    // Nothing placed normally ends the segment. The exception is a tab right at the start of the
    // piece, which the loop below still has to handle.
    if (placed == 0 && (consumed > 0 || used >= length || request->text[used] != '\t')) break;
    firstPiece = false;
    // Moves m_column, so the next turn works with the smaller room.
    if (placed) PutText(piece, placed, request->flags, &request->attributes);
    bool full = false;
    while (used < length && request->text[used] == '\t' && !full) {
      const long double stop = NextTabStop(m_column);
      // For a segment ending at column 20, a stop at 16 is moved to, while one at 24 ends the
      // segment. That tab is still consumed, so the next segment does not begin with it.
      if (stop < endColumn) {
        GoToColumn(stop);
      } else {
        full = true;
      }
      ++used;
    }
    if (notAtTab || full) break;
  }
  return static_cast<int>(used);
}

// Starts recording to a temporary file: from here on the output methods write records instead of
// printing. A mark already set is dropped and what it recorded is never printed.
int CPrinterPrintDriver::MarkOutput() {
  if (m_recording) DropMark();
  CFileName name;
  if (!MakeTempFileName(name, "Temp")) return 0;
  m_journalName = name.Text();
  CFileException failure;
  if (!m_journal.Open(m_journalName.c_str(), CFile::modeReadWrite | CFile::shareExclusive, &failure)) {
    DeleteFileA(m_journalName.c_str());
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, CFile::modeReadWrite), m_journalName.c_str());
  }
  // Set last, so a journal that could not be opened leaves the driver printing directly.
  m_recording = true;
  return 1;
}

// Writes one record; the size covers the payload without the 8 bytes of kind and size. A PutChar
// record has 1 + 4 + 11 = 16 bytes of payload and 24 in all. The 1 returned lets a recorded call
// report success before anything is printed.
int CPrinterPrintDriver::Journal(uint32_t kind, const std::string &payload) {
  std::string record;
  PutJournalValue(record, kind);
  PutJournalValue(record, static_cast<uint32_t>(payload.size()));
  record += payload;
  try {
    m_journal.Write(record.data(), static_cast<UINT>(record.size()));
  } catch (CFileException &failure) {
    RaiseErrorText(FileErrorToRuntimeError(failure.m_cause, CFile::modeWrite), m_journalName.c_str());
  }
  return 1;
}

// Ends the recording and returns its records. The file is deleted on success and failure alike.
// m_recording must be false before Replay runs, or the replayed calls would be recorded again.
std::string CPrinterPrintDriver::CloseJournal() {
  std::string records;
  try {
    Journal(kJournalEnd, "");
    const DWORD size = m_journal.GetLength();
    records.resize(size);
    m_journal.SeekToBegin();
    // Cut to the bytes really read, so Replay does not take filler for records.
    records.resize(m_journal.Read(records.data(), size));
    m_journal.Close();
  } catch (...) {
    m_journal.Abort();
    m_recording = false;
    DeleteFileA(m_journalName.c_str());
    throw;
  }
  m_recording = false;
  DeleteFileA(m_journalName.c_str());
  return records;
}

// The count is the total number of printings, since nothing was printed while recording: 1 prints
// the output once, and 0 or less discards it. Returns 0 without a mark or as soon as a replayed
// call fails.
int CPrinterPrintDriver::RepeatMarkedOutput(int32_t count) {
  if (!m_recording) return 0;
  const std::string records = CloseJournal();
  for (int32_t n = 0; n < count; ++n)
    if (!Replay(records)) return 0;
  return 1;
}

int CPrinterPrintDriver::DropMark() {
  if (m_recording) CloseJournal();
  return 1;
}

int CPrinterPrintDriver::Replay(const std::string &records) {
  // A record needs at least its 8-byte header. That condition also keeps the subtraction in the
  // size test below from wrapping.
  for (size_t at = 0; at + 8 <= records.size();) {
    uint32_t kind, size;
    std::memcpy(&kind, records.data() + at, 4);
    std::memcpy(&size, records.data() + at + 4, 4);
    // The end record, or a size larger than the data left, ends the replay as a success.
    if (kind == kJournalEnd || size > records.size() - at - 8) return 1;
    const std::string payload = records.substr(at + 8, size);
    at += 8 + size;
    CJournalReader read(payload);
    int done = 1;
    switch (kind) {
      case kJournalRawChar:
        done = PutRawChar(read.Value<char>());
        break;
      case kJournalRaw: {
        // The byte count is read first and then limits the text, matching the order PutRaw writes.
        const std::string bytes = read.Text(read.Value<uint32_t>());
        done = PutRaw(bytes.data(), bytes.size());
        break;
      }
      case kJournalChar: {
        const char character = read.Value<char>();
        const uint32_t flags = read.Value<uint32_t>();
        const TextAttributes attributes = read.Attributes();
        done = PutChar(character, flags, &attributes);
        break;
      }
      case kJournalText: {
        const std::string text = read.Text(read.Value<uint32_t>());
        const uint32_t flags = read.Value<uint32_t>();
        const TextAttributes attributes = read.Attributes();
        done = PutText(text.data(), text.size(), flags, &attributes);
        break;
      }
      case kJournalColumn:
        done = GoToColumn(read.Real());
        break;
      case kJournalLine:
        done = GoToLine(read.Real());
        break;
      case kJournalDeviceColumn:
        done = SetDeviceColumn(static_cast<int32_t>(read.Value<uint32_t>()));
        break;
      case kJournalReturn:
        done = CarriageReturn();
        break;
      case kJournalNewLine:
        done = NewLine();
        break;
      case kJournalLineFeed:
        done = LineFeed();
        break;
      case kJournalNewPage:
        done = NewPage();
        break;
      default:
        // A record of unknown kind is passed over, as its size has already moved the position on.
        break;
    }
    if (!done) return 0;
  }
  return 1;
}

void CreatePrinterPrintDriver(IPrintDriver *&reference, const char *port) {
  StorePrinterDriver(reference, [port](CPrinterPrintDriver &driver) {
    // The driver is not open yet, so this only stores the port; Open then uses it with the driver
    // and device from the print state's printer text.
    driver.SetDevice(port);
    driver.Open();
  });
}

void CreatePrinterPrintDriverFor(IPrintDriver *&reference, const char *driver, const char *device, const char *port) {
  StorePrinterDriver(reference, [&](CPrinterPrintDriver &printer) {
    // If these names cannot be opened, the ones taken from the printer text stay and Open uses
    // them.
    printer.SetDriverDeviceAndPort(driver, device, port);
    printer.Open();
  });
}

void GetPrinterPort(IPrintDriver *reference, char *buffer, size_t size) {
  // A null reference or a driver of another kind gives an empty text.
  const auto *printer = dynamic_cast<const CPrinterPrintDriver *>(reference);
  CopyDriverText(printer ? printer->Port().c_str() : "", buffer, size);
}

void GetPrinterDriverAndDevice(IPrintDriver *&reference, char *driver, size_t driverSize, char *device,
                               size_t deviceSize) {
  EnsurePrinterDevice(reference);
  // The reference is checked again after EnsurePrinterDevice, so the buffers get empty texts if
  // there is still no driver.
  const auto *printer = dynamic_cast<const CPrinterPrintDriver *>(reference);
  CopyDriverText(printer ? printer->DriverName().c_str() : "", driver, driverSize);
  if (reference) reference->GetDeviceName(device, deviceSize);
  else CopyDriverText("", device, deviceSize);
}

void SetPrinterDriverDevicePort(IPrintDriver *&reference, const char *driver, const char *device, const char *port) {
  EnsurePrinterDevice(reference);
  if (!reference || !reference->SetDriverDeviceAndPort(driver, device, port))
    RaiseErrorText(kPrinterDriverNoPrinter, driver);
  // The new printer may hold another number of lines on a page, so the count is published again.
  if (auto *printer = dynamic_cast<CPrinterPrintDriver *>(reference)) printer->SyncPageLength();
}

// No network connections here: a remote name is a configured printer, or a
// queue a configured printer sends to ("lp:NAME").
void CreateNetworkPrinterPrintDriver(IPrintDriver *&reference, const char *driver, const char *device,
                                     const char *remoteName, const char *) {
  // The remote name serves only to check that the printer is known; the driver is opened with the
  // given driver and device names. "Office" matches an installed printer of that name, or a port
  // "lp:office" in any letter case.
  const std::string remote = remoteName ? remoteName : "";
  bool known = FindPrinter(remote.c_str()).has_value();
  for (const PrinterEntry &entry : InstalledPrinters())
    known = known || strcasecmp(entry.port.c_str(), ("lp:" + remote).c_str()) == 0;
  if (!known) {
    // A warning unless an error handler is installed: no driver either way.
    RaiseErrorText(kPrinterDriverNoNetworkPrinter, remote.c_str());
    return;
  }
  StorePrinterDriver(reference, [&](CPrinterPrintDriver &printer) {
    printer.SetDriverAndDevice(driver, device);
    printer.Open();
  });
}
