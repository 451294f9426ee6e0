// What the code editor's windows ask of the floors above them: the
// document templates whose menus and accelerators they share and opening a
// file by its type (the shell), and the editor options dialog (the IDE's
// options). The shell installs its part at start-up; until a part is
// installed its command is not available (greyed, and nothing happens).
#pragma once

#include "platform/mfc/doc_template.h"

class IEditorWorkspace {
 public:
  virtual ~IEditorWorkspace() = default;
  // The document template of the resource id; null when none was made.
  virtual CMultiDocTemplate *FindDocTemplate(UINT id) = 0;
  // Opens the file as its type opens (mode 3: for editing or design); false
  // when nothing was opened, the reason reported already.
  virtual bool OpenFileByTypeAvailable() = 0;
  virtual bool OpenFileByType(int type, int mode, const char *name) = 0;
  virtual bool EditorOptionsAvailable() = 0;
  virtual void RunEditorOptions() = 0;
};

// The installed workspace, else one that has nothing available.
IEditorWorkspace &EditorWorkspace();
// Installs until replaced (null: none); the caller keeps it alive. Returns
// the one installed before.
IEditorWorkspace *SetEditorWorkspace(IEditorWorkspace *workspace);
