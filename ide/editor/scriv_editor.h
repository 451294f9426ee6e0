// CScrivEditor: the view in which source text is edited. It is a class
// library view that is also a kernel-driven edit window: keys go through the
// keyboard frame's key maps, and the view adds the commands of a code-editor
// window (clipboard, case conversion, commenting, opening the file named
// under the cursor, running and compiling the file, executing a line, key
// macros) with their enabling, and its notifications to the window that
// holds it. Loading, saving and printing, find and replace, and block drag
// and drop are members of the same class, defined in their own files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "controls/search_replace.h"
#include "foundation/stream_koral.h"
#include "ide/editor/editor_printing.h"
#include "ide/editor/editor_search.h"
#include "ide/editor/kernel/keyboard_frame.h"
#include "ide/editor/kernel/scriv_edit_window.h"
#include "ide/editor/kernel/service_registry.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/ole_drop.h"
#include "platform/mfc/print_info.h"
#include "platform/mfc/string.h"
#include "platform/mfc/view.h"
#include "platform/win32/user/drop_files.h"

class CDocument;
struct CCreateContext;

namespace editor {

class IDesignFormSource;

// Creation flags.
constexpr uint32_t kEditorReadOnly = 0x1;
// Help context 408 instead of 337, and script colouring for any file.
constexpr uint32_t kEditorHelpVariant = 0x100;
// The owner hears 2895 when the text becomes modified and 2896 on Esc.
constexpr uint32_t kEditorNotifyOwner = 0x200;
constexpr uint32_t kEditorKindMask = 0x7800;
constexpr uint32_t kEditorKindCommand = 0;
constexpr uint32_t kEditorKindSql = 0x800;
constexpr uint32_t kEditorKindProgram = 0x1000;
constexpr uint32_t kEditorKindPlain = 0x2000;
constexpr uint32_t kEditorKindMemo = 0x4000;
// Editing for a caller that waits: run and compile only save and close.
constexpr uint32_t kEditorForWaitingCaller = 0x8000;

// State flags.
constexpr uint32_t kStateUntitled = 0x1;
constexpr uint32_t kStateLoaded = 0x2;
constexpr uint32_t kStateFocused = 0x4;
constexpr uint32_t kStateSearchDialogOpen = 0x8;
constexpr uint32_t kStateDestroying = 0x20;
constexpr uint32_t kStateSavedOnce = 0x40;
constexpr uint32_t kStateModificationAnnounced = 0x100;
constexpr uint32_t kStateFileReadOnly = 0x400;
constexpr uint32_t kStateFileExisted = 0x800;
constexpr uint32_t kStateFileCreated = 0x1000;

// Notifications to the owner window (WM_COMMAND ids).
constexpr UINT kNotifyTextModified = 2895;
constexpr UINT kNotifyEscapePressed = 2896;
constexpr UINT kNotifyViewClosing = 2897;
constexpr UINT kNotifyFileNameChanged = 2898;

// Colouring syntaxes the view chooses.
constexpr uint8_t kSyntaxNone = 0;
constexpr uint8_t kSyntaxC = 1;
constexpr uint8_t kSyntaxScript = 4;

// The view's commands.
enum ScrivEditorCommand : UINT {
  kCmdSaveFile = 2018,
  kCmdSaveAs = 2019,
  kCmdCloseWithSave = 2020,
  kCmdCloseWithAbandon = 2021,
  kCmdCloseWindow = 2028,
  kCmdInsertFile = 2055,
  kCmdWriteBlock = 2056,
  kCmdOpenFileUnderCursor = 2057,
  kCmdFind = 2061,
  kCmdFindNext = 2062,
  kCmdReplace = 2063,
  kCmdGoToLine = 2065,
  kCmdTopOfText = 2066,
  kCmdEndOfText = 2067,
  kCmdMatchForward = 2070,
  kCmdMatchBackward = 2071,
  kCmdUpperCase = 2076,
  kCmdLowerCase = 2077,
  kCmdCapitalise = 2078,
  kCmdToOem = 2079,
  kCmdToAnsi = 2080,
  kCmdRecordKeyMacro = 2085,
  kCmdPlaybackKeyMacro = 2086,
  kCmdCommentLines = 2090,
  kCmdBlockCommand = 2091,
  kCmdUncommentLines = 2092,
  kCmdBuildExpression = 2095,
  kCmdExecuteSelection = 2096,
  kCmdRunProgram = 2111,
  kCmdCompileProgram = 2112,
  kCmdEditorOptions = 2208,
  kCmdHelpOnText = 2301,
  kCmdEditorOptionsAlso = 2331,
  kCmdQuickForm = 2921,
  kCmdSyntaxChecked = 3102,
  kPanePosition = 30008,
  kCmdEditClear = 57632,
  kCmdEditCopy = 57634,
  kCmdEditCut = 57635,
  kCmdEditPaste = 57637,
  kCmdEditSelectAll = 57642,
  kCmdEditUndo = 57643,
  kCmdEditRedo = 57644,
};

// The open-file-under-cursor item's text: the part before its double
// quote, then the name's file part in double quotes, cut to 31 characters
// and "..." when longer and not found by the include search.
std::string MenuTextForFileUnderCursor(const std::string &itemText, const std::string &name, bool foundByInclude);

class CScrivEditor : public CView, public edit_kernel::CScrivEditWindow, public ISearchReplace {
  DECLARE_DYNAMIC(CScrivEditor)

