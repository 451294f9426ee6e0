// What the compile driver and program loading ask of the code editor: to
// open a source file in an editor window at a line, so that the user can fix
// the error that stopped a compile or a run. The code editor installs its
// link when it starts; until one is installed no editor window can be
// opened, and the callers take the answer "no window was opened".
#pragma once

#include <cstdint>

// Editor kinds: query and SQL texts, script sources and plain text.
constexpr int kEditorKindQuery = 2048;
constexpr int kEditorKindScript = 4096;
constexpr int kEditorKindText = 8192;
// The open mode the compiler passes: the default placement, offset.
constexpr int kEditorOpenPlaced = 0x9000;

// The results the callers rely on; any other value means the window opened.
constexpr int kEditorNotOpened = 0;
constexpr int kEditorCancelled = 2;

class ICodeEditorLink {
 public:
  virtual ~ICodeEditorLink() = default;
  // Opens an editor window on the file (null: a new text) at the position
  // (a line); returns one of the results above or another value for an
  // opened window.
  virtual int OpenEditorWindow(const char *fileName, int openMode, int kind, int32_t position) = 0;
};

// Installs the code editor's link until it is replaced (null: none);
// returns the link installed before.
ICodeEditorLink *SetCodeEditorLink(ICodeEditorLink *link);
// The installed link's answer; kEditorNotOpened while none is installed.
int OpenEditorWindow(const char *fileName, int openMode, int kind, int32_t position);
