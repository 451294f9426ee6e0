// The JPEG bridge. The library's error exit jumps back to the conversion's
// own frame (setjmp), which destroys the library object and returns the
// failure result; no C++ exception crosses the library's C frames, and no
// frame between them holds anything to destroy.
#include "images/jpeg_bridge.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "foundation/temporary_names.h"
#include "images/image_output.h"
#include "images/image_reader.h"
#include "images/picture_bounds.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/file.h"
#include "platform/win32/gdi/dib.h"
#include "platform/win32/kernel/file_management.h"

namespace {
// The read buffer of one conversion.
constexpr uint32_t kJpegReadBuffer = 8096;
constexpr uint32_t kBmpFileHeader = 14;
constexpr uint32_t kBmpInfoHeader = 40;
constexpr int kMapEntries = 256;
constexpr uint8_t kEndOfImage[2] = {0xFF, JPEG_EOI};

struct JpegErrors {
  // Must stay the first member: the library hands back a pointer to the manager, and JpegErrorExit
  // casts it to the whole struct to find the jump buffer.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// The library requires that its error exit does not return. The value 1 makes setjmp yield
// nonzero, which sends the conversion into its cleanup branch.
[[noreturn]] void JpegErrorExit(j_common_ptr common) {
  std::longjmp(reinterpret_cast<JpegErrors *>(common->err)->jump, 1);
}
void JpegSilentOutput(j_common_ptr) {}
void JpegSilentEmit(j_common_ptr, int) {}
void JpegSilentFormat(j_common_ptr, char *buffer) { buffer[0] = '\0'; }
void JpegResetErrors(j_common_ptr common) {
  common->err->num_warnings = 0;
  common->err->msg_code = 0;
}

// The standard set-up fills every callback first, so the replacements have to follow it. With
// emit_message silenced, warnings about damaged data neither print nor count, and decoding carries
// on past them.
void PrepareErrors(JpegErrors &errors) {
  jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegErrorExit;
  errors.manager.output_message = JpegSilentOutput;
  errors.manager.emit_message = JpegSilentEmit;
  errors.manager.format_message = JpegSilentFormat;
  errors.manager.reset_error_mgr = JpegResetErrors;
  errors.manager.trace_level = 0;
}

// A data source reading the image reader from offset 0.
struct ReaderSource {
  // First member for the same reason as in JpegErrors: the callbacks cast cinfo->src back to the
  // ReaderSource.
  jpeg_source_mgr manager;
  CImageReader *reader;
  // Where the next read starts, which is just past the bytes already in the buffer and not the
  // library's own position within it.
  int64_t offset;
  bool started;
  JOCTET buffer[kJpegReadBuffer];
};

void SourceInit(j_decompress_ptr cinfo) {
  auto *source = reinterpret_cast<ReaderSource *>(cinfo->src);
  source->offset = 0;
  source->started = true;
}

// Replaces the whole buffer with the next piece of input. Returning TRUE promises at least one
// byte; FALSE would mean suspended input, which the loops here do not handle.
boolean SourceFill(j_decompress_ptr cinfo) {
  auto *source = reinterpret_cast<ReaderSource *>(cinfo->src);
  const uint32_t got = source->reader->ReadAt(source->offset, source->buffer, kJpegReadBuffer);
  if (got == 0) {
    // Nothing was read and nothing had been read before, so the input is empty. ERREXIT leaves
    // through the jump and does not come back.
    if (source->offset == 0) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // The data ended early: the library warns and ends the image there.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // A made-up end marker lets the library finish with the rows it has. The offset is not moved,
    // so a further call finds the end again and supplies the marker again.
    std::memcpy(source->buffer, kEndOfImage, sizeof kEndOfImage);
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = sizeof kEndOfImage;
    return TRUE;
  }
  source->offset += got;
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = got;
  return TRUE;
}

// A skip may reach past the buffer. With 96 bytes left and 10,000 to skip, the first refill leaves
// 9904 to go and the second 1808, which is then taken inside the buffer. Past the end of the input
// each refill brings the two marker bytes, so the loop still ends.
void SourceSkip(j_decompress_ptr cinfo, long count) {
  auto *source = reinterpret_cast<ReaderSource *>(cinfo->src);
  while (count > static_cast<long>(source->manager.bytes_in_buffer)) {
    count -= static_cast<long>(source->manager.bytes_in_buffer);
    SourceFill(cinfo);
  }
  if (count > 0) {
    source->manager.next_input_byte += count;
    source->manager.bytes_in_buffer -= count;
  }
}

// The reader belongs to the caller, so there is nothing to release when decoding ends.
void SourceTerm(j_decompress_ptr) {}

void AttachSource(j_decompress_ptr cinfo, ReaderSource &source, CImageReader &reader) {
  // Zeroing leaves bytes_in_buffer at 0, which makes the library ask SourceFill for data before it
  // looks at the buffer.
  std::memset(&source.manager, 0, sizeof source.manager);
  source.reader = &reader;
  source.offset = 0;
  source.manager.init_source = SourceInit;
  source.manager.fill_input_buffer = SourceFill;
  source.manager.skip_input_data = SourceSkip;
  source.manager.resync_to_restart = jpeg_resync_to_restart;
  source.manager.term_source = SourceTerm;
  cinfo->src = &source.manager;
}

// Everything one decompression keeps, made before the jump point.
struct Decompression {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  ReaderSource source;
  // The vectors live here and not in the conversion's inner scope, so a jump does not skip their
  // destructors; the owning pointer frees them on return.
  std::vector<uint8_t> rows, file;
};

void PutLittle16(std::vector<uint8_t> &out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLittle32(std::vector<uint8_t> &out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The top byte is made unsigned before the shift, as a value of 0x80 or more shifted by 24 would
// overflow an int.
uint32_t GetLittle32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t GetLittle16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Writes the bytes as a new file of that name (with `createNew` only when
// none exists); false when it cannot.
bool WriteWholeFile(const char *name, const uint8_t *data, size_t size, bool createNew = false) {
  CImageOutputFile file;
  // A failed Create returns before the delete below, so with createNew a file that already had the
  // name is left as it was.
  if (!file.Create(name, createNew)) return false;
  try {
    file.Write(data, static_cast<UINT>(size));
    // Closing belongs inside the try block, because an error that surfaces at close has to count
    // as a failed write too.
    file.Close();
    return true;
  } catch (CException &) {
    // The file is let go before the delete, since Windows normally refuses to delete a file that
    // is still open.
    file.Abort();
    DeleteFileA(name);
    return false;
  }
}

// The BMP file of the decompressed, colour-mapped image (Windows form).
void BuildBmpFile(const jpeg_decompress_struct &cinfo, const std::vector<uint8_t> &rows, size_t stride,
                  std::vector<uint8_t> &out) {
  // 14 + 40 + 1024 = 1078. The map has its full 256 entries even if the quantiser chose fewer
  // colours, so the offset is the same for all pictures.
  const uint32_t bitsOffset = kBmpFileHeader + kBmpInfoHeader + 4 * kMapEntries;
  const uint32_t size = bitsOffset + static_cast<uint32_t>(stride * cinfo.output_height);
  // The zero fill supplies the fields not set below, such as compression and image size, as well
  // as the unused map entries.
  out.assign(size, 0);
  out[0] = 'B';
  out[1] = 'M';
  PutLittle32(out, 2, size);
  PutLittle32(out, 10, bitsOffset);
  PutLittle32(out, 14, kBmpInfoHeader);
  PutLittle32(out, 18, cinfo.output_width);
  PutLittle32(out, 22, cinfo.output_height);
  PutLittle16(out, 26, 1);
  PutLittle16(out, 28, 8);
  // Unit 2 is dots per centimetre, so 28 becomes 2800 per metre. Other units leave both resolution
  // fields at 0.
  if (cinfo.density_unit == 2) {
    PutLittle32(out, 38, cinfo.X_density * 100u);
    PutLittle32(out, 42, cinfo.Y_density * 100u);
  }
  PutLittle32(out, 46, kMapEntries);
  for (int i = 0; i < cinfo.actual_number_of_colors && i < kMapEntries; ++i) {
    uint8_t *entry = out.data() + kBmpFileHeader + kBmpInfoHeader + 4 * i;
    // The library's map is indexed by component and then by colour, in red, green, blue order; a
    // BMP entry runs blue, green, red and a zero byte.
    if (cinfo.out_color_components == 3) {
      entry[0] = cinfo.colormap[2][i];
      entry[1] = cinfo.colormap[1][i];
      entry[2] = cinfo.colormap[0][i];
    } else {
      entry[0] = entry[1] = entry[2] = cinfo.colormap[0][i];
    }
  }
  // The decoded rows run from the top and BMP rows from the bottom, so row 0 lands last in the
  // file.
  for (JDIMENSION y = 0; y < cinfo.output_height; ++y)
    std::memcpy(out.data() + bitsOffset + stride * (cinfo.output_height - 1 - y), rows.data() + stride * y, stride);
}

}  // namespace

int ReadJpegSize(CImageReader &reader, int &width, int &height) {
  // State on the heap keeps its values across a jump, whereas locals changed after setjmp would
  // not be reliable. The creation also zeroes the structs, so destroying the library object does
  // nothing if its own creation was what failed.
  auto state = std::make_unique<Decompression>();
  jpeg_decompress_struct &cinfo = state->cinfo;
  PrepareErrors(state->errors);
  cinfo.err = &state->errors.manager;
  if (setjmp(state->errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  AttachSource(&cinfo, state->source, reader);
  // TRUE demands a picture: a stream holding only tables takes the error exit. Width and height
  // are left untouched on failure.
  const int header = jpeg_read_header(&cinfo, TRUE);
  if (header == JPEG_HEADER_OK) {
    width = static_cast<int>(cinfo.image_width);
    height = static_cast<int>(cinfo.image_height);
  }
  jpeg_destroy_decompress(&cinfo);
  return header == JPEG_HEADER_OK ? 1 : 0;
}

int JpegToBmp(CImageReader &reader, const char *outputName) {
  auto state = std::make_unique<Decompression>();
  std::vector<uint8_t> &rows = state->rows, &file = state->file;
  jpeg_decompress_struct &cinfo = state->cinfo;
  PrepareErrors(state->errors);
  cinfo.err = &state->errors.manager;
  if (setjmp(state->errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  // The memory manager exists only once the object is created, so the limit cannot be set earlier.
  cinfo.mem->max_memory_to_use = static_cast<long>(kMaxImageBytes);
  AttachSource(&cinfo, state->source, reader);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  // Reading the header resets the output settings to defaults, so these choices must come after it
  // and before the dimensions are worked out.
  cinfo.out_color_space = JCS_RGB;
  cinfo.quantize_colors = TRUE;
  // Gives the output size without starting to decode, so oversized pictures are turned away before
  // the row buffer or the quantiser takes memory.
  jpeg_calc_output_dimensions(&cinfo);
  const size_t stride = DibRowBytes(8, static_cast<int>(cinfo.output_width));
  // The whole-image arrays of the quantiser hold three bytes a pixel.
  if (!WithinBitmapCap(cinfo.output_width, cinfo.output_height) ||
      !WithinPixelLimit(cinfo.output_width, cinfo.output_height) || 3ull * cinfo.output_width * cinfo.output_height > kMaxImageBytes) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  rows.assign(stride * cinfo.output_height, 0);
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    // Quantised output is one byte a pixel, while rows are spaced by the padded stride: 70 pixels
    // sit in 72 bytes. The buffer can then be copied into the BMP row by row.
    JSAMPROW row = rows.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  // Must run before the library finishes, because the colour map is in memory the library releases
  // at that point.
  BuildBmpFile(cinfo, rows, stride, file);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // The file is created after the library is done, so a decoding error leaves no partial output
  // and no jump can pass over an open file.
  return WriteWholeFile(outputName, file.data(), file.size()) ? 1 : 0;
}

namespace {

// What the BMP input side read: bottom-up rows of 8 bits (through the map)
// or 24 bits, turned into RGB one row at a time as the compressor takes them.
struct BmpPicture {
  uint32_t width = 0, height = 0;
  // The two densities mean something only when this is set; otherwise the JPEG keeps the library's
  // default density.
  bool dotsPerCentimetre = false;
  uint16_t xDensity = 0, yDensity = 0;
  int bits = 24;
  // Points either into stored or into a caller's DIB, which must then outlive the picture. A copy
  // of the struct would still point at the first one's rows.
  const uint8_t *rows = nullptr;
  std::vector<uint8_t> stored;  // the rows when they were read from a file
  // Red, green, blue for each possible byte value. Entries the source does not define stay black,
  // so no pixel index falls outside the map.
  uint8_t map[256][3] = {};
};

// Row y (from the top) of the picture as RGB.
void PictureRowRgb(const BmpPicture &picture, uint32_t y, uint8_t *out) {
  const size_t stride = DibRowBytes(picture.bits, static_cast<int>(picture.width));
  // With 46 rows, the top row y = 0 is the stored row 45.
  const uint8_t *row = picture.rows + stride * (picture.height - 1 - y);
  if (picture.bits == 8) {
    for (uint32_t x = 0; x < picture.width; ++x) std::memcpy(out + 3 * x, picture.map[row[x]], 3);
  } else {
    for (uint32_t x = 0; x < picture.width; ++x) {
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    }
  }
}

// Reads an uncompressed 8- or 24-bit BMP through the reader; false for
// anything else, a short file included.
bool ReadBmpPicture(CImageReader &reader, BmpPicture &picture) {
  uint8_t head[kBmpFileHeader + 64];
  // The first 18 bytes reach just past the header size field, which decides how much to read next.
  if (reader.ReadAt(0, head, kBmpFileHeader + 4) != kBmpFileHeader + 4 || head[0] != 'B' || head[1] != 'M') return false;
  const uint32_t bitsOffset = GetLittle32(head + 10);
  const uint32_t headerSize = GetLittle32(head + 14);
  // The upper bound keeps the next read inside head, which has room for 64 bytes after the file
  // header.
  if (headerSize < 12 || headerSize > 64) return false;
  if (reader.ReadAt(kBmpFileHeader, head + kBmpFileHeader, headerSize) != headerSize) return false;
  const uint8_t *info = head + kBmpFileHeader;
  int bits = 0, planes = 0, mapEntrySize = 0;
  int64_t width = 0, height = 0;
  uint32_t colorsUsed = 0;
  // The 12-byte form has 16-bit unsigned dimensions, no compression or resolution fields and map
  // entries of three bytes.
  if (headerSize == 12) {
    width = GetLittle16(info + 4);
    height = GetLittle16(info + 6);
    planes = GetLittle16(info + 8);
    bits = GetLittle16(info + 10);
    mapEntrySize = 3;
  } else if (headerSize == 40 || headerSize == 64) {
    // Read as signed, so a top-down BMP shows a negative height and is refused below.
    width = static_cast<int32_t>(GetLittle32(info + 4));
    height = static_cast<int32_t>(GetLittle32(info + 8));
    planes = GetLittle16(info + 12);
    bits = GetLittle16(info + 14);
    if (GetLittle32(info + 16) != 0) return false;
    const int32_t xPels = static_cast<int32_t>(GetLittle32(info + 24)), yPels = static_cast<int32_t>(GetLittle32(info + 28));
    if (xPels > 0 && yPels > 0) {
      picture.dotsPerCentimetre = true;
      // Pixels per metre become dots per centimetre with the fraction dropped: 2835 gives 28.
      picture.xDensity = static_cast<uint16_t>(xPels / 100);
      picture.yDensity = static_cast<uint16_t>(yPels / 100);
    }
    colorsUsed = GetLittle32(info + 32);
    mapEntrySize = 4;
  } else {
    return false;
  }
  if (planes != 1 || (bits != 8 && bits != 24) || width <= 0 || height <= 0 || !WithinBitmapCap(width, height)) return false;
  uint8_t (*map)[3] = picture.map;
  uint64_t mapBytes = 0;
  if (bits == 8) {
    // A count of 0, or one that is negative when read as signed, stands for the full 256 entries.
    // For 24-bit pictures the count is not looked at.
    const int64_t entries = static_cast<int32_t>(colorsUsed) <= 0 ? 256 : colorsUsed;
    if (entries > 256) return false;
    for (int64_t i = 0; i < entries; ++i) {
      uint8_t entry[4];
      if (reader.ReadAt(kBmpFileHeader + headerSize + i * mapEntrySize, entry, mapEntrySize) !=
          static_cast<uint32_t>(mapEntrySize))
        return false;
      map[i][0] = entry[2];
      map[i][1] = entry[1];
      map[i][2] = entry[0];
    }
    mapBytes = entries * mapEntrySize;
  }
  // The rows may start later than the end of the map but not inside it. An 8-bit file with a
  // 40-byte header and 256 entries needs an offset of at least 1078.
  if (bitsOffset < kBmpFileHeader + headerSize + mapBytes) return false;
  const size_t stride = DibRowBytes(bits, static_cast<int>(width));
  // Checks both the RGB size and the stored size, since an 8-bit picture triples when its pixels
  // are expanded.
  if (3ull * width * height > kMaxImageBytes || static_cast<uint64_t>(stride) * height > kMaxImageBytes) return false;
  // The rows must be in the file before they get room.
  if (static_cast<uint64_t>(bitsOffset) + static_cast<uint64_t>(stride) * height > static_cast<uint64_t>(std::max<int64_t>(reader.Length(), 0)))
    return false;
  picture.stored.resize(stride * height);
  if (reader.ReadAt(bitsOffset, picture.stored.data(), static_cast<uint32_t>(picture.stored.size())) != picture.stored.size())
    return false;
  picture.width = static_cast<uint32_t>(width);
  picture.height = static_cast<uint32_t>(height);
  picture.bits = bits;
  picture.rows = picture.stored.data();
  return true;
}

struct Compression {
  jpeg_compress_struct cinfo;
  JpegErrors errors;
  // Null tells jpeg_mem_dest to allocate the buffer itself. The pointer and size are final once
  // jpeg_finish_compress has run.
  unsigned char *output = nullptr;
  unsigned long outputSize = 0;
};

// The picture compressed at the library's default quality into the file.
int CompressPicture(const BmpPicture &picture, const char *outputName, bool createNew) {
  auto state = std::make_unique<Compression>();
  jpeg_compress_struct &cinfo = state->cinfo;
  PrepareErrors(state->errors);
  cinfo.err = &state->errors.manager;
  if (setjmp(state->errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(state->output);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  // The defaults depend on the input colour space, so it has to be known before jpeg_set_defaults.
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.image_width = picture.width;
  cinfo.image_height = picture.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  cinfo.data_precision = 8;
  // Setting the defaults also resets the density, so the picture's own values go in afterwards.
  if (picture.dotsPerCentimetre) {
    cinfo.density_unit = 2;
    cinfo.X_density = picture.xDensity;
    cinfo.Y_density = picture.yDensity;
  }
  jpeg_default_colorspace(&cinfo);
  jpeg_mem_dest(&cinfo, &state->output, &state->outputSize);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> rgb(3ull * picture.width);
  while (cinfo.next_scanline < cinfo.image_height) {
    // Rows are converted as the library asks for them, so one row of RGB is enough whatever the
    // height.
    PictureRowRgb(picture, cinfo.next_scanline, rgb.data());
    JSAMPROW row = rgb.data();
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor leaves the memory buffer to its owner, so the data can still be
  // written here and is freed afterwards.
  const bool written = WriteWholeFile(outputName, state->output, state->outputSize, createNew);
  std::free(state->output);
  return written ? 1 : 0;
}

}  // namespace

int BmpToJpeg(CImageReader &reader, const char *outputName, bool createNew) {
  BmpPicture picture;
  if (!ReadBmpPicture(reader, picture)) return 0;
  return CompressPicture(picture, outputName, createNew);
}

int DibToJpeg(const BITMAPINFOHEADER *dib, const char *outputName, bool createNew) {
  // Accepts the same kinds of picture as the BMP file path. No block size is passed in, so the
  // caller must supply a DIB that really holds the table and rows its header describes.
  if (!dib || dib->biSize != sizeof(BITMAPINFOHEADER) || dib->biPlanes != 1 || dib->biCompression != BI_RGB ||
      (dib->biBitCount != 8 && dib->biBitCount != 24) || dib->biWidth <= 0 || dib->biHeight <= 0 ||
      !WithinBitmapCap(dib->biWidth, dib->biHeight) || 3ull * dib->biWidth * dib->biHeight > kMaxImageBytes)
    return 0;
  BmpPicture picture;
  if (dib->biXPelsPerMeter > 0 && dib->biYPelsPerMeter > 0) {
    picture.dotsPerCentimetre = true;
    picture.xDensity = static_cast<uint16_t>(dib->biXPelsPerMeter / 100);
    picture.yDensity = static_cast<uint16_t>(dib->biYPelsPerMeter / 100);
  }
  // At most 256 entries fit the map, and a 24-bit DIB needs none even if it carries a table.
  const uint32_t entries = dib->biBitCount == 8 ? std::min<uint32_t>(DibColorEntries(*dib), 256) : 0;
  const auto *table = reinterpret_cast<const RGBQUAD *>(dib + 1);
  for (uint32_t i = 0; i < entries; ++i) {
    picture.map[i][0] = table[i].rgbRed;
    picture.map[i][1] = table[i].rgbGreen;
    picture.map[i][2] = table[i].rgbBlue;
  }
  picture.width = static_cast<uint32_t>(dib->biWidth);
  picture.height = static_cast<uint32_t>(dib->biHeight);
  picture.bits = dib->biBitCount;
  // Steps over the full table and not the clipped count, because the pixels follow whatever number
  // of entries the header declares. The rows are borrowed, not copied.
  picture.rows = reinterpret_cast<const uint8_t *>(table + DibColorEntries(*dib));
  return CompressPicture(picture, outputName, createNew);
}

int CJpgImport::ReadHeader(CImageReader &reader) {
  int width = 0, height = 0;
  const int result = ReadJpegSize(reader, width, height);
  if (result == 1) {
    m_width = width;
    m_height = height;
  }
  return result;
}

// Decodes by way of a temporary BMP that the base class then loads. Failure to read the JPEG
// header gives kLoadNotJpeg, and trouble after that gives kLoadConversionFailed.
int CJpgImport::Load(CImageReader &reader, HDC dc) {
  if (m_headerState != 1) m_headerState = ReadHeader(reader);
  if (m_headerState != 1) return kLoadNotJpeg;
  CFileName name;
  if (!MakeTempFileName(name, nullptr)) return kLoadConversionFailed;
  int result = kLoadConversionFailed;
  if (JpegToBmp(reader, name)) {
    CImageReader bmp;
    bmp.SetName(name);
    bmp.SetLastFormat(kImageBmp);
    bmp.SetQuiet(true);
    // The qualified call is needed: a plain ReadHeader would pick this class's own and look for a
    // JPEG in the BMP file.
    if (bmp.Open() && bmp.ReadLength() && CBmpImport::ReadHeader(bmp) == 1) {
      m_headerState = 1;
      result = CBmpImport::Load(bmp, dc) == 0 ? 0 : kLoadConversionFailed;
      // The BMP decoder's header state now stands for this JPEG again.
      m_headerState = 1;
    }
    // The reader has to close before the delete below, which runs whether or not the conversion or
    // the load worked.
    bmp.Close();
  }
  DeleteFileA(name);
  return result;
}
