// CWmfImport and CEmfImport. A Windows metafile is checked in memory: the
// system's player takes it only when every record can be walked, so that
// data of the formats tried after it is never taken for one.
#include "images/metafile_import.h"

#include <cstring>
#include <vector>

#include "images/image_reader.h"

namespace {
// Turns Windows and enhanced metafiles into system handles and works out their size in pixels.
// Both classes go in two steps: ReadHeader obtains the handle, keeps it in m_loaded and sets
// m_width and m_height; Load calls ReadHeader unless m_headerState is already 1, then moves the
// handle to m_metafile or m_enhMetafile, which HasImage looks at. Until that move the destructors
// here free the handle; afterwards m_loaded is null and they leave it alone. The constructors set
// a size of two inches square, which stands until a file gives its own.
constexpr int kTwoInches = 2;
constexpr int kHundredthsMillimetrePerInch = 2540;
constexpr size_t kMetaHeaderBytes = 18;

// A return of 0 would stop EnumMetaFile early, so 1 is returned throughout and the result of the
// enumeration depends on the metafile alone.
int CALLBACK AcceptEveryRecord(HDC, HANDLETABLE *, METARECORD *, int, LPARAM) { return 1; }

// What the player asks of a metafile's first bytes, asked before the whole
// data is read.
bool LooksLikeMetafile(const uint8_t *head) {
  const uint16_t type = static_cast<uint16_t>(head[0] | head[1] << 8);
  const uint16_t headerWords = static_cast<uint16_t>(head[2] | head[3] << 8);
  const uint16_t version = static_cast<uint16_t>(head[4] | head[5] << 8);
  // The header gives its own size in 16-bit words, so 18 bytes must read as 9.
  return (type == 1 || type == 2) && headerWords == kMetaHeaderBytes / 2 && (version == 0x300 || version == 0x100);
}
}  // namespace

POINT ScreenPixelsPerInch() {
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const POINT ppi{GetDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSY)};
  DeleteDC(screen);
  return ppi;
}

// The caller owns the handle returned and must free it with DeleteMetaFile. The size is tested
// first because LooksLikeMetafile reads the leading bytes without a check of its own.
HMETAFILE MetafileFromBytes(const uint8_t *data, size_t size) {
  if (size < kMetaHeaderBytes || !LooksLikeMetafile(data)) return nullptr;
  HMETAFILE metafile = SetMetaFileBitsEx(static_cast<UINT>(size), data);
  if (!metafile) return nullptr;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  const BOOL walked = EnumMetaFile(screen, metafile, AcceptEveryRecord, 0);
  DeleteDC(screen);
  if (walked) return metafile;
  DeleteMetaFile(metafile);
  return nullptr;
}

CWmfImport::CWmfImport() {
  const POINT ppi = ScreenPixelsPerInch();
  m_bounds = RECT{0, 0, kTwoInches * ppi.x, kTwoInches * ppi.y};
}

CWmfImport::~CWmfImport() {
  if (m_loaded) DeleteMetaFile(m_loaded);
}

