// CEpsImport and the PostScript pass-through.
#include "images/eps_import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "images/image_reader.h"
#include "images/metafile_import.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win32/gdi/print/print.h"
#include "platform/win32/kernel/file_management.h"

namespace {
// Shows an EPS picture through a preview and hands the PostScript itself to printers that
// understand it. ReadHeader finds the optional binary header and the bounding box; Load copies the
// PostScript to a temporary file and then settles on a TIFF, a metafile or a drawn text picture,
// in that order. Draw tries the pass-through before the preview. The comment searches share
// m_position as their read cursor, and FreeImage removes the temporary file.
constexpr uint32_t kBinaryEpsMagic = 0xC6D3D0C5;
// Seven 32-bit fields fill 28 of these bytes; the last two are read but not used.
constexpr uint32_t kBinaryHeaderBytes = 30;
constexpr uint32_t kDscValueBytes = 256;
constexpr uint32_t kPassThroughChunk = 1024;
constexpr uint8_t kEndOfJob = 4;
constexpr int kPointsPerInch = 72;

// The top byte is widened before its shift, since a value of 128 or more moved up by 24 bits does
// not fit a signed int.
uint32_t EpsLittle32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The next decimal number of the text from `at`, after skipping to a digit or "-".
long NextNumber(const std::string &text, size_t &at) {
  // When no number is left, `at` moves to the end, so further calls also give 0.
  at = text.find_first_of("0123456789-", at);
  if (at == std::string::npos) {
    at = text.size();
    return 0;
  }
  const char *start = text.c_str() + at;
  char *end = nullptr;
  const long value = std::strtol(start, &end, 10);
  // strtol consumes nothing from a lone "-"; stepping at least one character keeps the next call
  // from stopping at the same place.
  at += std::max<size_t>(1, static_cast<size_t>(end - start));
  // The box is kept in 32-bit coordinates.
  return std::clamp<long>(value, INT32_MIN / 2, INT32_MAX / 2);
}

// One PASSTHROUGH escape: the byte count and the bytes.
void SendBlock(HDC dc, const char *bytes, size_t count) {
  // The escape expects a 16-bit count ahead of the data, so one block can carry at most 65535
  // bytes; the file is sent in chunks of 1024.
  std::vector<char> block(2 + count);
  const uint16_t length = static_cast<uint16_t>(count);
  std::memcpy(block.data(), &length, 2);
  std::memcpy(block.data() + 2, bytes, count);
  Escape(dc, PASSTHROUGH, static_cast<int>(block.size()), block.data(), nullptr);
}

// The count is one more than the line's length to take in the carriage return.
void SendLine(HDC dc, const std::string &line) { SendBlock(dc, (line + "\r").data(), line.size() + 1); }
}  // namespace

CEpsImport::~CEpsImport() { CEpsImport::FreeImage(); }

bool CEpsImport::HasImage() const { return m_tiff.HasImage() || m_metafile != nullptr; }

void CEpsImport::FreeImage() {
  if (!m_postScriptFile.empty()) DeleteFileA(m_postScriptFile.c_str());
  m_postScriptFile.clear();
  m_tiff.FreeImage();
  CImageViewer::FreeImage();
}

// The TIFF preview is a viewer of its own and draws from its own position, so origin and
// destination are passed on to it.
void CEpsImport::SetOrigin(int x, int y) {
  CImageViewer::SetOrigin(x, y);
  m_tiff.SetOrigin(x, y);
}

void CEpsImport::SetDestRect(const RECT &rect) {
  CImageViewer::SetDestRect(rect);
  m_tiff.SetDestRect(rect);
}

// An offset or length of 0 means the part is absent. The sum is made in 64 bits: 0xFFFFFFF0 + 0x20
// would wrap to 0x10 in 32 bits and seem to fit. Needs m_reader to be set.
bool CEpsImport::InsideData(uint32_t offset, uint32_t length) const {
  return offset != 0 && length != 0 && static_cast<uint64_t>(offset) + length <= static_cast<uint64_t>(m_reader->Length());
}

