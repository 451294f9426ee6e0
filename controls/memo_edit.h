// CMEdit, the memo editor: the document it edits (a text file, a memo field
// or a script value) bound to a shared line buffer, with the caret, the
// view's top line and the selection anchor as positions the buffer keeps
// valid, and opening, saving, asking to save and closing. A served form's
// text area works through this alone, without a window; with one, the
// editor is a display window whose cell rows show the lines from the top
// line on, edited through keys, the mouse and commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/ed_buffer.h"
#include "controls/search_replace.h"
#include "platform/mfc/string.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"
#include "shell/frames/display_window.h"

struct CVar;

// Editor options, exchanged with the buffer's flags on attach and detach.
constexpr uint32_t kMemoOptionReadOnly = 0x1;
constexpr uint32_t kMemoOptionWordWrap = 0x2;

// Editor state bits.
constexpr uint32_t kMemoUntitled = 0x1;
constexpr uint32_t kMemoFileDocument = 0x2;
constexpr uint32_t kMemoHasFocus = 0x4;
constexpr uint32_t kMemoSearchDialog = 0x8;
constexpr uint32_t kMemoCaretHidden = 0x10;
constexpr uint32_t kMemoClosing = 0x20;
constexpr uint32_t kMemoSaved = 0x40;
constexpr uint32_t kMemoChanged = 0x100;

// The caret's flag bit 3: a re-flow emptied its line at a soft break, so it
// belongs at the end of the line before.
constexpr uint32_t kMemoCaretToPreviousEnd = 0x8;

// Search record flags.
constexpr uint32_t kSearchAtMatch = 0x1;     // the caret ends a selected (or found) match
constexpr uint32_t kSearchPassedEnd = 0x2;   // the search started at or wrapped past an end
constexpr uint32_t kSearchBackwards = 0x4;
constexpr uint32_t kSearchMatchCase = 0x8;
constexpr uint32_t kSearchWholeWords = 0x10;

// The search record the find and replace dialogs share with every editor.
struct MemoSearchRecord {
  uint32_t flags = 0x60;
  int32_t replaceCount = 0;
  char findText[80] = {};
  char replaceText[80] = {};
};

// What the text area asks of its memo editor, in slot order.
class IMemoEditor {
 public:
  virtual ~IMemoEditor() = default;
  virtual void SetReadOnly(bool on) = 0;
  virtual int SaveIfModified() = 0;
  // Reads the document again from its stream.
  virtual int Reload() = 0;
  // The editor's window; null while the editor has none (a served form's).
  virtual HWND GetWindow() const = 0;
  virtual int GetKind() const = 0;
  virtual bool IsModified() const = 0;
};

class CMEdit : public CDisplayWindow, public ISearchReplace, public IMemoEditor {
 public:
  // Joins the program's list of editors at its end.
  CMEdit();
  ~CMEdit() override;
  CMEdit(const CMEdit &) = delete;
  CMEdit &operator=(const CMEdit &) = delete;

  // ---- Documents ----
  // A file document, or a new untitled one for an empty name; 1 or 0.
  virtual int OpenFile(const char *name);
  // A memo field or a script value; the name, when given, titles it.
  virtual int OpenValue(CVar &value, const char *name);
  // Opens or creates the file as the buffer's stream: 0 or the run-time
  // error number of the failure.
  static int OpenFileInto(const char *name, CEdBuffer *buffer);
  int LoadDocument();
  int ReloadView();
  virtual int Save(bool saveAs);
  // 1 when the document may go on: saved, or changes given up; 0 on Cancel
  // or a failed save.
  int SaveIfModified() override;
  int Reload() override { return ReloadView(); }
  // Null while the editor has no window (a served form's).
  HWND GetWindow() const override { return m_hWnd; }
  virtual int QueryCloseAndDetach();
  // Command 2055: a chosen file read in at the caret, replacing the selection.
  int InsertFile();
  // Command 2056: the selection, or the whole text, written to a chosen file.
  int WriteToFile();
  void GetCaption(CString &out) const;
  // The message with the document's caption: the run-time error text of
  // error with suffix as its argument, else text followed by suffix.
  int ShowDocumentMessage(HWND parent, UINT style, const char *text, const char *suffix, int error) const;

