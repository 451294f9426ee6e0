// CScrivView: one window's view of an edit-kernel instance, written without
// any window-system call. It converts between pixels and text positions,
// paints lines from the kernel's display lines and colour runs, keeps the
// scroll bars and the window in step with the kernel's cursor and top line,
// and turns mouse input into kernel command strings. Drawing, the caret,
// scroll bars, mouse capture and the clipboard go through virtual
// operations that the edit window implements; here they do nothing. Several
// views of one instance form the kernel's ring, and a change repaints every
// view of the ring.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ide/editor/kernel/editor_settings.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/kernel/kernel_view.h"
#include "ide/editor/kernel/syntax.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

namespace edit_kernel {

class CommandString;
class Search;

constexpr int kRepaintRows = 500;
constexpr int16_t kViewLineBufferHint = 32000;
constexpr int kScrollBarLimit = 32766;
// A background colour the window resolves: the system colour of the low byte.
constexpr uint32_t kSystemColour = 0x80000000u;

// The scroll-bar position of a line position when the maximum passes what a
// scroll bar holds: both reduced (by their greatest common divisor, then
// halved together) until the position fits 16 bits, then scaled to 0-32766.
int ScaleScrollPos(int32_t maximum, int32_t position);

class CScrivView : public KernelViewHost {
 public:
  CScrivView(EditorSettings *settings, bool ownsKernel);
  virtual ~CScrivView();
  CScrivView(const CScrivView &) = delete;
  CScrivView &operator=(const CScrivView &) = delete;

  bool HasKernel() const { return kernelView_.status != nullptr; }
  KernelView &View() { return kernelView_; }
  KernelStatus *Status() const { return kernelView_.status; }
  EditorSettings *Settings() const { return settings_; }
  ExecuteEntry Execute() const { return settings_->ExecuteKernelCommands; }

  // ---- virtual operations -------------------------------------------------
  // The line under y and the remainder.
  virtual std::pair<int32_t, int> PixelToRow(int y);
  virtual int PixelToColumn(int32_t row, int x);
  virtual HDC GetDrawContext() { return nullptr; }
  virtual void SelectBaseFont(HDC, bool /*spaced*/) {}
  virtual void DrawTextRun(HDC, POINT, int /*column*/, const char *, int /*count*/, bool /*opaque*/, bool /*screen*/) {}
  virtual POINT GetMousePosition() { return POINT{0, 0}; }
  virtual void FillArea(HDC, const RECT &, uint32_t /*colour*/) {}
  virtual void FillMargin(HDC dc, const RECT &rect, uint32_t colour, bool /*marks*/) { FillArea(dc, rect, colour); }
  virtual bool HasFocus() { return false; }
  virtual bool IsButtonUpPending() { return false; }
  virtual void HideTextCaret() {}
  virtual void ScrollArea(HDC, const RECT * /*area*/, RECT * /*update*/, int /*dx*/, int /*dy*/) {}
  virtual void ReleaseMouse() {}
  virtual void ReleaseDrawContext(HDC) {}
  virtual void CaptureMouse() {}
  virtual void PlaceCaret(int /*column*/, int /*row*/) {}
  virtual void SelectStyleFont(HDC, int /*element*/, bool /*styled*/) {}
  virtual void PaintLine(HDC dc, DisplayRequest &request, int32_t line, int firstColumn);
  virtual void SetRunColours(HDC, int /*element*/, bool /*highlighted*/, bool /*swap*/) {}
  virtual void SetHorzScrollPos(int) {}
  virtual void SetHorzScrollRange(int /*minimum*/, int /*maximum*/, int /*page*/) {}
  virtual void SetVertScrollPos(int) {}
  virtual void SetVertScrollRange(int /*minimum*/, int /*maximum*/, int /*page*/) {}
  // Columns from the first visible one to x, and the remainder.
  virtual std::pair<int, int> ColumnFromPixel(int32_t line, int x);
  virtual int PixelFromColumn(int32_t line, int column);
  virtual int TextWidth(int32_t line, int column, int count);
  virtual void BeginDrag(int32_t /*line*/, int /*column*/) {}
  virtual void AttachWindow(HWND window);
  virtual void AppendToClipboard() {}
  virtual void DeleteMarkedBlock();
  virtual void CopyToClipboard(UINT /*format*/) {}
  virtual void PasteFromClipboard(UINT /*format*/) {}
  virtual void OnFocusChange(bool gained, bool ignore);
  virtual void ScrollHorz(int kind, int position);
  virtual void ScrollVert(int kind, int position);
  virtual void OnButtonDown(int x, int y);
  virtual void OnButtonUp();
  virtual void OnDoubleClick(int x, int y);
  virtual void OnMouseMove();
  virtual void OnExtendClick(int x, int y);
  virtual void RefreshSyntaxFont() {}
  virtual void UpdateViews(bool scrolledDown);
  virtual void NotifyChanged() {}
  virtual void SetOrigin(int x, int y);
  virtual void OnResize(int width, int height);
  virtual void UpdateHorzScrollBar();
  virtual void UpdateVertScrollBar();
  virtual void MergeColourRuns(DisplayRequest &) {}

