// The printer driver: character output on a printer of the window layer
// (PDF, PostScript, record or queue printers). It keeps a column and a line
// in cells of its pitch (pica 10, elite 12, condensed 17.6 characters to
// the inch) and of the printer's default font's height, and collects the
// pieces of the current line with their fonts in a print line, drawn on one
// baseline when the line ends, when raw bytes must follow it in order, or
// when the page ends. It follows the application's printer object for the
// pitch, the page length and the page settings.
#pragma once

#include <list>
#include <string>

#include "foundation/notify.h"
#include "platform/mfc/file.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"
#include "reports/print_driver.h"

// The pieces of the line being built: each with its x (pixels), attributes
// and bytes. Its height is the tallest ascent plus the deepest descent once
// it holds a piece; an empty line keeps the last height.
struct CPrintLine {
  struct Segment {
    int16_t x;
    TextAttributes attributes;
    std::string text;
  };
  std::list<Segment> segments;
  int maxAscent = 0;
  int maxDescent = 0;
  int height = 0;
};

class CPrinterPrintDriver final : public IPrintDriver {
 public:
  // The printer text ("driver,device"): the driver name up to the first
  // blank or comma, the rest (after one separator) the device name.
  explicit CPrinterPrintDriver(const std::string &printerText);
  ~CPrinterPrintDriver() override;

  // Makes the printer's DC (run-time error 20 naming the driver when it
  // cannot be made). A port that is no device name is a file the job is
  // printed into.
  int Open() override;
  // Ends the document; a driver printing to a file that printed nothing
  // still hands its printer an (empty) job, unless told `noEofMark`.
  int Close(bool noEofMark) override;
  int32_t GetKind() override { return kPrinterDriverKind; }
  int32_t IsReady() override { return m_ready; }
  void GetDeviceName(char *buffer, size_t size) override { CopyDriverText(m_deviceName.c_str(), buffer, size); }
  void GetDescription(char *buffer, size_t size) override;
  // A job the printer refuses (StartDoc, StartPage or EndPage failing) stops
  // the driver's output and raises run-time error 196 naming the printer,
  // once; later output fails quietly until the driver is opened again.
  int StartDocument(const char *name) override;
  int EndDocument() override;
  int AbortDocument() override;
  int PutChar(char character, uint32_t flags, const TextAttributes *attributes) override;
  int PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *attributes) override;
  int PutSegment(SegmentRequest *request) override;
  // Raw bytes go to a printer that takes them (PostScript) after the line
  // before them.
  int PutRaw(const char *bytes, size_t length) override;
  int PutRawChar(char character) override;
  int CarriageReturn() override;
  // A line that would end below the page ends the page first.
  int NewLine() override;
  int LineFeed() override;
  int NewPage() override;
  int GoToColumn(long double column) override;
  int GoToLine(long double line) override;
  int TextAt(long double line, long double column, const char *bytes, size_t length) override;
  int SetDevice(const char *port) override;
  // Checks the printer by opening it; one that cannot be opened leaves the
  // previous printer (whole names) in place and answers 0.
  int SetDriverAndDevice(const char *driver, const char *device) override;
  // From the mark on, output is recorded into a scratch journal instead of
  // drawn; repeating replays it (`count` times, until a replay fails) and
  // dropping forgets it. The journal is deleted either way.
  int MarkOutput() override;
  int RepeatMarkedOutput(int32_t count) override;
  int DropMark() override;
  long double GetLine() override { return m_line; }
  int SetLine(long double line) override;
  long double GetColumn() override { return m_column; }
  long double GetLineHeight() override;
  int32_t GetDeviceColumn() override { return static_cast<int32_t>(m_characterWidth * m_column); }
  int SetDeviceColumn(int32_t x) override;
  int SetDriverDeviceAndPort(const char *driver, const char *device, const char *port) override;
  int SetPageLength(long double lines) override;

  int BeginOutput();
  void SelectAttributes(const TextAttributes *attributes);
  // Gives the application's printer the number of lines that fit the page.
  void SyncPageLength();

  const std::string &DriverName() const { return m_driverName; }
  const std::string &Port() const { return m_port; }
  bool PrintsToFile() const { return m_printsToFile; }

 private:
  bool Usable() const { return m_ready && m_dc; }
  bool StartPageIfPending();
  bool EndPageAndReset();
  void ResetPagePosition();
  bool FlushPrintLine();
  bool DrawPrintLine(int x, int y);
  int AddSegment(const char *bytes, size_t length, int x, const TextAttributes &attributes);
  int AddText(const char *bytes, size_t length, const TextAttributes *attributes);
  // The cells a text drawn `width` pixels wide in the selected font takes.
  // Text in the pitch's own font takes one cell a character: that font is
  // asked for the pitch's width in whole pixels, a hair narrower than a cell
  // of 12 or 17.6 to the inch at most resolutions, and counting its pixels
  // would lose a cell every few characters, the next piece drawn over the
  // text's end. Any other font's pixels are counted in the pitch's cells.
  long double CellsOf(int width) const;
  // The first refusal of the printer: not ready, and error 196.
  bool Refused();
  void ApplyDeviceSettings(uint32_t fieldMask);
  // Takes the application printer's page length, page settings and pitch.
  // A duplex or paper source change while a page is open is refused with
  // error 250, a quality change with 249: the printer object gets its
  // previous value back, so the page and the object agree.
  void ApplyPrinterObjectSettings();
  // Tells the application's printer the port in use (the device's first
  // configured port when none was given).
  void PublishPrinterPort();
  void SubscribePrinterObject();
  void UnsubscribePrinterObject();
  static void PrinterObjectChanged(void *target, ISupports *owner, int code);
  void ReleaseDC();
  // Writes one journal record (kind, payload size, payload); a failed write
  // raises the error it maps to, naming the journal.
  int Journal(uint32_t kind, const std::string &payload);
  // Ends and closes the journal and stops recording; the records read back.
  std::string CloseJournal();
  int Replay(const std::string &records);

  HDC m_dc = nullptr;
  bool m_defaultFont = true;
  HFONT m_font = nullptr;
  int32_t m_ready = 1;
  bool m_documentStarted = false;
  bool m_pagePending = true;
  long double m_column = 0;
  long double m_line = 0;
  bool m_printsToFile = false;
  std::string m_port;
  std::string m_driverName;
  std::string m_deviceName;
  std::string m_documentName;
  int m_pageHeight = 0;
  int m_pageWidth = 0;
  long double m_picaWidth = 1, m_eliteWidth = 1, m_condensedWidth = 1;
  int m_fontHeight = 0;
  int m_lineHeight = 1;
  long double m_characterWidth = 1;
  int m_pitchFontWidth = 0;  // the width the own pitch font asked for; 0 for any other font
  int m_loweredOffset = 0, m_raisedOffset = 0;
  std::string m_defaultFace;
  int m_pitchMode = 0;
  bool m_attributesSelected = false;
  TextAttributes m_currentAttributes;
  int m_selectedPitchMode = 0;
  CPrintLine m_printLine;
  bool m_recording = false;
  CFile m_journal;
  std::string m_journalName;
  bool m_lineOpen = false;  // a print line exists while the DC is open
  // The application printer's change subscription; the notifier lets go of
  // it itself when its object goes first.
  INotify *m_printerNotify = nullptr;
  int m_printerCookie = -1;
  bool m_printerChangesPaused = false;
  int32_t m_duplex = 1, m_paperSource = 0, m_quality = 0;
};

