// The code editor's part of start-up: its window classes for the document
// templates, and the link through which the compiler, program loading and
// `_sys` open a file in an editor window.
#include "ide/editor/code_editor_frame.h"
#include "script/compiler/code_editor_link.h"
#include "shell/frames/template_classes.h"

namespace editor {
namespace {

// An opened window whose text was not saved: a value the callers take for
// an opened window, neither "not opened" nor "cancelled".
constexpr int kEditorClosedUnsaved = 3;

class CodeEditorLink final : public ICodeEditorLink {
 public:
  // The open mode brings the wait; the kind comes apart.
  int OpenEditorWindow(const char *fileName, int openMode, int kind, int32_t position) override {
    const uint32_t flags = (static_cast<uint32_t>(openMode) & ~kEditorKindMask) | (static_cast<uint32_t>(kind) & kEditorKindMask);
    bool opened = false;
    const int saved = editor::OpenEditorWindow(fileName, position, flags, nullptr, &opened);
    if (!opened) return kEditorNotOpened;
    return saved ? 1 : kEditorClosedUnsaved;
  }
};

CodeEditorLink theCodeEditorLink;

}  // namespace

void InstallCodeEditor() {
  RegisterTemplateClass("CEditor", RUNTIME_CLASS(CEditor));
  RegisterTemplateClass("CScrivEditor", RUNTIME_CLASS(CScrivEditor));
  SetCodeEditorLink(&theCodeEditorLink);
}

void UninstallCodeEditor() {
  ICodeEditorLink *before = SetCodeEditorLink(nullptr);
  if (before != &theCodeEditorLink) SetCodeEditorLink(before);  // another link stays
}

}  // namespace editor
