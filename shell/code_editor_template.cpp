// The code-editor template: the key texts written into its menus from the
// accelerator table after its own id, and the text editor's ".txt" filter.
#include "shell/code_editor_template.h"

#include "foundation/file_types.h"
#include "ide/editor/code_editor_frame.h"
#include "ide/editor/editor_host.h"
#include "platform/mfc/string.h"

namespace {

// The key table of a code-editor template is the one after its menu's id.
constexpr int kCodeEditorKeyTableOffset = 1;
constexpr int kPlainTextFileType = 38;

}  // namespace

CMultiDocScrivTemplate::CMultiDocScrivTemplate(UINT id, CRuntimeClass *document, CRuntimeClass *frame,
                                               CRuntimeClass *view)
    : CSystemDocTemplate(id, document, frame, view, true) {}

void CMultiDocScrivTemplate::SharedMenuLoaded(HMENU menu) { AdjustMenu(menu); }

void CMultiDocScrivTemplate::AdjustMenu(HMENU menu) {
  editor::UpdateMenuKeyTexts(m_nIDResource, menu, kCodeEditorKeyTableOffset, accelerators_);
}

BOOL CMultiDocScrivTemplate::GetDocString(CString &text, enum DocStringIndex index) const {
  if (index == filterExt && m_nIDResource == editor::kTextEditorTemplate) {
    text = GetFileTypeExtension(kPlainTextFileType);
    return TRUE;
  }
  return CSystemDocTemplate::GetDocString(text, index);
}
