// The form designer's source writer as installed, or failing while not.
#include "server/form_source_writer.h"

#include "foundation/missing_service.h"

namespace {

// Keeps one installed source writer for the whole process and hands it out by reference; while the
// pointer is null, a fallback object takes its place and raises the missing-service error on
// either write.
class MissingFormSourceWriter final : public IFormSourceWriter {
 public:
  bool WriteFormSource(CDefFormWind &, bool) override { FailMissingService(kErrorServiceMissing); }
  bool WriteFormClass(CDefFormWind &, const std::string &, const std::string &) override {
    FailMissingService(kErrorServiceMissing);
  }
};

MissingFormSourceWriter missingFormSourceWriter;
IFormSourceWriter *installedFormSourceWriter = nullptr;

}  // namespace

IFormSourceWriter &FormSourceWriter() {
  return installedFormSourceWriter ? *installedFormSourceWriter : missingFormSourceWriter;
}

IFormSourceWriter *SetFormSourceWriter(IFormSourceWriter *writer) {
  IFormSourceWriter *previous = installedFormSourceWriter;
  // Only the pointer is kept and nothing is deleted, so passing the returned value back restores
  // the earlier writer, or none when it was null.
  installedFormSourceWriter = writer;
  return previous;
}
