// Where a print job's pages go. Each spool writes a scratch file beside its
// output and renames it over the output when the document ends, so an output
// file is a whole document or is not there; an aborted job removes the
// scratch. The page raster arrives at each EndPage.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/gdi/print/printer_config.h"
#include "platform/win32/gdi/surface.h"

// A page as the paper sees it: the printable raster sits at `offset` on a
// sheet of `sheet` pixels at `dpi`.
struct PageGeometry {
  SIZE sheet;
  POINT offset;
  int dpi;
};

// A file written whole or not at all.
class ScratchFile {
 public:
  ScratchFile() = default;
  ~ScratchFile() { Discard(); }
  ScratchFile(const ScratchFile &) = delete;
  ScratchFile &operator=(const ScratchFile &) = delete;
  // Creates the scratch twin of `target` (a Linux path), exclusively.
  bool Open(const std::string &target);
  bool Write(const void *data, size_t size);
  // Renames the scratch over the target; false (and nothing at the target
  // changed) when any write failed.
  bool Commit();
  void Discard();
  bool failed() const { return failed_; }
  // The scratch's own path, for writers that open it themselves.
  const std::string &path() const { return scratch_; }

 private:
  int fd_ = -1;
  std::string scratch_;
  std::string target_;
  bool failed_ = false;
};

class PrintSpool {
 public:
  virtual ~PrintSpool();
  virtual void BeginPage() {}
  // Ends the page begun last with its raster (and, for the record spool, its
  // EMF).
  virtual bool AddPage(Surface &page, const PageGeometry &geometry, const std::vector<uint8_t> &pageRecord) = 0;
  // Bytes for the printer itself (the PASSTHROUGH escape); false where the
  // printer's language cannot take them.
  virtual bool Passthrough(const uint8_t *data, size_t size) = 0;
  virtual bool Finish() = 0;
};

// `target` is the Linux path of the output.
std::unique_ptr<PrintSpool> NewPdfSpool(const std::string &target, const std::string &title);
std::unique_ptr<PrintSpool> NewPostScriptSpool(const std::string &target, const std::string &title);
std::unique_ptr<PrintSpool> NewRecordSpool(const std::string &target);