// Looks for "%" byte by byte from m_position and compares what follows with the pattern, which
// therefore starts with the second "%" of a comment. On success the cursor stays just behind the
// first "%", so a caller that wants another comment from the start must set it back.
int CEpsImport::FindDscComment(const char *pattern, std::string &value) {
  const size_t patternLength = std::strlen(pattern);
  std::vector<char> compared(patternLength);
  for (int step = 0; step < kCommentWindow; ++step) {
    char c;
    if (m_reader->ReadAt(m_position, &c, 1) != 1) return 0;
    const int64_t percent = m_position++;
    if (c != '%') continue;
    if (m_reader->ReadAt(percent + 1, compared.data(), static_cast<uint32_t>(patternLength)) == patternLength &&
        std::memcmp(compared.data(), pattern, patternLength) == 0) {
      char text[kDscValueBytes];
      const uint32_t got = m_reader->ReadAt(percent + 1 + static_cast<int64_t>(patternLength), text, kDscValueBytes);
      value.assign(text, got);
      // The value ends at the next "%", usually the start of the following comment, or after 256
      // bytes.
      const size_t cut = value.find('%');
      if (cut != std::string::npos) value.resize(cut);
      for (char ending : {'\n', '\r'}) {
        const size_t at = value.find(ending);
        if (at != std::string::npos) value[at] = ' ';
      }
      return static_cast<int>(value.size());
    }
    // Moves past the byte after the "%" too, so that the second sign of a "%%" pair is not taken
    // for the start of another comment.
    m_position = percent + 2;
  }
  return 0;
}

int CEpsImport::ReadHeader(CImageReader &reader) {
  m_reader = &reader;
  uint8_t raw[kBinaryHeaderBytes];
  m_header = BinaryHeader{};
  if (reader.ReadAt(0, raw, sizeof raw) == sizeof raw && EpsLittle32(raw) == kBinaryEpsMagic) {
    m_header.magic = kBinaryEpsMagic;
    m_header.postScriptOffset = EpsLittle32(raw + 4);
    m_header.postScriptLength = EpsLittle32(raw + 8);
    m_header.metafileOffset = EpsLittle32(raw + 12);
    m_header.metafileLength = EpsLittle32(raw + 16);
    m_header.tiffOffset = EpsLittle32(raw + 20);
    m_header.tiffLength = EpsLittle32(raw + 24);
    if (!InsideData(m_header.postScriptOffset, m_header.postScriptLength) ||
        m_header.postScriptOffset >= static_cast<uint32_t>(reader.Length()))
      m_header.magic = 0;
  }
  // A binary header whose PostScript part lies outside the file has had its magic cleared, so the
  // search then starts at 0 as for a plain file.
  m_postScriptStart = m_header.magic ? m_header.postScriptOffset : 0;
  m_position = m_postScriptStart;
  std::string value;
  if (!FindDscComment("%BoundingBox:", value)) return 0;
  size_t at = 0;
  // Declarators are evaluated from left to right, which keeps the four numbers in order: "10 20
  // 210 120" gives a width of 200 and a height of 100.
  const long llx = NextNumber(value, at), lly = NextNumber(value, at);
  const long urx = NextNumber(value, at), ury = NextNumber(value, at);
  m_box = RECT{static_cast<LONG>(llx), static_cast<LONG>(lly), static_cast<LONG>(urx), static_cast<LONG>(ury)};
  // NextNumber clamps to half the 32-bit range, so even the widest difference, 1073741823 +
  // 1073741824, still fits an int.
  m_width = static_cast<int>(urx - llx);
  m_height = static_cast<int>(ury - lly);
  return 1;
}