  // ---- The buffer ----
  void AttachBuffer(CEdBuffer *buffer);
  void DetachBuffer();
  // Caret and top to the start of the text, no selection.
  void ResetView();
  bool HasSelection() const;
  // Also discards the undo state.
  void ClearSelection() override;
  bool IsModified() const override { return m_pBuffer && m_pBuffer->IsModified(); }
  void SetReadOnly(bool on) override;

  // ---- Editing the selection ----
  // Refuses (0) with the read-only message for a read-only document, else
  // marks the document changed.
  int BeginModify();
  // Each line piece of the selection in text order, and whether a line end
  // follows it.
  void ForEachSelectedPiece(const std::function<void(const char *, int32_t, bool)> &piece) const;
  // Into *out, or onto the clipboard; 0 without a selection or when it is
  // 65535 bytes or more (the message says so).
  int CopySelection(std::string *out);
  // Deletes the selection, keeping it as the undo text.
  int DeleteSelection();
  // Pastes the text, or the clipboard's text when it is null, at the caret.
  int InsertText(const char *text);
  // Takes back the last paste or deletion; a second undo redoes it.
  int Undo();
  void SelectAll();
  // Commands 2076 to 2080: the selection to upper case, lower case, initial
  // capitals, or from the Windows to the internal character set and back.
  int ConvertSelection(UINT command);
  // The help menu's commands 2301 to 2316: 2301 help on the selected word
  // (else the editor's topic), the others help's contents, search, topics
  // and help on help; ids without a meaning do nothing.
  void HelpCommand(UINT command);

  // ---- Search and replace ----
  // From the caret; selects the match, else asks about wrapping round.
  int FindNext() override;
  // The current match or the next one, or with all every match; answers
  // the replace count.
  int Replace(bool all) override;
  MemoSearchRecord *GetSearchRecord() override { return &m_search; }
  bool IsAtStart() const override;
  bool IsAtEnd() const override;
  bool IsAnsiText() const override { return m_bAnsiText; }
  const char *GetFileName() const override { return m_strFileName; }
  // Commands 2061 and 2063: the find or replace dialog runs on this editor
  // (the replace dialog only when the document may be changed).
  void RunSearchDialog(bool replace, HWND parent);
  // The caret's word or the selection's first line becomes the find text.
  void PrepareSearch();
  int SearchText();
  void SelectMatch(int32_t start, int32_t end);
  // The selection with CR LF line ends.
  std::string SelectedText() const;

  // ---- Measuring and word wrap ----
  // The device context with the view's font and the usable width in pixels
  // that measuring and wrapping work with (the window's, or a memory DC's
  // for a text area without a window).
  void SetMeasureContext(HDC dc, int32_t usableWidth);
  int32_t TextWidth(HDC dc, const char *text, int32_t n) const;
  // Mode 0 the first boundary at or after x, 1 the last at or before, 2 the nearer.
  int32_t IndexAtPixel(const char *text, int32_t count, int32_t x, int mode) const;
  int32_t BreakPosition(const EdLine *line, int32_t room) const;
  // Re-flows the paragraph from the position; the first line changed, or 0.
  int32_t WrapParagraph(HDC dc, EdPos *at, int32_t room);
  int32_t ReflowAround();
  // to = 0: the last line.
  void WrapRange(int32_t from, int32_t to);
  void UnwrapRange(int32_t from, int32_t to);
  void SetWordWrap(bool on);

  // ---- What the text area asks of the editor ----
  int GetKind() const override { return 3; }
  int32_t GetTag() const { return m_nTag; }
  void SetTag(int32_t tag) { m_nTag = tag; }
  int32_t GetCaretLine() const { return m_caret.lineNumber; }
  // From 1.
  int32_t GetCaretColumn() const { return m_caret.column + 1; }
  // The caret to the start of line n, kept within the text.
  void GoToLine(int32_t n);
  // Command 2065: the line asked for in a number prompt becomes the caret
  // line, shown on row 5 (the middle row of a window under 12 rows).
  void GoToLinePrompt();
  // Command 2096: the selection, or the caret's line, run as a command.
  void ExecuteSelection();
  // Command 2111: saved, the document's file is run as a program.
  void RunDocument();
  // Command 2112: saved, the document's file goes through the compile hook
  // with its name out of the file-name registry meanwhile.
  void CompileDocument();

