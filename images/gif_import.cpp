// CGifImport: the GIF reader over the LZW decoder.
#include "images/gif_import.h"

#include <algorithm>
#include <cstring>

#include "images/image_reader.h"
#include "images/picture_bounds.h"
#include "platform/win32/gdi/print/print.h"

namespace {
// Reads GIF files into a DIB and, when there are more images, into an image list of frames.
// ReadHeader takes the logical screen and stops after the first image's descriptor; Load decodes
// that image and lets ReadFrames walk on through the rest. The current descriptor, graphic control
// block, palette, flags and data position are shared members describing the image last reached, so
// descriptor, decoding and AddFrame must follow in that order for each image. Drawing uses the
// image list for an animation on a screen and otherwise falls back to the plain DIB.
constexpr uint8_t kExtensionMark = 33;     // "!"
constexpr uint8_t kImageSeparator = 44;    // ","
constexpr uint8_t kTrailer = 59;           // ";"
constexpr uint8_t kGraphicControl = 249;
constexpr int kDisposeToBackground = 2;
// Red, green, blue of the colours an image without a table is shown in.
constexpr uint8_t kGifDefaultColors[16][3] = {
    {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
    {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};

// GIF stores words low byte first: the bytes 0x2C, 0x01 give 300.
uint16_t GifLittle16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// DIBs here have 1, 4 or 8 bits, so a GIF table of 2 or 3 bits goes up to 4 and one of 5 to 7 bits
// up to 8.
int DibDepthOfTableBits(int bits) { return bits <= 1 ? 1 : bits <= 4 ? 4 : 8; }

// An LZW code gives at most 4096 pixels, and takes at least 3 bits.
constexpr uint64_t kLzwPixelsPerByte = 4096 * 8 / 3;

// Gives 0 for a position past the end; the negative difference would otherwise turn into a huge
// unsigned count.
uint64_t BytesFrom(const CImageReader &reader, int64_t position) {
  return reader.Length() > position ? static_cast<uint64_t>(reader.Length() - position) : 0;
}
}  // namespace

// Names its own class because a virtual call in a destructor reaches no further than this class
// anyway.
CGifImport::~CGifImport() { CGifImport::FreeImage(); }

// Each handle is cleared once released, so calling this again, as the destructor does after an
// explicit call, releases nothing twice.
void CGifImport::FreeImage() {
  if (m_frames) ImageList_Destroy(m_frames);
  m_frames = nullptr;
  if (m_composite) DeleteObject(m_composite);
  m_composite = nullptr;
  m_delays.clear();
  m_animated = false;
  RestImport::FreeImage();
}

// `bits` must be 1 to 8, since the buffer holds 256 entries of 3 bytes. Three bits mean 8 entries
// and 24 bytes. A short read fails before the palette is touched; entries past the table keep
// their old values.
bool CGifImport::ReadColorTable(int bits) {
  const int entries = 1 << bits;
  uint8_t table[768];
  if (Read(table, 3 * entries) != static_cast<uint32_t>(3 * entries)) return false;
  for (int i = 0; i < entries; ++i)
    m_palette256[i] = RGBQUAD{m_componentMap[table[3 * i + 2]], m_componentMap[table[3 * i + 1]],
                              m_componentMap[table[3 * i]], 0};
  return true;
}

// Stands in when a file has neither a global nor a local table. Larger tables repeat the 16
// colours: index 17 gets the same colour as index 1.
void CGifImport::UseDefaultPalette(int colors) {
  if (colors <= 2) {
    m_palette256[0] = kFourColors[0];
    m_palette256[1] = kFourColors[3];
    return;
  }
  for (int i = 0; i < colors; ++i) {
    const uint8_t *c = kGifDefaultColors[i % 16];
    m_palette256[i] = RGBQUAD{c[2], c[1], c[0], 0};
  }
}

// Each sub-block is a length byte and that many bytes, and a zero length ends the run: 3, a, b, c,
// 0 takes five bytes. False means that the data ended first.
bool CGifImport::SkipSubBlocks() {
  // Through the chunk buffer: an image of thousands of sub-blocks is passed
  // over without a read of the source for each.
  for (;;) {
    const int length = ReadChunkByte();
    if (length < 0) return false;
    if (length == 0) return true;
    for (int i = 0; i < length; ++i)
      if (ReadChunkByte() < 0) return false;
  }
}

bool CGifImport::SkipToImage() {
  for (;;) {
    uint8_t byte;
    if (Read(&byte, 1) != 1) return false;
    if (byte == kImageSeparator) {
      // Steps back so that ReadImageDescriptor reads its ten bytes from the separator on.
      Seek(-1, 1);
      return true;
    }
    if (byte == kTrailer) return false;
    // Bytes that start no known block, such as a stray zero, are passed over.
    if (byte != kExtensionMark) continue;
    uint8_t label;
    if (Read(&label, 1) != 1) return false;
    if (label == kGraphicControl) {
      // Goes back over mark and label so that the block is stored from its mark. A first byte
      // equal to the mark is then how the other methods know that a control block was seen. A
      // later block replaces an earlier one.
      Seek(-2, 1);
      if (Read(m_control, sizeof m_control) != sizeof m_control) return false;
    } else if (!SkipSubBlocks()) {
      return false;
    }
  }
}

bool CGifImport::ReadImageDescriptor() {
  uint8_t d[10];
  if (Read(d, sizeof d) != sizeof d) return false;
  m_image.separator = d[0];
  m_image.left = GifLittle16(d + 1);
  m_image.top = GifLittle16(d + 3);
  m_image.width = GifLittle16(d + 5);
  m_image.height = GifLittle16(d + 7);
  m_image.packed = d[9];
  // Drops the interlace and local table flags of the image before; only the global table outlives
  // an image.
  m_flags &= kGlobalTable;
  if (m_image.packed & 0x40) m_flags |= kInterlaced;
  if (m_image.packed & 0x80) {
    m_flags |= kLocalTable;
    // The low three bits hold the table size less one: a packed byte of 0x87 means 8 bits, 256
    // colours.
    m_tableBits = (m_image.packed & 7) + 1;
    if (!ReadColorTable(m_tableBits)) return false;
  } else if (m_flags & kGlobalTable) {
    m_tableBits = m_globalBits;
    // Copied back for each image, as a local table of an earlier one may have overwritten the
    // working palette.
    std::memcpy(m_palette256, m_globalPalette, sizeof m_palette256);
  } else {
    m_tableBits = m_globalBits;
  }
  // The position is now at the code-size byte. DecodeImage steps back to it, while SkipSubBlocks
  // starts after it.
  m_dataStart = Seek(0, 1) + 1;  // after the code-size byte
  return true;
}

// Returns 1 for a GIF whose first image was found, 0 for anything else. Only the letters GIF are
// compared, not the version after them.
int CGifImport::ReadHeader(CImageReader &reader) {
  m_reader = &reader;
  Seek(0, 0);
  m_flags = 0;
  // Clears the mark so that a control block left from an earlier read does not count for this
  // file.
  m_control[0] = 0;
  uint8_t signature[6];
  if (Read(signature, 6) != 6 || std::memcmp(signature, "GIF", 3) != 0) return 0;
  uint8_t screen[7];
  if (Read(screen, 7) != 7) return 0;
  m_screen.width = GifLittle16(screen);
  m_screen.height = GifLittle16(screen + 2);
  m_screen.packed = screen[4];
  m_screen.background = screen[5];
  m_screen.aspect = screen[6];
  m_width = m_screen.width;
  m_height = m_screen.height;
  // Kept even without a global table, because an image with no table of its own takes its depth
  // from here.
  m_globalBits = (m_screen.packed & 7) + 1;
  if (!WithinPixelLimit(m_screen.width, m_screen.height)) return 0;
  if (m_screen.packed & 0x80) {
    if (!ReadColorTable(m_globalBits)) return 0;
    std::memcpy(m_globalPalette, m_palette256, sizeof m_palette256);
    m_flags |= kGlobalTable;
  }
  if (!SkipToImage() || !ReadImageDescriptor()) return 0;
  m_transparent = false;
  if (m_control[0] == kExtensionMark && (m_control[3] & 1)) {
    m_transparent = true;
    m_transparentIndex = m_control[6];
    // Byte 6 is an index into the first image's palette. Its colour is what the image list later
    // masks by, so transparency goes by colour from here on.
    const RGBQUAD &c = m_palette256[m_transparentIndex];
    m_transparentColor = RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
  }
  return 1;
}

// On success the built DIB is left for the caller, which adopts it in Load or frees it in
// ReadFrames.
bool CGifImport::DecodeImage() {
  const int colors = 1 << m_tableBits;
  if (!(m_flags & (kGlobalTable | kLocalTable))) UseDefaultPalette(colors);
  const int depth = DibDepthOfTableBits(m_tableBits);
  // Room for the rows only when the data after the descriptor can fill them.
  if (!WithinExpansion(m_image.width, m_image.height, BytesFrom(*m_reader, m_dataStart), kLzwPixelsPerByte))
    return false;
  if (!CreateDib(depth, colors, m_image.width, m_image.height)) return false;
  // Back to the code-size byte, which the decoder reads first.
  Seek(m_dataStart - 1, 0);
  if (DecodeGif(m_image.width, m_image.height, depth, m_flags & kInterlaced) != kDone) {
    // A half-decoded image is dropped, not shown.
    FreeBuiltDib();
    return false;
  }
  return true;
}

int CGifImport::Load(CImageReader &reader, HDC) {
  // A header that was already accepted is not read again.
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1) return 1;
  m_reader = &reader;
  // Saved before decoding, as adopting the DIB can replace the size with that of the first image.
  const int screenWidth = m_width, screenHeight = m_height;
  if (!DecodeImage()) return 1;
  AdoptBuiltDib();
  // The viewer's size is the logical screen's, not the first image's.
  m_width = screenWidth;
  m_height = screenHeight;
  // Its outcome does not change the result: if a later image is damaged, the first one still
  // loads.
  ReadFrames();
  return 0;
}

bool CGifImport::AddFrame() {
  // A later image is still in the built DIB, while the first was already adopted by Load.
  const BITMAPINFOHEADER *dib = m_built ? m_built : m_dib;
  if (!dib) return false;
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  if (!m_frames) {
    m_frames = ImageList_Create(m_width, m_height, ILC_COLORDDB | (m_transparent ? ILC_MASK : 0), 10, 10);
    if (m_frames) ImageList_SetBkColor(m_frames, m_transparentColor);
  }
  HBITMAP frame = m_frames ? DibToCompatibleBitmap(screen, dib, m_palette) : nullptr;
  bool added = false;
  if (frame) {
    HBITMAP toAdd = frame;
    // A frame that covers the whole logical screen goes into the list as it is; a smaller or
    // shifted one is first placed on a picture of the full size.
    if (dib->biWidth < m_width || dib->biHeight < m_height || m_image.left || m_image.top) {
      if (!m_composite) m_composite = CreateCompatibleBitmap(screen, m_width, m_height);
      if (m_composite) {
        HDC target = CreateCompatibleDC(screen);
        HDC source = CreateCompatibleDC(screen);
        HGDIOBJ oldTarget = SelectObject(target, m_composite);
        HBRUSH fill = CreateSolidBrush(m_transparentColor);
        RECT all{0, 0, m_width, m_height};
        // Starts from the transparent colour, so that places no frame covers end up masked.
        FillRect(target, &all, fill);
        const int count = ImageList_GetImageCount(m_frames);
        if (count > 0) ImageList_Draw(m_frames, count - 1, target, 0, 0, m_transparent ? ILD_TRANSPARENT : ILD_NORMAL);
        if (((m_control[3] >> 2) & 7) == kDisposeToBackground) {
          FillRect(target, &m_disposed, fill);
          m_disposed = RECT{m_image.left, m_image.top, m_image.left + dib->biWidth, m_image.top + dib->biHeight};
        }
        DeleteObject(fill);
        HGDIOBJ oldSource = SelectObject(source, frame);
        BitBlt(target, m_image.left, m_image.top, dib->biWidth, dib->biHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, oldSource);
        // The composite must be out of the device context before the image list can take it.
        SelectObject(target, oldTarget);
        DeleteDC(source);
        DeleteDC(target);
        toAdd = m_composite;
      }
    }
    added = ImageList_AddMasked(m_frames, toAdd, m_transparentColor) >= 0;
    DeleteObject(frame);
  }
  DeleteDC(screen);
  // Stored only for an added frame, which keeps delays and frames in step. The value is in
  // hundredths of a second.
  if (added) m_delays.push_back(m_control[0] == kExtensionMark ? GifLittle16(m_control + 4) : 0);
  return added;
}

void CGifImport::ReadFrames() {
  // The loop overwrites the current descriptor, but the first image may need its own again.
  ImageDescriptor first = m_image;
  for (;;) {
    // Starts from the image's data again, since the decoder need not have stopped at the end of
    // its sub-blocks.
    Seek(m_dataStart, 0);
    if (!SkipSubBlocks()) break;
    // A frame without a graphic control block keeps the last one's delay
    // and disposal; the first block's transparency holds for every frame.
    uint8_t control[sizeof m_control];
    std::memcpy(control, m_control, sizeof m_control);
    if (!SkipToImage() || !ReadImageDescriptor()) break;
    // Every frame is kept at the logical screen's size: the frames together
    // stay within what the file could fill.
    const uint64_t frames = static_cast<uint64_t>(std::max(FrameCount(), 1)) + 1;
    if (!WithinExpansion(static_cast<uint64_t>(m_width) * frames, static_cast<uint64_t>(m_height), BytesFrom(*m_reader, 0),
                         kLzwPixelsPerByte))
      break;
    // The first image becomes a frame only once a second one follows: a
    // single image is drawn from its DIB and needs no device bitmap.
    if (!m_frames) {
      const ImageDescriptor current = m_image;
      uint8_t next[sizeof m_control];
      std::memcpy(next, m_control, sizeof m_control);
      // Puts the first image's descriptor and control block in place for AddFrame, then brings
      // back those of the second, already read.
      m_image = first;
      std::memcpy(m_control, control, sizeof m_control);
      const bool added = AddFrame();
      m_image = current;
      std::memcpy(m_control, next, sizeof m_control);
      if (!added) break;
    }
    if (!DecodeImage()) break;
    const bool added = AddFrame();
    // Freed before the result is looked at, so that it also goes when the loop ends here.
    FreeBuiltDib();
    if (!added) break;
  }
  m_animated = FrameCount() > 1;
  // Shifts the delays by one so that entry k is the time frame k - 1 stays up, with the last
  // frame's before frame 0: 10, 20, 30 becomes 30, 10, 20, 30.
  if (m_animated) m_delays.insert(m_delays.begin(), m_delays.back());
}

int CGifImport::Draw(HDC dc, HBITMAP background) {
  if (!m_animated || GetDeviceCaps(dc, TECHNOLOGY) == DT_RASPRINTER) return CImageViewer::Draw(dc, background);
  // DrawNextFrame leaves `m_frame` at the next frame, so the one before it is on show; a repaint
  // draws that again without moving the animation on.
  DrawFrame(dc, background, std::max(m_frame - 1, 0));
  return 0;
}

// Draws frames 0, 1 and 2 of three and then does nothing, as the index stays at 3 until it is set
// back.
void CGifImport::DrawNextFrame(HDC dc, HBITMAP background) {
  if (!m_animated || m_frame < 0 || m_frame >= FrameCount()) return;
  DrawFrame(dc, background, m_frame);
  ++m_frame;
}

void CGifImport::DrawFrame(HDC dc, HBITMAP background, int k) {
  m_backgroundColor = ImageList_GetBkColor(m_frames);
  HPALETTE previous = nullptr;
  if (m_palette) {
    previous = SelectPalette(dc, m_palette, m_foregroundPalette ? FALSE : TRUE);
    RealizePalette(dc);
  }
  const int dw = m_dest.right - m_dest.left, dh = m_dest.bottom - m_dest.top;
  POINT viewport{0, 0};
  GetViewportOrgEx(dc, &viewport);
  // Moves the origin for the drawing below; it is put back at the end.
  SetViewportOrgEx(dc, viewport.x - m_origin.x, viewport.y - m_origin.y, nullptr);
  // The frame and its mask are taken at their own size and stretched into
  // the destination: the drawing layer's BitBlt under a scaling mapping
  // would copy neighbouring frames of the list instead of stretching one.
  HDC frame = CreateCompatibleDC(dc), mask = CreateCompatibleDC(dc);
  HBITMAP frameBits = CreateCompatibleBitmap(dc, m_width, m_height);
  HBITMAP maskBits = m_transparent ? CreateBitmap(m_width, m_height, 1, 1, nullptr) : nullptr;
  HGDIOBJ oldFrame = SelectObject(frame, frameBits);
  HGDIOBJ oldMask = maskBits ? SelectObject(mask, maskBits) : nullptr;
  const RECT all{0, 0, m_width, m_height};
  // Black matters with a mask: the pixels left transparent are later ORed into the target and must
  // add nothing.
  FillRect(frame, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  // Transparent pixels stay black in the frame; the mask is white there.
  ImageList_Draw(m_frames, k, frame, 0, 0, m_transparent ? ILD_TRANSPARENT : ILD_NORMAL);
  if (maskBits) ImageList_Draw(m_frames, k, mask, 0, 0, ILD_MASK);
  auto layFrame = [&](HDC target, int x, int y) {
    SetStretchBltMode(target, COLORONCOLOR);
    if (maskBits) {
      // A monochrome source is coloured with the target's background colour for white bits and
      // text colour for black ones, so these have to be white and black for the AND to work.
      const COLORREF oldBk = SetBkColor(target, RGB(255, 255, 255)), oldText = SetTextColor(target, RGB(0, 0, 0));
      // ANDing keeps the target under white mask bits and blackens it under the frame; ORing then
      // lays the frame into the black. A transparent pixel leaves 0x336699 as 0x336699.
      StretchBlt(target, x, y, dw, dh, mask, 0, 0, m_width, m_height, SRCAND);
      SetBkColor(target, oldBk);
      SetTextColor(target, oldText);
      StretchBlt(target, x, y, dw, dh, frame, 0, 0, m_width, m_height, SRCPAINT);
    } else {
      StretchBlt(target, x, y, dw, dh, frame, 0, 0, m_width, m_height, SRCCOPY);
    }
  };
  if (background) {
    // The frame is laid into the background bitmap itself and reaches the device in one copy,
    // which avoids flicker. The bitmap holds the frame afterwards.
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, background);
    layFrame(memory, 0, 0);
    BitBlt(dc, m_dest.left, m_dest.top, dw, dh, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    layFrame(dc, m_dest.left, m_dest.top);
  }
  // The bitmaps have to be deselected before they can be deleted.
  SelectObject(frame, oldFrame);
  if (maskBits) SelectObject(mask, oldMask);
  DeleteDC(frame);
  DeleteDC(mask);
  DeleteObject(frameBits);
  if (maskBits) DeleteObject(maskBits);
  SetViewportOrgEx(dc, viewport.x, viewport.y, nullptr);
  if (m_palette) {
    SelectPalette(dc, previous, TRUE);
    RealizePalette(dc);
  }
}

int CGifImport::IsVector() const { return m_transparent ? 0 : 1; }

// In milliseconds, for the wait before frame `m_frame`. A stored 10 gives 100 + 50 = 150, and a 0
// gives 950 + 50 = 1000; before frame 0 another 100 is added. After the last of three frames the
// index 3 is still valid, as there is one more delay than frames.
int CGifImport::GetFrameDelay() {
  if (!m_animated || m_frame < 0 || m_frame >= static_cast<int>(m_delays.size())) return 0;
  int delay = m_delays[m_frame] * 10;
  if (delay == 0) delay = 950;
  return delay + 50 + (m_frame == 0 ? 100 : 0);
}
