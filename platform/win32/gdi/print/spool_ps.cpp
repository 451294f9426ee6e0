// The PostScript spool: a DSC document of our own. Each page is the raster as
// one RGB image (Flate-compressed, ASCII85 text) on a sheet of the paper's
// size; bytes handed to the PASSTHROUGH escape are written verbatim, after
// the page's image (so a placed EPS lies on top of the page) or, outside a
// page, where they arrive.
#include <zlib.h>

#include <cstdio>
#include <string>

#include "platform/win32/gdi/print/print_spool.h"

namespace {

// ASCII85 with a blank at each line's start, so no line of data can begin
// with "%" and pass for a DSC comment.
std::string Ascii85(const std::vector<uint8_t> &data) {
  std::string out;
  out.reserve(data.size() * 5 / 4 + data.size() / 60 + 16);
  size_t column = 0;
  auto put = [&](const char *chars, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (column == 0) out += ' ';
      out += chars[i];
      if (++column == 72) out += '\n', column = 0;
    }
  };
  for (size_t i = 0; i < data.size(); i += 4) {
    const size_t n = std::min<size_t>(4, data.size() - i);
    uint32_t group = 0;
    for (size_t k = 0; k < 4; ++k) group = (group << 8) | (k < n ? data[i + k] : 0);
    if (group == 0 && n == 4) {
      put("z", 1);
      continue;
    }
    char chars[5];
    for (int k = 4; k >= 0; --k) chars[k] = static_cast<char>('!' + group % 85), group /= 85;
    put(chars, n + 1);
  }
  out += "~>\n";
  return out;
}

class PostScriptSpool final : public PrintSpool {
 public:
  PostScriptSpool(const std::string &target, const std::string &title) {
    open_ = file_.Open(target);
    std::string cleanTitle;
    for (char c : title) cleanTitle += (c == '(' || c == ')' || c == '\\' || c < ' ') ? ' ' : c;
    Text("%!PS-Adobe-3.0\n%%Creator: Velmora\n%%Title: (" + cleanTitle +
         ")\n%%Pages: (atend)\n%%LanguageLevel: 3\n%%EndComments\n%%BeginProlog\n%%EndProlog\n");
  }

  bool AddPage(Surface &page, const PageGeometry &g, const std::vector<uint8_t> &) override {
    ++pages_;
    const double points = 72.0 / g.dpi;
    char head[512];
    std::snprintf(head, sizeof head,
                  "%%%%Page: %d %d\n%%%%PageBoundingBox: 0 0 %.0f %.0f\n%%%%BeginPageSetup\n"
                  "<< /PageSize [%.2f %.2f] >> setpagedevice\n%%%%EndPageSetup\ngsave\n%.4f %.4f translate %.4f %.4f scale\n"
                  "/DeviceRGB setcolorspace\n<< /ImageType 1 /Width %d /Height %d /BitsPerComponent 8 "
                  "/Decode [0 1 0 1 0 1] /ImageMatrix [%d 0 0 -%d 0 %d]\n"
                  "/DataSource currentfile /ASCII85Decode filter /FlateDecode filter >> image\n",
                  pages_, pages_, g.sheet.cx * points, g.sheet.cy * points, g.sheet.cx * points, g.sheet.cy * points,
                  g.offset.x * points, (g.sheet.cy - g.offset.y - page.height()) * points, page.width() * points,
                  page.height() * points, page.width(), page.height(), page.width(), page.height(), page.height());
    Text(head);
    Text(Ascii85(Compressed(page)));
    Text("grestore\n");
    if (open_) file_.Write(pending_.data(), pending_.size());
    pending_.clear();
    Text("showpage\n");
    inPage_ = false;
    return !file_.failed();
  }

  void BeginPage() override { inPage_ = true; }

  // Inside a page the bytes wait for the page's image; between pages they go
  // out at once.
  bool Passthrough(const uint8_t *data, size_t size) override {
    if (!open_) return false;
    if (inPage_) {
      pending_.insert(pending_.end(), data, data + size);
      return true;
    }
    return file_.Write(data, size);
  }

  bool Finish() override {
    Text("%%Trailer\n%%Pages: " + std::to_string(pages_) + "\n%%EOF\n");
    return open_ && pages_ > 0 && file_.Commit();
  }

 private:
  void Text(const std::string &text) {
    if (open_) file_.Write(text.data(), text.size());
  }

  static std::vector<uint8_t> Compressed(const Surface &page) {
    std::vector<uint8_t> rgb(static_cast<size_t>(page.width()) * page.height() * 3);
    size_t at = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const uint32_t pixel = page.Get(x, y);
        rgb[at++] = static_cast<uint8_t>(pixel >> 16);
        rgb[at++] = static_cast<uint8_t>(pixel >> 8);
        rgb[at++] = static_cast<uint8_t>(pixel);
      }
    uLongf size = compressBound(rgb.size());
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, rgb.data(), rgb.size(), 6) != Z_OK) return {};
    out.resize(size);
    return out;
  }

  ScratchFile file_;
  bool open_;
  int pages_ = 0;
  bool inPage_ = false;
  std::vector<uint8_t> pending_;
};

}  // namespace

std::unique_ptr<PrintSpool> NewPostScriptSpool(const std::string &target, const std::string &title) {
  return std::make_unique<PostScriptSpool>(target, title);
}
