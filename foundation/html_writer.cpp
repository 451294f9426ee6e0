// The htmlWriterInstalled HTML writer and the idle one.
#include "foundation/html_writer.h"

#include "foundation/resource_library.h"
#include "foundation/runtime_error.h"

// All three texts are cleared before the false return, so a caller that reuses its strings cannot
// take a login left from an earlier call for this one.
bool IHtmlWriter::GetRequestLogin(int32_t, std::string &group, std::string &user, std::string &password) {
  group.clear();
  user.clear();
  password.clear();
  return false;
}

void IHtmlWriter::FormOpened(ISupports *) {}

void IHtmlWriter::FormClosed(ISupports *) {}

void IHtmlWriter::FormDestroyed(ISupports *) {}

namespace {

class IdleHtmlWriter : public IHtmlWriter {
 public:
  void OpenPipeServer() override {
    FatalStartupError("The request pipe cannot be opened: this program does not serve requests yet.", false);
  }
  bool IsServingRequest() override { return false; }
  void ProcessRequest(void *) override { RaiseError(16); }
  int32_t GetSessionId() override { return -1; }
  int32_t GetClientAddress() override { return -1; }
  std::string GetUserAgent() override { return ""; }
  std::string GetReferrer() override { return ""; }
  std::string GetRemoteHost() override { return ""; }
};

IdleHtmlWriter idleWriter;
IHtmlWriter *htmlWriterInstalled = nullptr;

}  // namespace

// The pointer is tested at each call, so a reference obtained before SetHtmlWriter still names the
// earlier writer.
IHtmlWriter &GetHtmlWriter() { return htmlWriterInstalled ? *htmlWriterInstalled : idleWriter; }

// Only the address is kept and nothing is deleted: the writer must stay alive until another one,
// or null, takes its place.
void SetHtmlWriter(IHtmlWriter *writer) { htmlWriterInstalled = writer; }