  // ---- The window ----
  // Rows first to last (-1: the last visible row) show their lines again.
  void RebuildRows(int32_t first, int32_t last);
  // After an edit: re-flows, keeps the caret in view and shows the rows the
  // caret's change flags name.
  void Redisplay();
  void EnsureCaretVisible(bool extend);
  void SetColumn(int32_t column, bool extend);
  void SetCaretRow(int32_t row, bool resetHorizontal);
  // The view moves by n lines (positive: towards the end); the caret stays.
  void ScrollView(int32_t n);
  void UpdateStatus();
  // Without extend the selection goes; with it an anchor is set at the caret.
  void BeginSelection(bool extend);
  // The row of the caret in the view (may lie outside it).
  int32_t CaretRow() const { return m_caret.lineNumber - m_top.lineNumber; }
  int32_t TopLine() const { return m_top.lineNumber; }
  int32_t MemoHorizontalOffset() const { return m_horizontalOffset; }
  // The menu's items as the editor can serve them (1: grayed).
  void UpdateMenu(HMENU menu);
  // Destroys the window and tells the owner (2897).
  void Close();
  // WM_COMMAND id to the window, or to the editor's own.
  void SendCommand(UINT id, HWND window);
  // Scroll bars: 0 none, 1 always, 2 automatic, 3 disabled (the text area
  // sets them); ranges and positions are kept in modes 1 and 2 only.
  void SetScrollBarMode(uint32_t mode) { m_scrollBarMode = mode; }
  uint32_t ScrollBarMode() const { return m_scrollBarMode; }
  bool IsWordWrap() const {
    return m_pBuffer ? (m_pBuffer->GetFlags() & kEdBufWordWrap) != 0 : (m_dwOptions & kMemoOptionWordWrap) != 0;
  }
  // The editor's notifications go to this window; the parent when null.
  void SetOwner(CWnd *owner) { m_pOwner = owner; }
  void PaintCells(CDC *dc, HFONT font, const RECT &client, const RECT &update, int32_t horizontalOffset,
                  int32_t verticalOffset) override;
  void ResizeBuffer(int32_t columns, int32_t rows) override;
  void OnFontChanged(ISupports *sender, int code) override;

  // The program's editors in the order they were made.
  static CMEdit *FirstEditor();
  CMEdit *NextEditor() const { return m_pNextEditor; }
  // Whether this editor holds its name in the file-name registry (it does
  // from a Save As until it closes).
  bool HoldsRegisteredName() const { return m_bNameRegistered; }

  CEdBuffer *Buffer() const { return m_pBuffer; }
  const CString &FileName() const { return m_strFileName; }
  uint32_t State() const { return m_dwState; }
  void SetState(uint32_t bits) { m_dwState |= bits; }
  void ClearState(uint32_t bits) { m_dwState &= ~bits; }

  CString m_strFileName;
  uint32_t m_dwOptions = 0;
  uint32_t m_dwState = 0;
  CEdBuffer *m_pBuffer = nullptr;
  EdPos m_caret;
  EdPos m_top;     // the line in row 0; its column holds the marker -1
  EdPos m_anchor;  // line number 0: no anchor
  EdPos m_undo;    // line number 0: nothing to undo
  MemoSearchRecord m_search;
  int32_t m_nTag = 0;      // the caller's, unused by the editor
  std::string m_undoText;  // the last deleted selection
  bool m_bHasUndoText = false;
  HDC m_hMeasureDc = nullptr;
  int32_t m_nAverageWidth = 8;
  int32_t m_nWrapWidth = 16;
  int32_t m_nColumns = 2;
  int32_t m_nFontCharset = 0;
  bool m_bAnsiText = true;  // the text is held in the Windows character set

