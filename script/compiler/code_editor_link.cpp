// The codeEditorLinkInstalled code-editor link.
#include "script/compiler/code_editor_link.h"

#include <utility>

namespace {
// Forwards each request for an editor window to the one installed link, held here without
// ownership, and answers kEditorNotOpened while the pointer is null.
ICodeEditorLink *codeEditorLinkInstalled = nullptr;
}  // namespace

ICodeEditorLink *SetCodeEditorLink(ICodeEditorLink *link) { return std::exchange(codeEditorLinkInstalled, link); }

int OpenEditorWindow(const char *fileName, int openMode, int kind, int32_t position) {
  return codeEditorLinkInstalled ? codeEditorLinkInstalled->OpenEditorWindow(fileName, openMode, kind, position) : kEditorNotOpened;
}
