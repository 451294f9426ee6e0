// The record spool, for tests: page n of a job to "OUT" becomes "OUT-n.emf"
// (the page as recorded) and "OUT-n.png" (the page as printed), each written
// to a scratch twin and renamed at the document's end.
#include <cstring>
#include <string>

#include "platform/win32/gdi/print/print_spool.h"

namespace {

class RecordSpool final : public PrintSpool {
 public:
  explicit RecordSpool(const std::string &target) : target_(target) {}

  bool AddPage(Surface &page, const PageGeometry &, const std::vector<uint8_t> &record) override {
    const std::string base = target_ + "-" + std::to_string(files_.size() / 2 + 1);
    auto emf = std::make_unique<ScratchFile>();
    if (!emf->Open(base + ".emf") || !emf->Write(record.data(), record.size())) return false;
    files_.push_back(std::move(emf));
    // The PNG is written by cairo to a name of its own choosing; the scratch
    // twin reserves that name exclusively first.
    auto png = std::make_unique<ScratchFile>();
    if (!png->Open(base + ".png")) return false;
    const std::string scratch = png->path();
    files_.push_back(std::move(png));
    return WriteSurfacePng(page, scratch);
  }

  bool Passthrough(const uint8_t *, size_t) override { return false; }

  bool Finish() override {
    if (files_.empty()) return false;
    for (auto &file : files_)
      if (!file->Commit()) return false;
    return true;
  }

 private:
  std::string target_;
  std::vector<std::unique_ptr<ScratchFile>> files_;
};

}  // namespace

std::unique_ptr<PrintSpool> NewRecordSpool(const std::string &target) { return std::make_unique<RecordSpool>(target); }
