// The GIF writer. The compressor keeps the classic hashed string table: a
// key of (pixel << 12) + prefix code probed at (pixel << 4) ^ prefix with a
// secondary step, and a clear code when all 4096 codes are in use, so the
// files it makes are byte for byte those the system has always written.
#include "images/gif_export.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "images/image_output.h"
#include "images/image_viewer.h"
#include "platform/win32/kernel/file_management.h"

namespace {

// The DIB's geometry and the walk over its rows from the top image row
// (the last in memory) down, each unpacked to one byte per pixel.
class GIOExport {
 public:
  bool Take(const BITMAPINFOHEADER *dib) {
    if (!dib || dib->biPlanes != 1 || dib->biCompression != BI_RGB) return false;
    m_bits = dib->biBitCount;
    if (m_bits != 1 && m_bits != 4 && m_bits != 8) return false;
    m_width = dib->biWidth;
    m_height = dib->biHeight;
    if (m_width <= 0 || m_height <= 0 || m_width > 0xFFFF || m_height > 0xFFFF) return false;
    for (int i = 0; i < 256; ++i) m_componentMap[i] = static_cast<uint8_t>(i);
    m_colors = DibColorEntries(*dib);
    m_stride = DibRowBytes(m_bits, m_width);
    const auto *table = reinterpret_cast<const RGBQUAD *>(reinterpret_cast<const uint8_t *>(dib) + dib->biSize);
    // Only the table's own entries are read; a longer count than the depth
    // allows has no pixels that could use the rest.
    const uint32_t copied = std::min<uint32_t>(m_colors, 1u << m_bits);
    std::memcpy(m_palette, table, copied * sizeof(RGBQUAD));
    m_copied = copied;
    m_rows = reinterpret_cast<const uint8_t *>(table) + 4 * m_colors;
    m_rowsLeft = m_height;
    m_nextRow = m_height - 1;
    return true;
  }

