// KernelView: one window's view of a kernel text, owned by the host and
// written by the kernel: the cursor, the scroll position and a repaint mark
// per visible row. The views of one text form a ring. The operations here
// keep the cursor visible, move it by lines, pages, characters, words and tab
// cells, and record which rows must be repainted after a change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ide/editor/kernel/kernel_types.h"

namespace edit_kernel {

class EditKernel;
struct KernelStatus;

// What the kernel asks of the host object that draws the view. Without one a
// view counts in display columns, one unit each (a fixed-pitch display).
class KernelViewHost {
 public:
  virtual int ColumnsInExtent(int32_t line, int extent) = 0;
  virtual int HorizontalPosition(TextPos position) = 0;
  virtual int DisplayOffset() = 0;

 protected:
  ~KernelViewHost() = default;
};

struct KernelRow {
  int16_t lineShift = 0;
  int16_t repaintColumn = 0;  // 0 clean, else the first column to repaint
};

struct KernelView {
  KernelView(int32_t rows, int16_t textWidth, KernelViewHost *host = nullptr)
      : height(rows), textWidth(textWidth), rows(static_cast<size_t>(rows > 0 ? rows : 1)), host(host) {}

  KernelView *next = this;
  KernelView *previous = this;
  KernelStatus *status = nullptr;
  TextPos cursor{1, 1};
  int16_t leftColumn = 1;
  int32_t topLine = 1;
  int32_t height;
  int16_t textWidth;
  uint8_t simpleVerticalMoves = 0;
  uint8_t preferredXValid = 0;
  int32_t preferredX = 0;
  int32_t paintedTopLine = 1;
  // Set by a window that wants its lines coloured without comments or
  // directives (the editor windows leave it clear).
  uint8_t alternativeScan = 0;
  std::vector<KernelRow> rows;
  KernelViewHost *host;

  // Adds this view to the ring of another view of the same text.
  void JoinRing(KernelView &other);
  void LeaveRing();

  int VisibleColumns(int32_t line) const;
  int HorizontalPosition(TextPos position) const;
  int DisplayOffset() const;
  int ColumnAt(int32_t line, int x) const;

  // Operations on the cursor and window (the kernel holds the text).
  void Fix(EditKernel &kernel);
  void ClampCursorLine(EditKernel &kernel);
  void SetCursorLine(EditKernel &kernel, int32_t line, bool fix);
  void GoTo(EditKernel &kernel, int32_t line, int column);
  void Home(EditKernel &kernel);
  void End(EditKernel &kernel);
  void CursorRight(EditKernel &kernel);
  void CursorLeft(EditKernel &kernel);
  void CellRight(EditKernel &kernel);
  void CellLeft(EditKernel &kernel);
  void LineUp(EditKernel &kernel);
  void LineDown(EditKernel &kernel);
  void TopOfWindow(EditKernel &kernel);
  void BottomOfWindow(EditKernel &kernel);
  void ScrollUpOne(EditKernel &kernel);
  void ScrollDownOne();
  void ScrollPageBack();
  void ScrollPageForward(EditKernel &kernel);
  void PageUp(EditKernel &kernel);
  void PageDown(EditKernel &kernel);
  void KeepCursorInWindow(EditKernel &kernel);
  void Center(EditKernel &kernel);
  void MoveInLine(EditKernel &kernel, int kind, bool crossLines);

  // Repaint bookkeeping over the ring of this view.
  void MarkPosition(EditKernel &kernel, TextPos columnPosition);
  void ShiftRows(int32_t line, int32_t delta);
  void MarkAll();
  void ResetAll();

 private:
  void MoveVertically(EditKernel &kernel, int32_t delta);
};

}  // namespace edit_kernel
