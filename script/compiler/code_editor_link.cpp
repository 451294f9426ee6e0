// The installed code-editor link.
#include "script/compiler/code_editor_link.h"

#include <utility>

namespace {
ICodeEditorLink *installed = nullptr;
}  // namespace

ICodeEditorLink *SetCodeEditorLink(ICodeEditorLink *link) { return std::exchange(installed, link); }

int OpenEditorWindow(const char *fileName, int openMode, int kind, int32_t position) {
  return installed ? installed->OpenEditorWindow(fileName, openMode, kind, position) : kEditorNotOpened;
}