int CWmfImport::ReadHeader(CImageReader &reader) {
  // With a handle already held, reading again would overwrite m_loaded and leak it.
  if (m_loaded || m_metafile) return 1;
  PLACEABLEMETAHEADER placeable{};
  int64_t start = 0;
  // The placeable header is optional; without its key the metafile is taken to start at byte 0.
  if (reader.ReadAt(0, &placeable, sizeof placeable) == sizeof placeable && placeable.key == kPlaceableKey) {
    start = sizeof placeable;
    // Without units per inch the box means nothing; the default size stays.
    if (placeable.inch != 0) {
      const POINT ppi = ScreenPixelsPerInch();
      // Multiplying before dividing keeps the precision in whole numbers: 2880 units at 1440 an
      // inch on a 96 pixel screen are 2880 * 96 / 1440 = 192.
      m_bounds = RECT{placeable.left * ppi.x / placeable.inch, placeable.top * ppi.y / placeable.inch,
                      placeable.right * ppi.x / placeable.inch, placeable.bottom * ppi.y / placeable.inch};
    }
  }
  uint8_t head[kMetaHeaderBytes];
  const int64_t length = reader.Length() - start;
  // The signed test comes first, so a negative length never reaches the unsigned cast, and the
  // upper limit holds before the buffer is allocated. The first 18 bytes are checked before the
  // rest is read, which spares reading a large file of another format.
  if (length >= static_cast<int64_t>(kMetaHeaderBytes) && static_cast<uint64_t>(length) <= kMaxImageBytes &&
      reader.ReadAt(start, head, sizeof head) == sizeof head && LooksLikeMetafile(head)) {
    std::vector<uint8_t> data(static_cast<size_t>(length));
    if (reader.ReadAt(start, data.data(), static_cast<uint32_t>(length)) == static_cast<uint32_t>(length))
      m_loaded = MetafileFromBytes(data.data(), data.size());
  }
  // The size is set even when no metafile was found, so only the return value tells whether there
  // is a picture.
  m_width = m_bounds.right - m_bounds.left;
  m_height = m_bounds.bottom - m_bounds.top;
  return m_loaded ? 1 : 0;
}

int CWmfImport::Load(CImageReader &reader, HDC) {
  if (m_metafile) return 0;
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1 || !m_loaded) return 1;
  m_metafile = m_loaded;
  m_loaded = nullptr;
  return 0;
}

CEmfImport::CEmfImport() {
  const POINT ppi = ScreenPixelsPerInch();
  m_bottomRight = POINT{kTwoInches * ppi.x, kTwoInches * ppi.y};
}

CEmfImport::~CEmfImport() {
  if (m_loaded) DeleteEnhMetaFile(m_loaded);
}

int CEmfImport::ReadHeader(CImageReader &reader) {
  if (m_loaded || m_enhMetafile) return 1;
  // Only a file can be an enhanced metafile: it is opened by its name.
  if (!reader.IsFieldSource() && !reader.IsResourceSource() && reader.Name()[0]) m_loaded = GetEnhMetaFile(reader.Name());
  if (m_loaded) {
    ENHMETAHEADER header{};
    // A handle is kept only if its header can be read in full and carries the signature; otherwise
    // it is freed and nulled, and the default size remains.
    if (GetEnhMetaFileHeader(m_loaded, sizeof header, &header) == sizeof header && header.dSignature == kEnhMetaSignature) {
      const POINT ppi = ScreenPixelsPerInch();
      // Frames from the file may be as wide as 32 bits hold.
      auto pixels = [](LONG hundredths, LONG perInch) {
        // One inch is 2540 hundredths and gives 96 pixels at 96 an inch. A frame of 100000000
        // makes a product of 9600000000, too large for 32 bits, hence the 64-bit step.
        return static_cast<LONG>(static_cast<int64_t>(hundredths) * perInch / kHundredthsMillimetrePerInch);
      };
      m_topLeft = POINT{pixels(header.rclFrame.left, ppi.x), pixels(header.rclFrame.top, ppi.y)};
      m_bottomRight = POINT{pixels(header.rclFrame.right, ppi.x), pixels(header.rclFrame.bottom, ppi.y)};
    } else {
      DeleteEnhMetaFile(m_loaded);
      m_loaded = nullptr;
    }
  }
  // Corners at opposite ends of the 32-bit range differ by more than 32 bits hold, so they are
  // widened before the subtraction.
  m_width = static_cast<int>(static_cast<int64_t>(m_bottomRight.x) - m_topLeft.x);
  m_height = static_cast<int>(static_cast<int64_t>(m_bottomRight.y) - m_topLeft.y);
  return m_loaded ? 1 : 0;
}

int CEmfImport::Load(CImageReader &reader, HDC) {
  if (m_enhMetafile) return 0;
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1 || !m_loaded) return 1;
  m_enhMetafile = m_loaded;
  m_loaded = nullptr;
  return 0;
}