 public:
  // Makes the view and its window, sized to the parent's client area; the
  // owner (the window that hears the notifications) is the parent. Check
  // m_hWnd: a window that could not be made leaves the object without one,
  // and the caller deletes it.
  CScrivEditor(DWORD style, CWnd *parent, CDocument *document, CCreateContext *context, uint32_t flags);
  ~CScrivEditor() override;

  // ---- the view's fields ----------------------------------------------------------
  uint32_t CreationFlags() const { return creationFlags_; }
  uint32_t StateFlags() const { return stateFlags_; }
  uint32_t Kind() const { return creationFlags_ & kEditorKindMask; }
  const CString &FileName() const { return fileName_; }
  uint8_t Syntax() const { return syntax_; }
  bool IsReadOnly() const { return (creationFlags_ & kEditorReadOnly) || (stateFlags_ & kStateFileReadOnly); }
  CWnd *Owner() const { return owner_; }
  void SetOwner(CWnd *owner) { owner_ = owner; }
  void SetShowsPosition(bool shows) { showsPosition_ = shows; }
  bool ShowsPosition() const { return showsPosition_; }
  void SetF9Closes(bool closes) { f9Closes_ = closes; }
  // The next view in creation order, for walking every open view.
  CScrivEditor *NextView() const { return nextView_; }
  static CScrivEditor *FirstView();
  // Where the destructor writes whether the text was saved at least once:
  // the frame's caller that waits for the window to close.
  void ReportSavedTo(bool *flag) { savedReport_ = flag; }

  // ---- operations others call -----------------------------------------------------
  // False (after the message) for a read-only view; the first call on a
  // modifiable one announces the modification.
  virtual bool CanModify();
  // Releases the file, tells the owner (which destroys the window and with
  // it the view) and drops the script machine's compiled copy of the file.
  virtual void CloseView();
  void CopyToClipboard();
  using edit_kernel::CScrivEditWindow::CopyToClipboard;
  bool IsCursorInBlock();
  int GetTabSize() const;
  int16_t GetIndentSize() const;
  int GetUndoLimitSetting() const;
  int16_t GetMaxLineLength() const;
  // The file title (string 20056 without one), " - " and the kind's name.
  void GetDocumentTitle(CString &title) const;
  // The name of the document kind: strings 33241 (SQL), 33239 (program) or 33240.
  CString DocumentKindName() const;
  void ApplyEditorFont();
  // Rebuilds the screen fonts from the font; false when it cannot be used.
  bool TakeFont(HFONT font);
  void GoTo(int32_t line, int column);
  void GoToSavedPosition(int16_t column, int32_t line);
  void EraseBackground(HDC dc, const RECT &rectangle);
  void SetReadOnlyFlag(bool on);
  void SetNotifyOwner(bool on);
  void ProtectText();
  void UnprotectText();
  void ConvertToInternalSet(char *text, size_t length) const;
  void ConvertToWindowsSet(char *text, size_t length) const;
  void ChooseSyntax();
  // Tells the owner (or, for 2895 and 2896, the parent without an owner).
  void NotifyOwner(UINT id);
  // The cursor's line and column.
  int32_t CursorLine() const;
  int CursorColumn() const;
  // The line's text (tabs kept); empty past the text.
  std::string LineText(int32_t line);