  // ---- helpers --------------------------------------------------------------
  void RepaintView(bool changed);
  void InsertString(const char *text);
  void ToggleBlockHighlight();
  void GoToCell(int32_t line, int column);
  void GoToAndShow(int32_t line, int column);
  void FixScreen();
  void SelectAll(bool highlight);
  void MarkRange(const BlockSpan &span, uint8_t type);
  void AppendEmptyLine();
  void GoToLastLine();
  void ClearAll();
  bool SetMaxLineLength(int delta);
  bool IsModified() const;
  void ClearModified();
  void SetHostModifiedBit();
  void ClearHostModifiedBit();
  bool HostModifiedBit() const;
  bool CanCloseQuietly() const;
  int16_t GetLineLengthAt(int32_t line);
  bool TestLineValueBits(int32_t line, uint16_t bits);
  void SetLineValueBits(int32_t first, int32_t last, uint16_t bits, bool set);
  void ShareKernelView(CScrivView &other);
  void RepaintArea(const RECT &rect);
  bool IsInMarkedBlock(int32_t line, int column);
  // Undo limit from the settings, then the tab-stop text: false (after
  // emptying the text and calling the error callback) for a bad text.
  bool ApplyTabStopsAndUndoLimit(void (*error)(void *user), void *user);
  // The line's length in bytes; a copy of its text (null for length 0);
  // a terminated copy of the block text (null when there is none).
  std::unique_ptr<char[]> CopyLineText(int32_t line, int16_t length);
  std::unique_ptr<char[]> GetBlockTextCopy(uint32_t length);

  // Searching with the settings' search record: the pattern text and its six
  // option bytes (with batch replacing in replaceMode). A kernel error is
  // reported through error (the record's status) and answers false.
  bool SearchText(bool replaceMode, uint8_t *error);
  void ReleaseSearchPattern();
  // The compiled search of the last SearchText, kept for replacing one match
  // at a time: whether there is one, replacing its current match with the
  // record's replacement (the kernel's status: 0 done, else nothing was
  // replaced), and moving on to its next match (false when there is none).
  bool HasSearchPattern() const { return searchState_ != nullptr; }
  uint8_t ReplaceMatch();
  bool SearchAgain();
  bool FindText(uint8_t *error);
  // answer(user) for each match when the settings ask before each one: 0
  // replaces, 2 stops, anything else skips. True once something was found.
  bool ReplaceText(int (*answer)(void *user), void *user, uint8_t *error);
  // The block text when the cursor lies in the block (cut at its first line
  // end), else the word at the cursor; at most size - 1 bytes, terminated.
  void GetSelectionOrWord(char *buffer, size_t size, int (*isWordChar)(int c, void *user), void *user);

  // Fields the window and the tests read.
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  int VisibleRows() const { return kernelView_.height; }
  int32_t VerticalScroll() const { return verticalScroll_; }
  int16_t HorizontalScroll() const { return horizontalScroll_; }
  int LeftMargin() const { return leftMargin_; }
  HWND Window() const { return window_; }
  bool MouseButtonDown() const { return buttonDown_; }

 protected:
  // KernelViewHost: the kernel measures through the view.
  int ColumnsInExtent(int32_t line, int extent) override { return ColumnFromPixel(line, extent).first; }
  int HorizontalPosition(TextPos position) override { return PixelFromColumn(position.line, position.column); }
  int DisplayOffset() override { return leftMargin_; }

  void Run(CommandString &commands);
  uint32_t Background(int element, bool highlighted) const;
  bool ColouringOn() const;
  int32_t LineCount() const;
  void MarkRow(int row, int column = 1);
  void MarkAllRows();
  // The line and column under a point, limited to the text; whether the
  // point lies inside the text area.
  bool MousePosToText(POINT point, int32_t &line, int &column);
  void SetScaledVertRange();

  EditorSettings *settings_;
  KernelView kernelView_;
  // The text area.
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0, width_ = 0, height_ = 0;
  int charWidth_ = 0, lineHeight_ = 0, spaceWidth_ = 0;
  int32_t maxVerticalScroll_ = 0;
  int caretColumn_ = 0, caretRow_ = 0;
  bool buttonDown_ = false;
  bool blockHiddenUnfocused_ = false;
  bool searchDialogRunning_ = false;
  bool extending_ = false;
  bool rasterFont_ = true;
  int32_t lineCountSeen_ = 0;
  int16_t horizontalScroll_ = 0;
  int32_t verticalScroll_ = 0;
  HWND window_ = nullptr;
  int16_t leftMargin_ = 0;
  bool doubleClickMarksLines_ = false;
  bool showRightMargin_ = false;
  uint32_t rightMarginColour_ = 0xFFFFFFFFu;
  bool ownsKernel_;
  std::vector<char> lineText_;
  Search *searchState_ = nullptr;
  std::vector<ColourRun> lineRuns_;
};

}  // namespace edit_kernel