  // The next row top to bottom unpacked into `out` (width bytes); false when all were taken.
  bool NextRow(uint8_t *out) {
    if (m_rowsLeft == 0) return false;
    const uint8_t *row = m_rows + m_stride * static_cast<size_t>(m_nextRow);
    --m_rowsLeft;
    --m_nextRow;
    if (m_bits == 8) {
      std::memcpy(out, row, m_width);
    } else if (m_bits == 4) {
      for (int x = 0; x < m_width; ++x) out[x] = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    } else {
      for (int x = 0; x < m_width; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    return true;
  }

 protected:
  uint8_t m_componentMap[256];
  RGBQUAD m_palette[256]{};
  uint32_t m_copied = 0;
  int m_width = 0, m_height = 0, m_bits = 0;
  uint32_t m_colors = 0;
  size_t m_stride = 0;
  const uint8_t *m_rows = nullptr;
  int m_rowsLeft = 0, m_nextRow = 0;
};

class GIFExport : public GIOExport {
 public:
  // Throws the file's exceptions; false when the compressor had no buffers.
  bool Write(CFile &file) {
    m_file = &file;
    const int tableEntries = 1 << m_bits;
    std::vector<uint8_t> head(6 + 7 + 3 * tableEntries + 10 + 1, 0);
    std::memcpy(head.data(), "GIF87a", 6);
    PutWord(head, 6, m_width);
    PutWord(head, 8, m_height);
    head[10] = static_cast<uint8_t>(0x80 | (m_bits - 1) << 4 | (m_bits - 1));
    size_t at = 13;
    for (int i = 0; i < tableEntries; ++i, at += 3) {
      // Entries beyond the DIB's colours stay black.
      if (static_cast<uint32_t>(i) >= m_copied) continue;
      head[at] = m_componentMap[m_palette[i].rgbRed];
      head[at + 1] = m_componentMap[m_palette[i].rgbGreen];
      head[at + 2] = m_componentMap[m_palette[i].rgbBlue];
    }
    head[at] = ',';
    PutWord(head, at + 5, m_width);
    PutWord(head, at + 7, m_height);
    head[at + 9] = static_cast<uint8_t>(m_bits - 1);
    const int codeSize = m_bits < 2 ? 2 : m_bits;
    head[at + 10] = static_cast<uint8_t>(codeSize);
    file.Write(head.data(), static_cast<UINT>(head.size()));
    // Without buffers the file still ends as a GIF; the caller removes it.
    const bool compressed = Compress(codeSize);
    static const uint8_t kTrailer = ';';
    file.Write(&kTrailer, 1);
    return compressed;
  }

 private:
  static constexpr int kMaxBits = 12;
  static constexpr int kMaxMaxCode = 1 << kMaxBits;
  static constexpr int kHashSize = 5003;
  static constexpr int kHashShift = 4;  // 8 less the doublings of 5003 below 65536
  static constexpr size_t kOutputBytes = 16384;
  static constexpr size_t kFlushAbove = 16128;
  static constexpr int kSubBlock = 254;

  static void PutWord(std::vector<uint8_t> &bytes, size_t at, int value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  }

  bool Allocate() {
    if (m_hash) return true;
    m_hash.reset(new (std::nothrow) int32_t[kHashSize]);
    m_codes.reset(new (std::nothrow) int16_t[kHashSize]);
    m_output.reset(new (std::nothrow) uint8_t[kOutputBytes]);
    m_row.reset(new (std::nothrow) uint8_t[m_width + 8]);
    if (m_hash && m_codes && m_output && m_row) return true;
    m_error = true;
    return false;
  }

  int NextPixel() {
    if (m_rowLeft == 0) {
      if (!NextRow(m_row.get())) return -1;
      m_rowAt = 0;
      m_rowLeft = m_width;
    }
    --m_rowLeft;
    return m_row[m_rowAt++];
  }

  void ClearHash() {
    for (int i = 0; i < kHashSize; ++i) m_hash[i] = -1;
  }

  bool Compress(int codeSize) {
    if (!Allocate()) return false;
    m_initialBits = codeSize + 1;
    m_clearCode = 1 << codeSize;
    m_endCode = m_clearCode + 1;
    m_nextFree = m_clearCode + 2;
    m_clearPending = false;
    m_codeBits = m_initialBits;
    m_maxCode = (1 << m_codeBits) - 1;
    m_accumulator = 0;
    m_accumulated = 0;
    m_blockLength = 0;
    m_buffered = 1;  // the first sub-block's length byte
    m_lengthAt = 0;
    int current = NextPixel();
    ClearHash();
    Output(m_clearCode);
    for (int c = NextPixel(); c >= 0; c = NextPixel()) {
      const int32_t key = (c << kMaxBits) + current;
      int i = (c << kHashShift) ^ current;
      if (m_hash[i] == key) {
        current = m_codes[i];
        continue;
      }
      bool found = false;
      if (m_hash[i] >= 0) {
        const int step = i == 0 ? 1 : kHashSize - i;
        do {
          if ((i -= step) < 0) i += kHashSize;
          if (m_hash[i] == key) {
            current = m_codes[i];
            found = true;
            break;
          }
        } while (m_hash[i] > 0);
      }
      if (found) continue;
      Output(current);
      current = c;
      if (m_nextFree < kMaxMaxCode) {
        m_codes[i] = static_cast<int16_t>(m_nextFree++);
        m_hash[i] = key;
      } else {
        ClearHash();
        m_nextFree = m_clearCode + 2;
        m_clearPending = true;
        Output(m_clearCode);
      }
    }
    Output(current);
    Output(m_endCode);
    return true;
  }

  void Output(int code) {
    m_accumulator &= (1u << m_accumulated) - 1;
    m_accumulator |= static_cast<uint32_t>(code) << m_accumulated;
    m_accumulated += m_codeBits;
    while (m_accumulated >= 8) {
      Append(static_cast<uint8_t>(m_accumulator));
      m_accumulator >>= 8;
      m_accumulated -= 8;
    }
    if (m_nextFree > m_maxCode || m_clearPending) {
      if (m_clearPending) {
        m_codeBits = m_initialBits;
        m_maxCode = (1 << m_codeBits) - 1;
        m_clearPending = false;
      } else {
        ++m_codeBits;
        m_maxCode = m_codeBits == kMaxBits ? kMaxMaxCode : (1 << m_codeBits) - 1;
      }
    }
    if (code == m_endCode) {
      if (m_accumulated > 0) Append(static_cast<uint8_t>(m_accumulator));
      Finish();
    }
  }

  void Append(uint8_t byte) {
    m_output[m_buffered++] = byte;
    if (++m_blockLength == kSubBlock) CloseSubBlock();
  }

  void CloseSubBlock() {
    m_output[m_lengthAt] = static_cast<uint8_t>(m_blockLength);
    if (m_buffered > kFlushAbove) {
      m_file->Write(m_output.get(), static_cast<UINT>(m_buffered));
      m_buffered = 0;
    }
    m_lengthAt = m_buffered++;
    m_blockLength = 0;
  }

  void Finish() {
    // A sub-block left empty by the last close is not written: a 0 length
    // there would end the data early and leave a stray terminator behind.
    if (m_blockLength > 0) CloseSubBlock();
    m_file->Write(m_output.get(), static_cast<UINT>(m_buffered - 1));
    static const uint8_t kTerminator = 0;
    m_file->Write(&kTerminator, 1);
  }

  CFile *m_file = nullptr;
  std::unique_ptr<uint8_t[]> m_row;
  int m_rowAt = 0, m_rowLeft = 0;
  std::unique_ptr<int32_t[]> m_hash;
  std::unique_ptr<int16_t[]> m_codes;
  int m_codeBits = 0, m_maxCode = 0, m_initialBits = 0;
  int m_clearCode = 0, m_endCode = 0, m_nextFree = 0;
  bool m_clearPending = false;
  uint32_t m_accumulator = 0;
  int m_accumulated = 0;
  std::unique_ptr<uint8_t[]> m_output;
  size_t m_lengthAt = 0, m_buffered = 0;
  int m_blockLength = 0;
  bool m_error = false;
};

}  // namespace

int WriteDibAsGif(const BITMAPINFOHEADER *dib, const char *path, bool createNew) {
  GIFExport gif;
  if (!gif.Take(dib)) return 0;
  CImageOutputFile file;
  if (!file.Create(path, createNew)) return 0;
  bool written = false;
  try {
    written = gif.Write(file);
    file.Close();
  } catch (CException &) {
    file.Abort();
    written = false;
  }
  // Half a GIF would pass for a picture elsewhere; nothing stays behind.
  if (!written) DeleteFileA(path);
  return written ? 1 : 0;
}