  // ---- loading and saving (with the file operations, scriv_editor_file.cpp) --------
  // A name (null: an untitled text) into the view; false after the error
  // was shown. The retry raises the line-length limit for long lines.
  bool LoadFile(const char *name);
  bool LoadFileWithRetry(const char *name);
  bool SaveText(bool saveAs);
  // Asks whether to save a modified text: false when the user cancelled or
  // the save failed.
  bool AskToSave();
  // The text of a stream the caller keeps (saves go back to it); the name,
  // when given, is the text's name. False without a message.
  bool LoadFromStream(IFileStream *stream, const char *name);
  // A file that an open design form holds: the view shows the form's
  // source, read-only, and follows its changes until the form closes
  // (design_form_link.cpp). Nothing binds while no designer is installed.
  void BindToDesignForm(const char *name);
  void ReloadFromDesignForm();
  void OnDesignFormChanged(int flags);
  bool IsBoundToDesignForm() const { return designForm_ != nullptr; }
  // Commands 2055 and 2056: a file into the text at the cursor, the block
  // (or the whole text) out to a file.
  void InsertFileAtCursor();
  void WriteBlockToFile();
  // A message box captioned with the document title: the formatted run-time
  // error `errorNumber` (with text2) when one is given, else text and text2.
  int ShowEditorError(HWND parent, UINT style, const std::string &text, const std::string &text2,
                      int errorNumber = 0);
  // The print job's pages (also for the command window and the procedure
  // editor, which print through the view).
  void BeginPrinting(CDC *pDC, CPrintInfo *pInfo);
  void PrintPage(CDC *pDC, CPrintInfo *pInfo);
  void EndPrinting(CDC *pDC, CPrintInfo *pInfo);
  // The print dialog (or the default printer), offering the selection while
  // the cursor is in the block.
  BOOL OnPreparePrinting(CPrintInfo *pInfo) override;
  void OnBeginPrinting(CDC *pDC, CPrintInfo *pInfo) override { BeginPrinting(pDC, pInfo); }
  void OnPrepareDC(CDC *pDC, CPrintInfo *pInfo) override;
  using CView::OnPrepareDC;
  void OnPrint(CDC *pDC, CPrintInfo *pInfo) override { PrintPage(pDC, pInfo); }
  void OnEndPrinting(CDC *pDC, CPrintInfo *pInfo) override { EndPrinting(pDC, pInfo); }

  // ---- block drag and drop (scriv_editor_drop.cpp) ----------------------------------
  // Drags the marked block from a press inside it at line and column: a
  // press of the right button (the drop menu decides) or, through the edit
  // window's BeginDrag, of the left one.
  virtual void StartBlockDrag(int32_t line, int column);
  void BeginDrag(int32_t line, int column) override { StartBlockDrag(line, column); }
  DROPEFFECT OnDragEnter(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) override;
  DROPEFFECT OnDragOver(COleDataObject *pDataObject, DWORD dwKeyState, CPoint point) override;
  void OnDragLeave() override;
  DROPEFFECT OnDropEx(COleDataObject *pDataObject, DROPEFFECT dropDefault, DROPEFFECT dropList,
                      CPoint point) override;
  // A ".txt" file dropped from outside goes in at the cursor; false for
  // anything else, which the main frame opens.
  bool InsertDroppedFile(HDROP drop);
  // The dropped text of the drop under way, taken from the data.
  static bool FetchDropText(COleDataObject *data);
  DROPEFFECT InsertDropText(bool sameFile, DROPEFFECT effect);
  static void ReleaseDropText();
  // The view a block drag runs from, while it runs.
  static CScrivEditor *DragSource();
  // A left-button press ends what a right-button drag set.
  static void ClearRightButtonDrag();

  // ---- find and replace (scriv_editor_search.cpp) -----------------------------------
  // ISearchReplace, as the find and replace dialogs drive the view.
  int FindNext() override;
  int Replace(bool all) override;
  MemoSearchRecord *GetSearchRecord() override { return &search_; }
  bool IsAtStart() const override;
  bool IsAtEnd() const override;
  bool IsAnsiText() const override { return AnsiMode(); }
  // The view goes to its own cursor when it lies in the block (a block that
  // is not persistent goes).
  void ClearSelection() override;
  const char *GetFileName() const override { return fileName_; }
  // Commands 2061, 2062 and 2063.
  void OnFind();
  void OnRepeatSearch();
  void OnReplace();

  // ---- commands (also called directly by the windows that embed the view) ----------
  void OnEditClear();
  void OnEditCopy();
  void OnEditCut();
  void OnEditPaste();
  void OnEditSelectAll();
  void OnEditUndo();
  void OnEditRedo();
  void OnOpenFileUnderCursor();
  void OnGoToLine();
  void OnTopOfText();
  void OnEndOfText();
  void OnMatchForward() { MatchBracket(true); }
  void OnMatchBackward() { MatchBracket(false); }
  void OnConvertCase(UINT id);
  void OnRecordKeyMacro();
  void OnPlaybackKeyMacro();
  void OnCommentLines();
  void OnUncommentLines();
  void OnNothing() {}
  void OnExecuteSelection();
  void OnRunProgram();
  void OnCompileProgram();
  void OnEditorOptions();
  void OnHelpOnText();
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);

  // The name the open-file-under-cursor item found, and whether the include
  // search found it; both are worked out when the item is updated.
  static const std::string &FileUnderCursor();
  static bool FileUnderCursorFoundByInclude();
  // The name under the cursor (the block's first line or the word there),
  // completed and resolved by the include search, else normalised.
  std::string FindFileUnderCursor(bool &foundByInclude);

  // Runs the text as a command string, with the compile-time edit switch off
  // while it runs; errors are reported and end only the command.
  static void CompileFile(const std::string &escapedName);

