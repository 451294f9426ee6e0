// The installed design forms, and a view bound to one: its text is the
// form's source, read-only, and follows the form's changes until the form
// closes.
#include "ide/editor/design_form_link.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/res_string.h"
#include "foundation/stream_koral.h"
#include "ide/editor/editor_text_io.h"
#include "ide/editor/scriv_editor.h"
#include "platform/win32/user/message_box.h"

namespace editor {
namespace {

// Shows a design form's source in a view by pulling the whole text from the form and loading it
// through the kernel's stream loader. Binding stores the form, subscribes to its reports and loads
// once; each later change report runs the same reload. The form pointer held by the view is the
// bound state: it is set before the first load and cleared on closing, after which reloads return
// at once.
IDesignForms *installedDesignForms = nullptr;

constexpr UINT kIdDesignSourceNotRead = 20510;
constexpr uint32_t kEditorNeverBinds = 0x8000;

// The written source as a stream the kernel loads from.
class DesignSourceStream final : public IStreamKoral {
 public:
  explicit DesignSourceStream(std::string text) : text_(std::move(text)) {}
  UINT Read(void *buffer, UINT count) override {
    // A read near the end comes back short, and 0 means the text is used up: with 10 bytes,
    // position 8 and count 4 it gives 2.
    const size_t n = std::min<size_t>(count, text_.size() - position_);
    std::memcpy(buffer, text_.data() + position_, n);
    position_ += n;
    return static_cast<UINT>(n);
  }
  UINT Write(const void *, UINT) override { return 0; }
  LONG Seek(LONG offset, UINT origin) override {
    LONG base = origin == 0 ? 0 : origin == 1 ? static_cast<LONG>(position_) : static_cast<LONG>(text_.size());
    if (origin > 2) return -1;
    // Positions are held inside the text, so Read's subtraction cannot wrap: with 10 bytes, offset
    // -3 from the end gives 7 and offset 5 from the end gives 10.
    position_ = static_cast<size_t>(std::clamp<LONG>(base + offset, 0, static_cast<LONG>(text_.size())));
    return static_cast<LONG>(position_);
  }
  DWORD SeekToEnd() override { return static_cast<DWORD>(position_ = text_.size()); }
  void SeekToBegin() override { position_ = 0; }
  void Flush() override {}

 private:
  std::string text_;
  size_t position_ = 0;
};

}  // namespace

void SetDesignForms(IDesignForms *forms) { installedDesignForms = forms; }
IDesignForms *DesignForms() { return installedDesignForms; }

void CScrivEditor::BindToDesignForm(const char *name) {
  if (designForm_ || (creationFlags_ & kEditorNeverBinds) || !installedDesignForms || !name || !*name) return;
  IDesignFormSource *form = installedDesignForms->FindDesignForm(name);
  if (!form) return;
  designForm_ = form;
  creationFlags_ |= kEditorReadOnly;
  ProtectText();
  // The callback holds a bare this, so the subscription must end before the view is destroyed.
  form->Subscribe(this, [this](int flags) { OnDesignFormChanged(flags); });
  ReloadFromDesignForm();
}

void CScrivEditor::ReloadFromDesignForm() {
  if (!designForm_ || !HasKernel()) return;
  std::string source;
  bool ok = designForm_->WriteSource(source);
  // Protection is lifted just for the replacement; the failure path also runs on to ProtectText
  // below.
  UnprotectText();
  ClearAll();
  if (ok) {
    DesignSourceStream stream(std::move(source));
    stream.SeekToBegin();
    ok = LoadKernelText(*this, stream).Succeeded();
    AfterKernelLoad();
  }
  if (!ok) {
    ClearAll();
    ShowEditorError(nullptr, MB_ICONSTOP, LoadResString(kIdDesignSourceNotRead), static_cast<const char *>(fileName_));
  }
  ProtectText();
  ClearModified();
  UpdateViews(false);
}

void CScrivEditor::OnDesignFormChanged(int flags) {
  if (!designForm_) return;
  // Closing is tested first, so a report with both flags (3) drops the link without a reload and
  // the view keeps its last text.
  if (flags & kDesignFormClosing) {
    designForm_->Unsubscribe(this);
    designForm_ = nullptr;
    return;
  }
  if (flags & kDesignFormChanged) ReloadFromDesignForm();
}

}  // namespace editor
