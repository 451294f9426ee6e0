// What the code editor's windows ask of the floors above them: opening a
// file by its type (the shell) and the editor options dialog (the IDE's
// options). The shell installs its part at start-up; until a part is
// installed its command is not available (greyed, and nothing happens).
#pragma once

class IEditorWorkspace {
 public:
  virtual ~IEditorWorkspace() = default;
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
