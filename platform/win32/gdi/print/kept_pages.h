// The pages of a print job that asks for collated copies: each page's raster
// (deflated), its record and the PASSTHROUGH bytes sent while it was open are
// kept in an unnamed scratch file in the temporary folder, so that the whole
// document can be sent again for each further copy without holding its
// rasters in memory. The file goes when the job does.
#pragma once

#include <sys/types.h>

#include <memory>
#include <vector>

#include "platform/win32/gdi/print/print_spool.h"

// One page as kept, read back whole.
struct KeptPage {
  std::unique_ptr<Surface> raster;
  PageGeometry geometry{};
  std::vector<uint8_t> record;
  std::vector<uint8_t> passthrough;
};

class KeptPages {
 public:
  KeptPages() = default;
  ~KeptPages();
  KeptPages(const KeptPages &) = delete;
  KeptPages &operator=(const KeptPages &) = delete;

  // False when the scratch file cannot be made or written.
  bool Keep(const Surface &raster, const PageGeometry &geometry, const std::vector<uint8_t> &record,
            const std::vector<uint8_t> &passthrough);
  size_t count() const { return pages_.size(); }
  // False when the scratch file cannot be read back as written.
  bool Read(size_t index, KeptPage &page) const;

 private:
  struct Place {
    PageGeometry geometry;
    int width, height;
    off_t at;
    size_t rasterBytes, recordBytes, passthroughBytes;
  };
  bool Append(const void *data, size_t size);
  bool ReadAt(off_t at, void *into, size_t size) const;

  int fd_ = -1;
  off_t end_ = 0;
  std::vector<Place> pages_;
};
