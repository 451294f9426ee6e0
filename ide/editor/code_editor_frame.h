// The code-editor window: an MDI child frame holding one code-editor view
// over an empty document, placed by the kind's saved position and writing
// it back when it closes, and OpenEditorWindow, through which the rest of
// the system opens a file in one (and may wait until it closes).
#pragma once

#include <cstdint>

#include "ide/editor/scriv_editor.h"
#include "platform/mfc/mdi_wnd.h"
#include "platform/mfc/print_info.h"
#include "ide/editor/system_frame_wnd.h"

namespace editor {

// The resource ids of the code editors' document templates.
constexpr UINT kProgramEditorTemplate = 1115;
constexpr UINT kTextEditorTemplate = 1118;
constexpr UINT kSqlEditorTemplate = 1121;

class CEditor : public CSystemFrameWnd {
  DECLARE_DYNAMIC(CEditor)

 public:
  // Makes the window in the frame's MDI client and its view; check m_hWnd
  // (a frame whose window could not be made deletes itself).
  CEditor(CMDIFrameWnd *mainFrame, uint32_t flags, const RECT &rectangle);

  CScrivEditor *View() const { return view_; }
  uint32_t Flags() const { return flags_; }
  // Loads the file (an empty name: an untitled text) and puts the cursor on
  // column 1 of the line; true without a view.
  bool LoadIntoEditor(const char *name, int32_t line);
  // Writes the saved position, ends a caller's wait and destroys the window.
  void CloseEditorFrame();
  void UpdateEditorTitle();
  void ActivateEditorView();
  // The flag the waiting caller's loop runs on; cleared when the window closes.
  void SetWaitingFlag(bool *waiting) { waiting_ = waiting; }

  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;

  // The window prints its view's text: the dialog offers the selection only
  // while the cursor is in the block, and the pages go on until the view
  // has printed its last line.
  BOOL OnPreparePrinting(CKXWPrintInfo *info) override;
  void OnBeginPrinting(CDC *dc, CKXWPrintInfo *info) override;
  void OnPrepareDC(CDC *dc, CKXWPrintInfo *info) override;
  void OnPrint(CDC *dc, CKXWPrintInfo *info) override;
  void OnEndPrinting(CDC *dc, CKXWPrintInfo *info) override;

 protected:
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  void OnClose();
  void OnSize(UINT nType, int cx, int cy);
  LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);
  void OnViewClosing();
  void OnViewFileNameChanged();
  void OnNothing() {}
  void OnPrintWindow();
  DECLARE_MESSAGE_MAP()

 private:
  void WritePosition();
  // The view's print protocol over the frame's print job.
  CPrintInfo &ViewPrintInfo(CKXWPrintInfo *info);

  CScrivEditor *view_ = nullptr;
  uint32_t flags_;
  bool *waiting_ = nullptr;
  CPrintInfo viewPrintInfo_;
};

// Opens a code-editor window on the file (empty or null: a new text) at the
// line. Bits 11 to 14 of the flags are the kind, which chooses the template,
// the placement and the saved position; bit 15 offsets the window by a
// quarter inch and waits until it closes. Answers 0 when the load failed or
// the window does not wait; a waiting window answers 1 when its text was
// saved while it was open. `opened` tells whether a window opened at all.
int OpenEditorWindow(const char *fileName, int32_t line, uint32_t flags, const RECT *rectangle,
                     bool *opened = nullptr);

// Registers the editor's window classes with the document templates and
// installs the link the compiler, the program files and `_sys` open editor
// windows through.
void InstallCodeEditor();
void UninstallCodeEditor();

}  // namespace editor