  void OnDraw(CDC *pDC) override;
  BOOL OnCmdMsg(UINT nMessage, UINT nID, int nCode, void *pExtra) override;
  // The commands and messages of loading, saving, find and replace and drag
  // and drop, ahead of the message map.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;
  BOOL OnFileAndSearchCommand(UINT nMessage, UINT nID, int nCode, void *pExtra);

 protected:
  // ---- window messages ------------------------------------------------------------
  void OnSetFocus(CWnd *pOldWnd);
  void OnKillFocus(CWnd *pNewWnd);
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  void OnSize(UINT nType, int cx, int cy);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  LRESULT OnSysKeyDown(WPARAM wParam, LPARAM lParam);
  LRESULT OnSysChar(WPARAM wParam, LPARAM lParam);
  using edit_kernel::CScrivEditWindow::OnMouseMove;
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  LRESULT OnVScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetFontMessage(WPARAM wParam, LPARAM lParam);

  // ---- enabling ---------------------------------------------------------------------
  void OnUpdateNeedsModifiable(CCmdUI *pCmdUI);
  void OnUpdateNeedsLoadedText(CCmdUI *pCmdUI);
  void OnUpdateUndo(CCmdUI *pCmdUI);
  void OnUpdateRedo(CCmdUI *pCmdUI);
  void OnUpdateModifiableBlock(CCmdUI *pCmdUI);
  void OnUpdateNeedsBlock(CCmdUI *pCmdUI);
  void OnUpdatePaste(CCmdUI *pCmdUI);
  void OnUpdateAlways(CCmdUI *pCmdUI);
  void OnUpdateExecuteSelection(CCmdUI *pCmdUI);
  void OnUpdatePlayback(CCmdUI *pCmdUI);
  void OnUpdateMatch(CCmdUI *pCmdUI);
  void OnUpdateSyntaxChecked(CCmdUI *pCmdUI);
  void OnUpdateQuickForm(CCmdUI *pCmdUI);
  void OnUpdateEditorOptions(CCmdUI *pCmdUI);
  void OnUpdateRecordKeyMacro(CCmdUI *pCmdUI);
  void OnUpdateOpenFileUnderCursor(CCmdUI *pCmdUI);
  void OnUpdatePositionPane(CCmdUI *pCmdUI);

  // The edit window's repaint after a binding: 2895 when the text became
  // modified and the owner asked for it.
  void NotifyChanged() override;

  void PostNcDestroy() override;

  DECLARE_MESSAGE_MAP()

 private:
  void ApplyKindOptions();
  // Sends the save command; true when the text is now saved under a name.
  bool SaveBeforeRun();
  void MatchBracket(bool forward);
  // Comments or uncomments the block's lines, or the cursor line.
  void CommentRange(bool comment);
  bool FunctionKeyTyped(UINT key);
  void NotifyIfModified();
  static void OnKernelNotice(void *user, uint16_t bits, edit_kernel::KernelStatus *status);
  void ShowLineTooLong();

  edit_kernel::ApiPtr<edit_kernel::IDEKBDChildAPI, edit_kernel::kServiceKeyboardChild> keyboardChild_;
  uint8_t sourceResponsible_ = 0;
  uint8_t textOffered_ = 0;
  bool showsPosition_ = false;
  CScrivEditor *nextView_ = nullptr;
  CWnd *owner_ = nullptr;
  CString fileName_;
  uint32_t creationFlags_;
  uint32_t stateFlags_ = 0;
  uint8_t syntax_ = kSyntaxNone;
  bool f9Closes_ = true;
  bool systemKeyHandled_ = false;
  bool lineTooLongHit_ = false;
  bool showLineTooLong_ = true;
  bool *savedReport_ = nullptr;
  // Loading, saving and printing.
  IFileStream *sourceStream_ = nullptr;
  IDesignFormSource *designForm_ = nullptr;
  std::unique_ptr<EditorPrintState> printState_;
  SearchState search_;

  enum class FileOpen { kFailed, kOpened, kCreated };
  FileOpen OpenTextFileStream(const char *name, std::unique_ptr<IFileStream> &stream, bool &readOnly);
  bool LoadFileOnce(const char *name);
  void AfterLoad();
  void AfterKernelLoad();
  bool ShareTextOfView(const char *name);
  bool AskFileName(bool open, UINT titleId, CString &name);
  // Drag and drop: this view's block deleted (by the source after a move),
  // the right button pressed, the drop point as text.
  void DeleteBlockForMove();
  void OnRightButtonDown(UINT flags, POINT point);
  bool DropPointToText(POINT point, int32_t &line, int &column);
  COleDropTarget dropTarget_;
  // WM_QUERYENDSESSION: whether the session may end.
  bool AnswerEndSession();
};

}  // namespace editor
