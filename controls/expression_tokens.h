// The expression edit control's text: a doubly linked list of tokens
// (operators, operands, literals, function calls, brackets, separators)
// laid out as words in wrapped lines, kept well formed by placeholder
// tokens where the grammar wants an operand or an operator, with one level
// of undo. The window that shows and edits it is expression_edit.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/user/user_types.h"

// Token types.
enum ExprTokenType : int32_t {
  kExprNone = 0,  // the start or the end of the list, in the placeholder rules
  kExprOperator = 1,
  kExprOperand = 2,
  kExprLiteral = 3,
  kExprOperand2 = 4,
  kExprFunction = 5,  // a function name with its opening bracket
  kExprSeparator = 6,
  kExprFunctionClose = 7,
  kExprOpen = 8,
  kExprClose = 9,
};

constexpr int kExprMargin = 3;
constexpr int kExprTokenGap = 4;
constexpr int32_t kExprMostTokens = 500;
constexpr UINT kExprOperandPlaceholderText = 11225;
constexpr UINT kExprOperatorPlaceholderText = 11226;

struct CToken {
  CToken *next = nullptr;
  CToken *previous = nullptr;
  int32_t x = kExprMargin;
  int32_t y = 0;
  int32_t line = 0;
  std::string text;
  int16_t width = 0;
  int32_t type = kExprNone;
  int32_t expectedArguments = -1;
  int32_t placeholder = 0;
  COLORREF colour = 0;
  int32_t sequence = 0;

  bool FirstOnLine() const { return !previous || previous->line != line; }
  bool LastOnLine() const { return !next || next->line != line; }
};

// What message 1124 inserts: a token's text, the argument names of a
// function (comma separated, or null) and its type.
struct ExprInsertRecord {
  const char *text;
  const char *argumentNames;
  int32_t type;
};

// What message 1133 reports: the first function whose argument count
// differs from the names it was inserted with, and its count.
struct ExprArgumentReport {
  const char *functionText;
  int32_t count;
};

class CExprEditCtl;

// One level of undo: a whole copy of the token list with the counts and the
// positions by sequence number.
class CUndoBuffer {
 public:
  CUndoBuffer() = default;
  ~CUndoBuffer() { Clear(true); }
  CUndoBuffer(const CUndoBuffer &) = delete;
  CUndoBuffer &operator=(const CUndoBuffer &) = delete;
  CUndoBuffer(CUndoBuffer &&other) noexcept { *this = std::move(other); }
  CUndoBuffer &operator=(CUndoBuffer &&other) noexcept;

  // Copies the control's tokens. The copy is made whole before it replaces
  // what the buffer held, which moves to `out` when given (else is freed);
  // false, with nothing changed, when memory runs out.
  bool Capture(CExprEditCtl &state, CUndoBuffer *out);
  // Puts the copy in place of the control's tokens and empties the buffer;
  // nothing when it holds no copy.
  void Restore(CExprEditCtl &state);
  // Empties the buffer; `free` frees the copies.
  void Clear(bool free);
  bool Valid() const { return valid != 0; }

  int32_t tokenCount = 0;
  int32_t placeholderCount = 0;
  int32_t caretAtLineStart = 0;
  int32_t firstVisibleSequence = 0;
  int32_t anchorSequence = 0;
  int32_t caretSequence = 0;
  CToken *tokens = nullptr;
  int32_t valid = 0;
};

// The positions before a message, to tell afterwards what changed.
struct ExprSnapshot {
  int32_t caretAtLineStart = 0;
  int32_t dropMarker = 0;
  CToken *firstVisible = nullptr;
  int32_t firstVisibleLine = 0;
  int32_t firstSelectedLine = 0;
  CToken *anchor = nullptr;
  CToken *caret = nullptr;
};

// The state of one control and the editing operations on its tokens.
class CExprEditCtl {
 public:
  // `window` is the control; its parent's font measures the tokens.
  explicit CExprEditCtl(HWND window);
  ~CExprEditCtl();
  CExprEditCtl(const CExprEditCtl &) = delete;
  CExprEditCtl &operator=(const CExprEditCtl &) = delete;

  // The placeholder texts, loaded from the resource library by the first
  // control.
  static void LoadPlaceholderTexts();
  static COLORREF TokenColour(int32_t type, bool placeholder);

  // ---- The list ----
  CToken *NewToken(const std::string &text, int32_t type, bool placeholder);
  // The placeholder the rules want after `left` (null: at the start), or
  // null when they want none.
  CToken *NewPlaceholder(CToken *left);
  // Links the token after `after` (null: first); with `cancel` a placeholder
  // next to another placeholder takes it away with itself. 0 for no token.
  int InsertAfter(CToken *token, CToken *after, bool cancel);
  // Removes and frees the tokens after `start` (null: from the first)
  // through `last`, then lets placeholders that meet in the gap cancel.
  // The token that then lies before the gap.
  CToken *RemoveRange(CToken *start, CToken *last);
  void AbsorbPlaceholder(CToken *token);
  CToken *MatchingBracket(CToken *token) const;
  bool SelectionBalanced() const;
  bool HasSelection() const { return anchor != caret; }
  // The earlier and later of anchor and caret.
  CToken *Earlier() const;
  CToken *Later() const;

  // ---- Editing (each captures undo first) ----
  void InsertToken(const ExprInsertRecord *record);
  void Parenthesize();
  void DeleteForward();
  void DeleteBackward();
  int CheckArguments(ExprArgumentReport *report) const;
  bool DeleteSelection();

  // ---- Layout and view ----
  void Layout();
  int LineHeight();
  int VisibleLines();
  void Snapshot();
  void ScrollToCaret(int32_t caretAtLineStartValue);
  CToken *FirstTokenOfLine(int32_t line) const;
  // Frees every token.
  void FreeTokens();

  HWND window;
  int32_t lineHeight = 0;
  int32_t clientHeight = 0;
  int32_t clientWidth = 0;
  int32_t tokenCount = 0;
  int32_t placeholderCount = 0;
  int32_t scrollTimerRunning = 0;
  int32_t scrollDirection = 0;
  int32_t hasFocus = 0;
  int32_t caretAtLineStart = 1;
  int32_t mouseSelecting = 0;
  int32_t dragInside = 0;
  int32_t dropMarker = 0;
  int32_t tokensRemoved = 0;
  int32_t contentChanged = 0;
  CToken *firstVisible = nullptr;
  CToken *anchor = nullptr;
  CToken *caret = nullptr;
  CToken *first = nullptr;
  CToken *last = nullptr;
  ExprSnapshot snapshot;
  ExprSnapshot dragSave;
  CToken *editedToken = nullptr;
  WNDPROC editProcedure = nullptr;
  CUndoBuffer undo;

 private:
  int16_t Measure(const std::string &text) const;
  // Puts the copy taken before a refused edit back.
  void Refuse(CUndoBuffer &previous);
  void InsertFunction(CToken *function, const char *names);
  void CancelPlaceholders(CToken *placeholder);
};
