// The document templates of the workspace: which classes make each kind of
// document window, and what a window of the kind shows while it is active:
// the standard tool bar's buttons, a designer's alignment bar and palettes,
// and the status bar's panes.
#pragma once

#include <vector>

#include "platform/mfc/control_bar.h"
#include "platform/mfc/doc_template.h"

class CSystemToolBar;

struct ToolBarDefinition {
  const UINT *buttons = nullptr;
  int count = 0;
  UINT barId = 0;    // the bitmap; 30 more for large buttons
  UINT titleId = 0;
};

class CSystemDocTemplate : public CMultiDocTemplate {
 public:
  CSystemDocTemplate(UINT id, CRuntimeClass *document, CRuntimeClass *frame, CRuntimeClass *view, bool codeEditor)
      : CMultiDocTemplate(id, document, frame, view), m_codeEditor(codeEditor) {}
  // Lets the template change its context menu before it shows; the code
  // editor's template fills it in.
  virtual void AdjustMenu(HMENU) {}
  CRuntimeClass *FrameClass() const { return m_pFrameClass; }

  ToolBarDefinition m_definitions[2];
  int m_definitionCount = 0;
  CSystemToolBar *m_bars[2] = {nullptr, nullptr};
  const UINT *m_panes = nullptr;
  int m_paneCount = 0;
  CControlBar *m_palettes[2] = {nullptr, nullptr};
  bool m_codeEditor;
};

// Makes the templates whose classes are registered, in the order of the
// table; the generic one (1100) is kept apart. The number made.
int CreateDocTemplates();
// The generic template, the registered ones, and a registered one by id
// (the first of that id), or null.
CSystemDocTemplate *GenericDocTemplate();
const std::vector<CSystemDocTemplate *> &DocTemplates();
CSystemDocTemplate *FindDocTemplate(UINT id);
// The template of the active document window's document, else the generic one.
CSystemDocTemplate *GetActiveDocTemplate();
// Deletes the templates (at exit).
void DeleteDocTemplates();