void CEpsImport::BuildTextPicture(int64_t start, HDC dc) {
  std::string lines[3];
  int found = 0;
  size_t longest = 0;
  const char *patterns[] = {"%Title:", "%Creator:", "%CreationDate:"};
  for (int i = 0; i < 3; ++i) {
    // Each search starts afresh because the comments may come in any order.
    m_position = start;
    if (FindDscComment(patterns[i], lines[i])) {
      ++found;
      longest = std::max(longest, lines[i].size());
    }
  }
  if (found == 0) return;
  HDC measure = dc ? dc : CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HGDIOBJ previous = SelectObject(measure, GetStockObject(SYSTEM_FIXED_FONT));
  TEXTMETRICA metrics{};
  GetTextMetrics(measure, &metrics);
  SelectObject(measure, previous);
  if (!dc) DeleteDC(measure);
  // The text picture replaces the bounding box's size with its own. With the widest character at 8
  // pixels, a longest line of 20 characters makes it 160 wide.
  m_width = static_cast<int>(longest) * metrics.tmMaxCharWidth;
  m_height = found * metrics.tmHeight;
  HDC recorder = CreateMetaFile(nullptr);
  if (!recorder) return;
  // With this mode and the window extent recorded, playback can stretch the text to whatever
  // viewport is set.
  SetMapMode(recorder, MM_ANISOTROPIC);
  SetWindowOrgEx(recorder, 0, 0, nullptr);
  SetWindowExtEx(recorder, m_width, m_height, nullptr);
  SetBkMode(recorder, TRANSPARENT);
  SelectObject(recorder, GetStockObject(SYSTEM_FIXED_FONT));
  int y = 0;
  for (const std::string &line : lines) {
    if (line.empty()) continue;
    TextOut(recorder, 0, y, line.c_str(), static_cast<int>(line.size()));
    y += metrics.tmHeight;
  }
  m_metafile = CloseMetaFile(recorder);
}

int CEpsImport::Load(CImageReader &reader, HDC dc) {
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1) return 1;
  if (m_metafile) return 0;
  m_reader = &reader;
  const bool binary = m_header.magic == kBinaryEpsMagic;
  // A binary file gives up its PostScript part alone, a plain one its whole length. Just the name
  // is kept, for the pass-through to open and FreeImage to delete.
  std::unique_ptr<CImageReader> postScript(binary ? reader.CopyToTempFile(m_header.postScriptOffset, m_header.postScriptLength)
                                                  : reader.CopyToTempFile(0, reader.Length()));
  if (!postScript) return kLoadNothingToShow;
  m_postScriptFile = postScript->Name();
  if (binary) {
    if (InsideData(m_header.tiffOffset, m_header.tiffLength)) {
      std::unique_ptr<CImageReader> preview(reader.CopyToTempFile(m_header.tiffOffset, m_header.tiffLength));
      if (preview) {
        if (preview->Open() && preview->ReadLength()) {
          m_tiff.SetHeaderState(m_tiff.ReadHeader(*preview));
          if (m_tiff.HeaderState() == 1) m_tiff.Load(*preview, dc);
        }
        // Closed before deletion, as Windows normally refuses to delete a file that is still open.
        preview->Close();
        DeleteFileA(preview->Name());
      }
    }
    if (!m_tiff.HasImage() && InsideData(m_header.metafileOffset, m_header.metafileLength)) {
      std::vector<uint8_t> bytes(m_header.metafileLength);
      if (reader.ReadAt(m_header.metafileOffset, bytes.data(), m_header.metafileLength) == m_header.metafileLength)
        m_metafile = MetafileFromBytes(bytes.data(), bytes.size());
    }
    // The text picture is the last resort: it is drawn when neither preview yielded an image.
    if (!m_tiff.HasImage() && !m_metafile) BuildTextPicture(m_header.postScriptOffset, dc);
  } else {
    BuildTextPicture(0, dc);
  }
  return HasImage() ? 0 : kLoadNothingToShow;
}