// Each makes a printer driver into the reference (run-time error 107 when
// it cannot be made; a failing open deletes it and passes on): on the
// print state's printer with a port; on a named driver and device; on a
// configured printer or queue named as a remote printer (none: error 158).
void CreatePrinterPrintDriver(IPrintDriver *&reference, const char *port);
void CreatePrinterPrintDriverFor(IPrintDriver *&reference, const char *driver, const char *device, const char *port);
void CreateNetworkPrinterPrintDriver(IPrintDriver *&reference, const char *driver, const char *device,
                                     const char *remoteName, const char *localName);
// The port of the printer driver in the reference, cut to size - 1; empty
// for an empty reference or a driver that drives no printer.
void GetPrinterPort(IPrintDriver *reference, char *buffer, size_t size);
// The printer device made first when it is empty (run-time error 266 when
// no printer is configured), then the driver's driver and device names, each
// cut to its buffer's size - 1; a driver that drives no printer has no
// driver name, an empty reference neither name.
void GetPrinterDriverAndDevice(IPrintDriver *&reference, char *driver, size_t driverSize, char *device,
                               size_t deviceSize);
// Moves the driver in the reference (the printer device, made first from
// the printer text when it is empty) to the driver, device and port; run-time
// error 266 naming the driver when there is no driver or it cannot move.
void SetPrinterDriverDevicePort(IPrintDriver *&reference, const char *driver, const char *device, const char *port);
