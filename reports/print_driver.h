// The print drivers: every piece of the run time's character output (the "?"
// and "??" lists, the listings, the messages the run time writes, the
// alternate and log files) reaches a device through an object of
// `IPrintDriver`, which keeps its own line and column. The routing
// (output_routing.h) holds one driver per device reference and writes each
// piece to every active one. The console, null and file drivers count in
// character cells; the printer driver in cells of its pitch over device
// pixels. The helpers every character device shares to lay out one line of
// a "?" segment (word wrap to a width, the tab stops) are here too.
#pragma once

#include <cstddef>
#include <cstdint>

// What a driver is (GetKind).
enum PrintDriverKind : int32_t {
  kNullDriverKind = 0,
  kPrinterDriverKind = 1,
  kFileDriverKind = 2,
  kScreenDriverKind = 3,
};

// The output flags the routing shares with the drivers. Both line-end bits
// together end the line after the text; a driver gets them cleared (the
// routing performs line ends itself).
constexpr uint32_t kOutputLineEnd = 0x03;
// The first of them alone: back to the start of the line after the text.
constexpr uint32_t kOutputReturn = 0x01;
constexpr uint32_t kOutputPagePause = 0x04;    // pause when the output window is full
constexpr uint32_t kOutputNoBreakCheck = 0x10;  // no break check after a line end
constexpr uint32_t kOutputExpandTabs = 0x40;

// Attributes of a piece of text. Every producer clears it and sets the colour
// to 255; only raw printer output sets the pass-through field (its text is
// a u16 byte count followed by the bytes). Character devices ignore them.
struct TextAttributes {
  int32_t fontNumber = 0;  // key into the program's numbered fonts; 0 the device's font
  uint8_t style = 0;       // kStyle* bits
  uint8_t reserved = 0;
  uint8_t colour = 255;    // 255: no colour given
  int32_t passThrough = 0;
};
constexpr uint8_t kStyleBold = 0x01;
constexpr uint8_t kStyleItalic = 0x02;
constexpr uint8_t kStyleRaised = 0x04;
constexpr uint8_t kStyleUnderline = 0x08;
constexpr uint8_t kStyleLowered = 0x10;

// One line's worth of a "?" segment, as PutSegment prints it.
struct SegmentRequest {
  long double width = 0;  // columns still available on the current line
  uint32_t flags = 0;     // passed on to PutText
  TextAttributes attributes;
  const char *text = nullptr;  // the text still to print
  uint16_t length = 0;
  int32_t lineEnded = 0;  // out: the piece ended with a consumed CR or LF
  uint32_t breakWords = 0;  // bit 0: cut a word that alone does not fit
};

class IPrintDriver {
 public:
  virtual ~IPrintDriver() = default;

  // Results are 1 for success and 0 for failure unless said.
  virtual int Open() = 0;
  // Ends an open document and closes the device; a file gets an end-of-file
  // mark unless `noEofMark` or it is a device.
  virtual int Close(bool noEofMark) = 0;
  virtual int32_t GetKind() = 0;
  virtual int32_t IsReady() = 0;
  // Copy the name (a description), cut to size - 1 bytes and terminated.
  virtual void GetDeviceName(char *buffer, size_t size) = 0;
  virtual void GetDescription(char *buffer, size_t size) = 0;
  virtual int StartDocument(const char *name) = 0;
  virtual int EndDocument() = 0;
  virtual int AbortDocument() = 0;
  // One character (text) at the current position; the column advances by
  // its width. Null attributes: none.
  virtual int PutChar(char character, uint32_t flags, const TextAttributes *attributes) = 0;
  virtual int PutText(const char *bytes, size_t length, uint32_t flags, const TextAttributes *attributes) = 0;
  // Prints as much of the segment as fits on the current line; the bytes of
  // its text consumed.
  virtual int PutSegment(SegmentRequest *request) = 0;
  // Bytes written untracked: the column does not change.
  virtual int PutRaw(const char *bytes, size_t length) = 0;
  virtual int PutRawChar(char character) = 0;
  virtual int CarriageReturn() = 0;
  virtual int NewLine() = 0;
  virtual int LineFeed() = 0;
  virtual int NewPage() = 0;
  virtual int GoToColumn(long double column) = 0;
  // A backward move starts a new page first when the settings eject on it.
  virtual int GoToLine(long double line) = 0;
  virtual int TextAt(long double line, long double column, const char *bytes, size_t length) = 0;
  // The target: a file name or a printer port.
  virtual int SetDevice(const char *name) = 0;
  virtual int SetDriverAndDevice(const char *driver, const char *device) = 0;
  virtual int MarkOutput() = 0;
  virtual int RepeatMarkedOutput(int32_t count) = 0;
  virtual int DropMark() = 0;
  virtual long double GetLine() = 0;
  virtual int SetLine(long double line) = 0;
  virtual long double GetColumn() = 0;
  // Height of the current line in lines (1 for character devices).
  virtual long double GetLineHeight() = 0;
  virtual int32_t GetDeviceColumn() { return 0; }
  virtual int SetDeviceColumn(int32_t) { return 0; }
  virtual int SetDriverDeviceAndPort(const char *driver, const char *device, const char *port) {
    const int result = SetDriverAndDevice(driver, device);
    return result == 1 ? SetDevice(port) : result;
  }
  virtual int SetPageLength(long double lines) = 0;
};

// Copies text into a driver's name buffer, cut to size - 1 and terminated.
void CopyDriverText(const char *text, char *buffer, size_t size);

// The output size every WrapToWidth call passes.
constexpr size_t kWrapBufferSize = 256;

// Fills one line's worth of a segment, in character cells, into `out`
// (at most min(width, outSize) bytes): the words that fit, a word alone cut
// at the width with `breakWords`; stops before a tab (clearing `notAtTab`)
// and after a consumed line end (setting `lineEnded`). The count of bytes
// placed; `consumed` the bytes of the text used.
size_t WrapToWidth(const char *text, size_t length, size_t width, bool breakWords, uint16_t &consumed,
                   int32_t &notAtTab, int32_t &lineEnded, char *out, size_t outSize);

// The PutSegment of the console, file and null drivers.
int PutSegmentOnCharacterDevice(IPrintDriver &driver, SegmentRequest &request);
