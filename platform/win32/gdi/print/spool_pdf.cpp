// The PDF spool: each page's raster becomes one PDF page of the sheet's size,
// the raster placed at its offset at the printer's resolution, and the job's
// document name becomes the file's title. cairo's PDF surface writes through
// a stream into the scratch file.
#include "platform/win32/gdi/cairo_entries.h"
#include "platform/win32/gdi/print/print_spool.h"
#include "platform/win32/kernel/ansi_text.h"

namespace {

cairo_status_t WritePdfBytes(void *closure, const unsigned char *data, unsigned int length) {
  return static_cast<ScratchFile *>(closure)->Write(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

class PdfSpool final : public PrintSpool {
 public:
  PdfSpool(const std::string &target, const std::string &title) : title_(AnsiToUtf8(title)) {
    open_ = file_.Open(target);
  }
  ~PdfSpool() override {
    if (pdf_) cairo::cairo_surface_destroy(pdf_);
  }

  bool AddPage(Surface &page, const PageGeometry &g, const std::vector<uint8_t> &) override {
    if (!open_) return false;
    const double points = 72.0 / g.dpi;
    if (!pdf_) {
      pdf_ = cairo::cairo_pdf_surface_create_for_stream(WritePdfBytes, &file_, g.sheet.cx * points, g.sheet.cy * points);
      if (!title_.empty()) cairo::cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_TITLE, title_.c_str());
    } else {
      cairo::cairo_pdf_surface_set_size(pdf_, g.sheet.cx * points, g.sheet.cy * points);
    }
    cairo_t *cr = cairo::cairo_create(pdf_);
    cairo::cairo_scale(cr, points, points);
    cairo::cairo_set_source_surface(cr, page.Cairo(), g.offset.x, g.offset.y);
    cairo::cairo_paint(cr);
    cairo::cairo_show_page(cr);
    cairo::cairo_destroy(cr);
    return cairo::cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS && !file_.failed();
  }

  bool Passthrough(const uint8_t *, size_t) override { return false; }

  bool Finish() override {
    if (!open_ || !pdf_) return false;  // a document of no pages is no PDF
    cairo::cairo_surface_finish(pdf_);
    const bool written = cairo::cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS;
    cairo::cairo_surface_destroy(pdf_);
    pdf_ = nullptr;
    return written && file_.Commit();
  }

 private:
  std::string title_;
  ScratchFile file_;
  bool open_;
  cairo_surface_t *pdf_ = nullptr;
};

}  // namespace

std::unique_ptr<PrintSpool> NewPdfSpool(const std::string &target, const std::string &title) {
  return std::make_unique<PdfSpool>(target, title);
}