int CEpsImport::Draw(HDC dc, HBITMAP background) {
  if (PassThroughPostScript(dc)) return 0;
  if (m_tiff.HasImage()) return m_tiff.Draw(dc, background);
  PlayWmfInto(dc);
  return 0;
}

bool CEpsImport::PassThroughPostScript(HDC dc) {
  char technology[64] = "";
  if (Escape(dc, GETTECHNOLOGY, 0, nullptr, technology) <= 0) return false;
  technology[sizeof technology - 1] = '\0';
  if (strcasecmp(technology, "PostScript") != 0) return false;
  const long boxWidth = static_cast<long>(m_box.right) - m_box.left, boxHeight = static_cast<long>(m_box.bottom) - m_box.top;
  // A box without area cannot scale the picture.
  if (boxWidth == 0 || boxHeight == 0 || m_postScriptFile.empty()) return false;
  CFile file;
  if (!file.Open(m_postScriptFile.c_str(), CFile::modeRead | CFile::shareDenyNone)) return true;
  // The state is saved under a name in userdict so that the closing line can restore it. showpage
  // is made to do nothing, or the picture's own call would eject the page early.
  SendLine(dc, "userdict /DEDUVOZOD save put initgraphics userdict begin /showpage { } def");
  const int ppiX = GetDeviceCaps(dc, LOGPIXELSX), ppiY = GetDeviceCaps(dc, LOGPIXELSY);
  POINT page{};
  if (Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &page) > 0 && page.x > page.y) {
    // On a page wider than high, the origin moves up by the page width in points and the axes
    // turn: 6600 pixels at 600 per inch give 792.
    SendLine(dc, "0 " + std::to_string(page.x * kPointsPerInch / ppiX) + " translate");
    SendLine(dc, "-90 rotate");
  }
  POINT origin{};
  GetViewportOrgEx(dc, &origin);
  RECT dest = m_dest;
  // The PostScript bypasses GDI's mapping, so the viewport origin has to be added by hand.
  OffsetRect(&dest, origin.x, origin.y);
  const int vertical = GetDeviceCaps(dc, VERTRES);
  const long left = dest.left * kPointsPerInch / ppiX, right = dest.right * kPointsPerInch / ppiX;
  // PostScript counts y upwards from the bottom, so device rows are subtracted from the page
  // height: row 600 of 6600 at 600 per inch is 720 points.
  const long top = (vertical - dest.top) * kPointsPerInch / ppiY, bottom = (vertical - dest.bottom) * kPointsPerInch / ppiY;
  // Shifts by the scaled box corner so that it lands on the destination's corner. With a box
  // starting at 100, 200 wide, and a destination 400 wide, the shift is left - 200, and 100 * 2
  // brings it back to left.
  const long x = left - static_cast<long>(m_box.left) * (right - left) / boxWidth;
  const long y = bottom - static_cast<long>(m_box.top) * (top - bottom) / boxHeight;
  SendLine(dc, std::to_string(x) + " " + std::to_string(y) + " translate  ");
  // The printer does the division, which keeps the fraction that integer arithmetic here would
  // lose.
  SendLine(dc, "/scaleX { " + std::to_string(right - left) + " " + std::to_string(boxWidth) + " div } def /scaleY { " +
                   std::to_string(top - bottom) + " " + std::to_string(boxHeight) + " div } def ");
  SendLine(dc, "scaleX scaleY scale  ");
  try {
    char chunk[kPassThroughChunk];
    for (;;) {
      UINT got = file.Read(chunk, kPassThroughChunk);
      if (got == 0) break;
      // An end-of-job byte closing a short chunk is dropped, since it would end the print job in
      // the middle of the page.
      if (got < kPassThroughChunk && chunk[got - 1] == kEndOfJob) --got;
      if (got) SendBlock(dc, chunk, got);
    }
  } catch (CException &) {
  }
  SendLine(dc, "end clear userdict /DEDUVOZOD get restore");
  file.Close();
  return true;
}
