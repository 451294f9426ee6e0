// The program's memo editors, listed in the order they were made, and the
// document names they hold in the file-name registry: a name taken by a
// Save As is given up when the document moves on or the editor closes, and
// an editor never gives up a name it did not take.
#include "controls/memo_edit.h"
#include "foundation/file_name_manager.h"

namespace {

// Registry flag of a memo document's name.
constexpr uint32_t kMemoRegisteredName = 1;

CMEdit *firstMemoEditor = nullptr;
CMEdit *lastMemoEditor = nullptr;

}  // namespace

CMEdit::CMEdit() {
  if (lastMemoEditor) lastMemoEditor->m_pNextEditor = this;
  else firstMemoEditor = this;
  lastMemoEditor = this;
}

CMEdit *CMEdit::FirstEditor() { return firstMemoEditor; }

void CMEdit::LeaveEditorList() {
  CMEdit *previous = nullptr;
  for (CMEdit *editor = firstMemoEditor; editor; previous = editor, editor = editor->m_pNextEditor) {
    if (editor != this) continue;
    (previous ? previous->m_pNextEditor : firstMemoEditor) = m_pNextEditor;
    if (lastMemoEditor == this) lastMemoEditor = previous;
    m_pNextEditor = nullptr;
    return;
  }
}

void CMEdit::RegisterDocumentName(const char *name) {
  ReleaseDocumentName();
  GetFileNameManager()->Register(name, kMemoRegisteredName);
  m_bNameRegistered = true;
}

void CMEdit::ReleaseDocumentName() {
  if (!m_bNameRegistered) return;
  m_bNameRegistered = false;
  GetFileNameManager()->Release(m_strFileName);
}
