// KeptPages: the scratch file of a collated job's pages. A page's raster
// goes through zlib a row at a time in both directions, so neither keeping
// nor reading it needs a second page-sized buffer.
#include "platform/win32/gdi/print/kept_pages.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

namespace {

constexpr size_t kZlibChunk = 64 * 1024;

}  // namespace

KeptPages::~KeptPages() {
  if (fd_ >= 0) close(fd_);
}

bool KeptPages::Append(const void *data, size_t size) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  while (size > 0) {
    // A write may take only part of the bytes, so the loop goes on from where it stopped, with
    // end_ moved by what was really written.
    const ssize_t written = pwrite(fd_, bytes, size, end_);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<size_t>(written);
    end_ += written;
  }
  return true;
}

bool KeptPages::ReadAt(off_t at, void *into, size_t size) const {
  auto *bytes = static_cast<uint8_t *>(into);
  while (size > 0) {
    const ssize_t got = pread(fd_, bytes, size, at);
    if (got < 0 && errno == EINTR) continue;
    // A result of 0 is the end of the file: fewer bytes are there than the page's Place promises.
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

bool KeptPages::Keep(const Surface &raster, const PageGeometry &geometry, const std::vector<uint8_t> &record,
                     const std::vector<uint8_t> &passthrough) {
  if (fd_ < 0) {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "velmora-copies-XXXXXX").string();
    if (error) return false;
    // O_CLOEXEC keeps the descriptor out of the lp process that EndDoc may spawn while the job
    // still lives.
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return false;
    unlink(pattern.c_str());  // nameless: nothing is left behind whatever ends the job
  }
  // The place starts at the present end of the file: deflated raster, record and passthrough
  // follow each other from there. The raster's size is counted up as it is written.
  Place place{geometry, raster.width(), raster.height(), end_, 0, record.size(), passthrough.size()};
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) return false;
  std::vector<uint8_t> out(kZlibChunk);
  bool written = true;
  // One turn more than there are rows: with height 3, turns 0 to 2 feed rows and turn 3 feeds
  // nothing but finishes the stream.
  for (int y = 0; y <= raster.height() && written; ++y) {
    const bool last = y == raster.height();
    stream.next_in = last ? nullptr : const_cast<uint8_t *>(raster.row(y));
    stream.avail_in = last ? 0 : static_cast<uInt>(raster.stride());
    int status;
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      const size_t produced = out.size() - stream.avail_out;
      written = status != Z_STREAM_ERROR && Append(out.data(), produced);
      // A full output buffer may mean that more is pending, so deflate is called again; the last
      // turn repeats until the stream reports its end.
      place.rasterBytes += produced;
    } while (written && (last ? status != Z_STREAM_END : stream.avail_out == 0));
  }
  deflateEnd(&stream);
  if (!written || !Append(record.data(), record.size()) || !Append(passthrough.data(), passthrough.size()))
    return false;
  // Listed only once all three parts are written, so count() leaves out a page that failed midway.
  pages_.push_back(place);
  return true;
}

bool KeptPages::Read(size_t index, KeptPage &page) const {
  if (index >= pages_.size()) return false;
  const Place &place = pages_[index];
  page.geometry = place.geometry;
  page.raster = std::make_unique<Surface>(place.width, place.height, SurfaceFormat::Rgb32);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  std::vector<uint8_t> in(kZlibChunk);
  off_t at = place.at;
  size_t left = place.rasterBytes;
  int status = Z_OK;
  bool read = true;
  for (int y = 0; y < place.height && read; ++y) {
    stream.next_out = page.raster->row(y);
    stream.avail_out = static_cast<uInt>(page.raster->stride());
    // Chunks and rows do not line up: input left from one row serves the next, and a row may need
    // several chunks.
    while (stream.avail_out > 0 && read) {
      if (stream.avail_in == 0) {
        const size_t take = std::min(left, in.size());
        read = take > 0 && ReadAt(at, in.data(), take);
        at += static_cast<off_t>(take);
        left -= take;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(take);
      }
      if (read) status = inflate(&stream, Z_NO_FLUSH);
      // The stream may end only as it fills a row; ending inside one means the raster is
      // incomplete.
      read = read && (status == Z_OK || (status == Z_STREAM_END && stream.avail_out == 0));
    }
  }
  inflateEnd(&stream);
  if (!read) return false;
  // Worked out from the place afresh, as the loop stops at the last full row and may leave the
  // stream's final bytes unread.
  at = place.at + static_cast<off_t>(place.rasterBytes);
  page.record.resize(place.recordBytes);
  page.passthrough.resize(place.passthroughBytes);
  return ReadAt(at, page.record.data(), place.recordBytes) &&
         ReadAt(at + static_cast<off_t>(place.recordBytes), page.passthrough.data(), place.passthroughBytes);
}