 protected:
  void OnMemoPaint();
  void OnMemoSize(UINT type, int cx, int cy);
  LRESULT OnMemoVerticalScroll(WPARAM wParam, LPARAM lParam);
  LRESULT OnMemoHorizontalScroll(WPARAM wParam, LPARAM lParam);
  void OnMemoKeyDown(UINT key, UINT repeat, UINT flags);
  void OnMemoChar(UINT ch, UINT repeat, UINT flags);
  void OnMemoLButtonDown(UINT flags, CPoint point);
  void OnMemoMouseMove(UINT flags, CPoint point);
  void OnMemoLButtonUp(UINT flags, CPoint point);
  void OnMemoDoubleClick(UINT flags, CPoint point);
  void OnMemoTimer(UINT_PTR id);
  void OnMemoSetFocus(CWnd *previous);
  void OnMemoKillFocus(CWnd *next);
  void OnMemoRightButtonDown(UINT flags, CPoint point);
  // The window may go with the session when its document may.
  BOOL OnMemoQueryEndSession();
  void OnMemoMenuSelect(WPARAM wParam, LPARAM lParam);
  // The event of the window's script object, when it has one (a form
  // control's editor).
  void FireMemoEvent(void (*fire)(ISupports *));
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The caret to where x (pixels from the line's start) falls on its line.
  void PlaceAtPixel(int32_t x);
  int32_t CaretPixel();
  void PlaceCaret();
  void MemoDragStep(CPoint point);
  // The selected columns of a line (from, to), or false.
  bool SelectedColumns(int32_t lineNumber, const EdLine *line, int32_t *from, int32_t *to) const;
  void EnsureMeasureDc();
  // A character typed at the caret, inserted or over the one there.
  void TypeCharacter(char ch);
  void DeleteAtCaret(bool before);
  // Deletes from one position to the other on the caret's line or across.
  void DeleteBetween(EdPos from, EdPos to);
  // The owner, else the parent; null without a window.
  CWnd *Owner();

  bool KeepsScrollBars() const { return m_hWnd && (m_scrollBarMode == 1 || m_scrollBarMode == 2); }

  // Takes the name into the file-name registry, giving up the one held.
  void RegisterDocumentName(const char *name);
  void ReleaseDocumentName();
  void LeaveEditorList();

  CMEdit *m_pNextEditor = nullptr;
  bool m_bNameRegistered = false;
  CWnd *m_pOwner = nullptr;
  uint32_t m_scrollBarMode = 1;
  std::unique_ptr<int32_t[]> m_rowFirst;   // per cell row: the first character shown
  std::unique_ptr<int32_t[]> m_rowOffset;  // per cell row: how far it starts before the origin
  int32_t m_rowArraySize = 0;
  uint32_t m_dragFlags = 0;
  bool m_dragAnchored = false;
  int32_t m_lastLineCount = -1;
  HDC m_hWindowMeasureDc = nullptr;
  HGDIOBJ m_previousMeasureFont = nullptr;

  // The buffer of a Save As's new name, the document's own buffer renamed,
  // or another document's; null after a failure that was shown.
  CEdBuffer *TakeSaveAsBuffer(const CString &name);
  void PlaceByLineNumbers(int32_t caretLine, int32_t caretColumn, int32_t topLine);
  bool MatchesAt(const EdLine *line, int32_t column, const char *find, int32_t length) const;
  void OrderedSelection(EdPos *from, EdPos *to) const;
  // Lines from..to (either order) show again where they are in view.
  void RebuildLines(int32_t from, int32_t to);
  // The rows of lines between the end highlighted last and the caret (with
  // step), or also the anchor; all rows when that end is not known.
  void RebuildSelectionRows(bool step);
  // The visible rows' cells and pixels move up by n rows (down when n is
  // negative); the rows left uncovered are not rebuilt here.
  void ShiftRows(int32_t n, int32_t visible);
  // The caret line the selection highlight in the cells reaches; 0 when no
  // selection is shown or the cells may not match it.
  int32_t m_highlightEnd = 0;
};
