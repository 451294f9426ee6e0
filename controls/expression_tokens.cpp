// The token list of the expression edit control: placeholders by the rules
// of neighbouring token types, the editing operations, layout and undo.
#include "controls/expression_tokens.h"

#include <algorithm>
#include <new>
#include <utility>

#include "foundation/res_string.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/beep.h"
#include "platform/win32/user/message_box.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"

namespace {

// Keeps an expression as a linked list of tokens and edits it so that gaps in the grammar hold
// placeholder tokens. Anchor and caret each point to the token left of their position, with null
// for the start, and the selection is what lies between them. An edit captures undo, relinks
// tokens, asks the placeholder rules about each new gap, then runs Layout and ScrollToCaret. The
// order matters: Layout assigns the sequence and line numbers by which the next edit tells the
// earlier end of the selection from the later. ScrollToCaret also reads the snapshot of the lines
// as they were before the edit.
constexpr COLORREF kExprBlack = RGB(0, 0, 0);
constexpr COLORREF kExprWhite = RGB(255, 255, 255);
constexpr COLORREF kExprYellow = RGB(255, 255, 0);
constexpr COLORREF kExprPurple = RGB(128, 0, 128);

// Shared by all controls; both stay "?" until LoadPlaceholderTexts replaces them.
std::string exprOperandText = "?";
std::string exprOperatorText = "?";

enum ExprWanted { kWantNothing, kWantOperand, kWantOperator };

// What goes between a token of the left type and one of the right type
// (0: the start or the end).
ExprWanted PlaceholderRule(int32_t left, int32_t right) {
  auto in = [](int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
  };
  // Two operands side by side want an operator between them, and an operator at either end of the
  // list wants an operand. Start next to end wants nothing, so an empty list stays empty. A
  // function directly before its closing bracket wants nothing either, which permits calls without
  // arguments.
  switch (left) {
    case kExprNone: return right == kExprOperator ? kWantOperand : kWantNothing;
    case kExprOperator:
      return in(right, {kExprOperator, kExprSeparator, kExprFunctionClose, kExprClose, kExprNone}) ? kWantOperand
                                                                                                     : kWantNothing;
    case kExprOperand:
    case kExprLiteral:
    case kExprOperand2:
    case kExprFunctionClose:
    case kExprClose:
      return in(right, {kExprOperand, kExprLiteral, kExprOperand2, kExprFunction, kExprOpen}) ? kWantOperator
                                                                                               : kWantNothing;
    case kExprFunction: return in(right, {kExprOperator, kExprSeparator}) ? kWantOperand : kWantNothing;
    case kExprSeparator:
      return in(right, {kExprOperator, kExprSeparator, kExprFunctionClose}) ? kWantOperand : kWantNothing;
    case kExprOpen: return in(right, {kExprOperator, kExprClose}) ? kWantOperand : kWantNothing;
    default: return kWantNothing;
  }
}

bool IsOpening(const CToken *token) { return token && (token->type == kExprFunction || token->type == kExprOpen); }
bool IsClosing(const CToken *token) {
  return token && (token->type == kExprFunctionClose || token->type == kExprClose);
}
// Relies on the numeric order of the enum: types 2 to 5 run from kExprOperand to kExprFunction.
bool IsOperandLike(int32_t type) { return (type >= kExprOperand && type <= kExprFunction) || type == kExprOpen; }

// Both operators, or both of the operand kinds (a function and an opening
// bracket stand where an operand does).
bool Compatible(const CToken *a, const CToken *b) {
  return (a->type == kExprOperator && b->type == kExprOperator) || (IsOperandLike(a->type) && IsOperandLike(b->type));
}

// Layout numbers tokens from 1, so 0 is free to mean the start of the list and sorts before every
// laid-out token.
int32_t Sequence(const CToken *token) { return token ? token->sequence : 0; }

void FreeTokenList(CToken *token) {
  while (token) {
    CToken *next = token->next;
    delete token;
    token = next;
  }
}

}  // namespace

// ---- Undo ----

CUndoBuffer &CUndoBuffer::operator=(CUndoBuffer &&other) noexcept {
  if (this == &other) return *this;
  // Frees this buffer's own copies before taking the other's; the self-assignment test above keeps
  // a buffer from freeing the list it is about to take.
  Clear(true);
  tokenCount = other.tokenCount;
  placeholderCount = other.placeholderCount;
  caretAtLineStart = other.caretAtLineStart;
  firstVisibleSequence = other.firstVisibleSequence;
  anchorSequence = other.anchorSequence;
  caretSequence = other.caretSequence;
  tokens = std::exchange(other.tokens, nullptr);
  valid = std::exchange(other.valid, 0);
  return *this;
}

// With `free` false the list is only let go, for when something else owns the tokens. The counts
// and sequence numbers stay as they were; `valid` alone tells whether they mean anything.
void CUndoBuffer::Clear(bool free) {
  if (free) FreeTokenList(tokens);
  tokens = nullptr;
  valid = 0;
}

bool CUndoBuffer::Capture(CExprEditCtl &state, CUndoBuffer *out) {
  // Built in a local buffer so that, if an allocation fails halfway, its destructor frees the
  // partial copy and neither this buffer nor `out` has changed.
  CUndoBuffer fresh;
  try {
    CToken *tail = nullptr;
    for (const CToken *token = state.first; token; token = token->next) {
      CToken *copy = new CToken(*token);
      // The copy constructor also copied the links into the live list. They must be replaced
      // before the copy is linked in, or freeing a partial copy would run on into the control's
      // own tokens.
      copy->next = nullptr;
      copy->previous = tail;
      (tail ? tail->next : fresh.tokens) = copy;
      tail = copy;
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  fresh.tokenCount = state.tokenCount;
  fresh.placeholderCount = state.placeholderCount;
  fresh.caretAtLineStart = state.caretAtLineStart;
  fresh.firstVisibleSequence = Sequence(state.firstVisible);
  fresh.anchorSequence = Sequence(state.anchor);
  fresh.caretSequence = Sequence(state.caret);
  fresh.valid = 1;
  // The old contents must leave before the new copy comes in, since the move assignment below
  // frees whatever this buffer still holds.
  if (out)
    *out = std::move(*this);
  else
    Clear(true);
  *this = std::move(fresh);
  state.contentChanged = 1;
  return true;
}

void CUndoBuffer::Restore(CExprEditCtl &state) {
  if (!valid) return;
  state.FreeTokens();
  // The copies themselves become the control's tokens, so the buffer gives up ownership and a
  // second Restore does nothing until the next Capture.
  state.first = std::exchange(tokens, nullptr);
  state.tokenCount = tokenCount;
  state.placeholderCount = placeholderCount;
  state.caretAtLineStart = caretAtLineStart;
  state.firstVisible = state.anchor = state.caret = state.last = nullptr;
  for (CToken *token = state.first; token; token = token->next) {
    // A saved 0 stood for null, so the second test keeps a null position from matching a token
    // that was never numbered.
    if (token->sequence == firstVisibleSequence && firstVisibleSequence) state.firstVisible = token;
    if (token->sequence == anchorSequence && anchorSequence) state.anchor = token;
    if (token->sequence == caretSequence && caretSequence) state.caret = token;
    state.last = token;
  }
  state.editedToken = nullptr;
  // The snapshot may point to tokens that were just freed.
  state.snapshot = ExprSnapshot{};
  state.tokensRemoved = 1;
  state.contentChanged = 1;
  valid = 0;
}

// ---- The control's state ----

CExprEditCtl::CExprEditCtl(HWND control) : window(control) {}

CExprEditCtl::~CExprEditCtl() { FreeTokens(); }

void CExprEditCtl::FreeTokens() {
  FreeTokenList(first);
  first = last = firstVisible = anchor = caret = editedToken = nullptr;
  tokenCount = placeholderCount = 0;
}

void CExprEditCtl::LoadPlaceholderTexts() {
  exprOperandText = LoadResourceText(kExprOperandPlaceholderText, 63);
  exprOperatorText = LoadResourceText(kExprOperatorPlaceholderText, 63);
}

// Only placeholders get a colour of their own; real tokens are black. Among placeholders, types
// above kExprFunction (separators and brackets) fall through to purple.
COLORREF CExprEditCtl::TokenColour(int32_t type, bool placeholder) {
  if (!placeholder || type == kExprNone) return kExprBlack;
  if (type == kExprOperator) return kExprWhite;
  if (type >= kExprOperand && type <= kExprFunction) return kExprYellow;
  return kExprPurple;
}

int16_t CExprEditCtl::Measure(const std::string &text) const {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(GetParent(window), WM_GETFONT, 0, 0)));
  SIZE size{0, 0};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The previous font goes back before the DC is released, because the parent's font is only
  // borrowed here.
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return static_cast<int16_t>(std::min<LONG>(size.cx, INT16_MAX));
}

int CExprEditCtl::LineHeight() {
  // Zero means not yet measured. Layout resets it, so a changed font takes effect at the next
  // layout. The minimum of 1 keeps VisibleLines from dividing by zero.
  if (lineHeight == 0) {
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(GetParent(window), WM_GETFONT, 0, 0)));
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, " ", 1, &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    lineHeight = std::max<int32_t>(1, size.cy);
  }
  return lineHeight;
}

// With a client height of 66 and lines of 16, (66 - 6) / 16 gives 3 whole lines. A control too low
// for one line still counts as showing one.
int CExprEditCtl::VisibleLines() { return std::max(1, (clientHeight - 2 * kExprMargin) / LineHeight()); }

CToken *CExprEditCtl::NewToken(const std::string &text, int32_t type, bool placeholder) {
  auto *token = new CToken;
  token->text = text;
  // Capped so that one token always fits on a line: a client width of 100 allows at most 94
  // between the margins. A control narrower than its margins gives 0, not a negative width.
  token->width = static_cast<int16_t>(std::max(0, std::min<int>(Measure(text), clientWidth - 2 * kExprMargin)));
  token->type = type;
  token->placeholder = placeholder ? 1 : 0;
  token->colour = TokenColour(type, placeholder);
  // The token is counted here, before it is linked, and RemoveRange takes it off the counts again.
  // A new token therefore has to go into the list through InsertAfter.
  ++tokenCount;
  if (placeholder) ++placeholderCount;
  contentChanged = 1;
  return token;
}

// Judges the gap by the neighbours as they are linked now, so the tokens around it must already be
// in place. Callers pass the result straight to InsertAfter, which ignores null.
CToken *CExprEditCtl::NewPlaceholder(CToken *left) {
  const CToken *right = left ? left->next : first;
  switch (PlaceholderRule(left ? left->type : kExprNone, right ? right->type : kExprNone)) {
    case kWantOperand: return NewToken(exprOperandText, kExprOperand, true);
    case kWantOperator: return NewToken(exprOperatorText, kExprOperator, true);
    default: return nullptr;
  }
}

int CExprEditCtl::InsertAfter(CToken *token, CToken *after, bool cancel) {
  if (!token) return 0;
  token->previous = after;
  // Must be read before the lines below redirect `after->next` or `first` to the new token.
  token->next = after ? after->next : first;
  (token->next ? token->next->previous : last) = token;
  (after ? after->next : first) = token;
  // May free the token just linked, so a caller that passes `cancel` must not use the pointer
  // afterwards.
  if (cancel) CancelPlaceholders(token);
  return 1;
}

void CExprEditCtl::CancelPlaceholders(CToken *placeholder) {
  // An operand and an operator placeholder side by side stand for nothing. Deleting "+" from "? +
  // b" leaves "? b"; the rules want an operator there, and it meets the "?" and goes with it,
  // leaving just "b". The left neighbour is tried first, and only one pair is removed.
  if (placeholder->previous && placeholder->previous->placeholder)
    RemoveRange(placeholder->previous->previous, placeholder);
  else if (placeholder->next && placeholder->next->placeholder)
    RemoveRange(placeholder->previous, placeholder->next);
}

CToken *CExprEditCtl::FirstTokenOfLine(int32_t line) const {
  for (CToken *token = first; token; token = token->next)
    if (token->line == line) return token;
  return nullptr;
}

// `end` must lie after `start` in the list, since the loop frees from the token after `start`
// until it meets `end`.
CToken *CExprEditCtl::RemoveRange(CToken *start, CToken *end) {
  CToken *removed = start ? start->next : first;
  if (!removed) return start;
  tokensRemoved = 1;
  CToken *after = end->next;
  (start ? start->next : first) = after;
  (after ? after->previous : last) = start;
  // The view's top moves to the start of the line the gap is on.
  CToken *lineStart = start;
  while (lineStart && lineStart->previous && lineStart->previous->line == lineStart->line)
    lineStart = lineStart->previous;
  // With the gap at the front, the view starts at the first remaining token, or at null when the
  // list is now empty.
  if (!start) lineStart = first;
  for (CToken *token = removed; token;) {
    CToken *next = token == end ? nullptr : token->next;
    // Positions inside the range move to the gap, so none is left on a freed token. Removing the
    // whole selection thus collapses anchor and caret to `start`, which is where InsertToken
    // inserts next.
    if (firstVisible == token) firstVisible = lineStart;
    if (anchor == token) anchor = start;
    if (caret == token) caret = start;
    if (editedToken == token) editedToken = nullptr;
    --tokenCount;
    if (token->placeholder) --placeholderCount;
    contentChanged = 1;
    delete token;
    token = next;
  }
  // Two placeholders that now meet cancel, and so on at the new gap.
  CToken *following = start ? start->next : first;
  // Deleting "+" from "? + ?" brings the two placeholders together, and the second call empties
  // the list. `start` itself is then freed, so callers that need the gap must use the returned
  // token, not the one they passed.
  if (start && following && start->placeholder && following->placeholder)
    return RemoveRange(start->previous, following);
  return start;
}

// Lets a real token take the place of a placeholder beside it: "b" inserted after the "+" of "a +
// ?" gives "a + b". At most one placeholder goes, the left one first.
void CExprEditCtl::AbsorbPlaceholder(CToken *token) {
  if (token->previous && token->previous->placeholder && Compatible(token, token->previous))
    RemoveRange(token->previous->previous, token->previous);
  else if (token->next && token->next->placeholder && Compatible(token, token->next))
    RemoveRange(token, token->next);
}

CToken *CExprEditCtl::MatchingBracket(CToken *token) const {
  if (IsOpening(token)) {
    // The starting bracket is counted too, so the depth comes back to 0 exactly at its partner.
    // Both kinds of bracket share one count, which lets a plain closing bracket match a function.
    // Unmatched brackets and other tokens give null.
    int depth = 0;
    for (CToken *at = token; at; at = at->next) {
      if (IsOpening(at)) ++depth;
      if (IsClosing(at) && --depth == 0) return at;
    }
  } else if (IsClosing(token)) {
    int depth = 0;
    for (CToken *at = token; at; at = at->previous) {
      if (IsClosing(at)) ++depth;
      if (IsOpening(at) && --depth == 0) return at;
    }
  }
  return nullptr;
}

// Compares sequence numbers, so it is right only while Layout has run since the last list change.
// Edits fetch both ends before they insert anything.
CToken *CExprEditCtl::Earlier() const { return Sequence(anchor) <= Sequence(caret) ? anchor : caret; }
CToken *CExprEditCtl::Later() const { return Sequence(anchor) <= Sequence(caret) ? caret : anchor; }

bool CExprEditCtl::SelectionBalanced() const {
  if (!HasSelection()) return true;
  CToken *end = Later();
  int depth = 0;
  for (CToken *token = Earlier() ? Earlier()->next : first; token; token = token->next) {
    if (IsOpening(token)) ++depth;
    // A closing bracket whose partner lies outside fails at once, so ") (" is unbalanced although
    // its counts agree.
    if (IsClosing(token) && --depth < 0) return false;
    if (token == end) break;
  }
  return depth == 0;
}

void CExprEditCtl::Refuse(CUndoBuffer &previous) {
  // Drops the copy just taken and brings back the older one that Capture handed out, so a refused
  // edit does not cost the user the last undo step.
  undo = std::move(previous);
  MessageBeep(MB_OK);
}

// ---- Editing ----

void CExprEditCtl::InsertToken(const ExprInsertRecord *record) {
  // A null record only deletes the selection.
  CUndoBuffer previous;
  if (!undo.Capture(*this, &previous)) {
    MessageBeep(MB_OK);
    return;
  }
  if (tokenCount >= kExprMostTokens || !SelectionBalanced()) {
    Refuse(previous);
    return;
  }
  try {
    if (HasSelection()) {
      CToken *earlier = Earlier();
      RemoveRange(earlier, Later());
    }
    if (record) {
      CToken *token = NewToken(record->text ? record->text : "", record->type, false);
      // An empty name list still comes this way and yields a function with its closing bracket. A
      // null list inserts the function token alone, to be closed by a later kExprClose.
      if (token->type == kExprFunction && record->argumentNames) {
        InsertFunction(token, record->argumentNames);
      } else {
        InsertAfter(token, anchor, false);
        if (token->type == kExprClose) {
          // The search needs the new bracket already linked. The changed type matters later:
          // CheckArguments takes a function directly followed by kExprFunctionClose to have no
          // arguments.
          CToken *opening = MatchingBracket(token);
          if (opening && opening->type == kExprFunction) {
            token->type = kExprFunctionClose;
            // A bracket that closes a function shows as one, in its colour.
            token->colour = TokenColour(kExprFunctionClose, true);
          }
        }
        AbsorbPlaceholder(token);
        // Both sides are filled only after a fitting placeholder was absorbed, or the rules would
        // judge the old neighbour. "+" put into an empty list becomes "? + ?".
        InsertAfter(NewPlaceholder(token->previous), token->previous, true);
        InsertAfter(NewPlaceholder(token), token, true);
        // The caret stays before the placeholder on the right, so the next operand inserted
        // absorbs it.
        anchor = caret = token;
      }
    }
  } catch (const std::bad_alloc &) {
    // What was done is undone from the copy just taken.
    undo.Restore(*this);
    Refuse(previous);
    return;
  }
  // Must come before ScrollToCaret, which works with the new line and sequence numbers.
  Layout();
  ScrollToCaret(caretAtLineStart);
}

void CExprEditCtl::InsertFunction(CToken *function, const char *names) {
  InsertAfter(function, anchor, false);
  AbsorbPlaceholder(function);
  InsertAfter(NewPlaceholder(function->previous), function->previous, true);
  function->expectedArguments = 0;
  CToken *end = function;
  const std::string all(names);
  size_t from = 0;
  // Empty names are skipped, so "a,,b" makes two arguments and an empty string none. The `<=` lets
  // the loop end by itself once `from` is one past the length.
  while (from <= all.size()) {
    size_t comma = all.find(',', from);
    if (comma == std::string::npos) comma = all.size();
    const std::string name = all.substr(from, comma - from);
    from = comma + 1;
    if (name.empty()) continue;
    if (function->expectedArguments++ == 0) {
      CToken *next = function->next;
      const int32_t type = next ? next->type : kExprNone;
      // An operand or a bracketed group that already follows becomes the first argument: inserting
      // "f(" with names "a,b" before "x" gives "f( x , b )". Otherwise a placeholder showing the
      // argument's name is made.
      if (type >= kExprOperand && type <= kExprOperand2) {
        end = next;
      } else if (type == kExprFunction || type == kExprOpen) {
        CToken *match = MatchingBracket(next);
        end = match ? match : last;
      } else if (!next || type == kExprOperator || type == kExprSeparator || type == kExprFunctionClose ||
                 type == kExprClose) {
        CToken *argument = NewToken(name, kExprOperand, true);
        // Cancelling is off because an operator placeholder may follow at this moment and would
        // take the argument away; the closing bracket goes between them below.
        InsertAfter(argument, function, false);
        end = argument;
      }
      continue;
    }
    CToken *separator = NewToken(",", kExprSeparator, false);
    InsertAfter(separator, end, false);
    CToken *argument = NewToken(name, kExprOperand, true);
    InsertAfter(argument, separator, false);
    end = argument;
  }
  CToken *close = NewToken(")", kExprFunctionClose, false);
  InsertAfter(close, end, false);
  InsertAfter(NewPlaceholder(close), close, true);
  anchor = caret = close;
}

void CExprEditCtl::Parenthesize() {
  CUndoBuffer previous;
  if (!undo.Capture(*this, &previous)) {
    MessageBeep(MB_OK);
    return;
  }
  if (tokenCount >= kExprMostTokens || !HasSelection() || !SelectionBalanced()) {
    Refuse(previous);
    return;
  }
  try {
    // Both ends are fetched before linking, as new tokens have no sequence number yet. Both
    // brackets are linked before any gap is judged.
    CToken *earlier = Earlier();
    CToken *later = Later();
    CToken *open = NewToken("(", kExprOpen, false);
    InsertAfter(open, earlier, false);
    CToken *close = NewToken(")", kExprClose, false);
    InsertAfter(close, later, false);
    // Each bracket gets the placeholders its neighbours want on both sides.
    InsertAfter(NewPlaceholder(open->previous), open->previous, true);
    InsertAfter(NewPlaceholder(open), open, true);
    InsertAfter(NewPlaceholder(close->previous), close->previous, true);
    InsertAfter(NewPlaceholder(close), close, true);
    anchor = caret = close;
  } catch (const std::bad_alloc &) {
    undo.Restore(*this);
    Refuse(previous);
    return;
  }
  Layout();
  ScrollToCaret(caretAtLineStart);
}

// A balanced selection is removed whole. An unbalanced one is accepted only if it is a single
// bracket with a partner; then the pair goes and its contents stay. False means that nothing was
// changed.
bool CExprEditCtl::DeleteSelection() {
  CToken *gap = nullptr;
  if (SelectionBalanced()) {
    gap = RemoveRange(Earlier(), Later());
  } else {
    CToken *bracket = Later();
    if (!bracket || Earlier() != bracket->previous || !(IsOpening(bracket) || IsClosing(bracket))) return false;
    CToken *match = MatchingBracket(bracket);
    if (!match) return false;
    CToken *open = IsOpening(bracket) ? bracket : match;
    CToken *close = IsOpening(bracket) ? match : bracket;
    if (open->type == kExprOpen) {
      RemoveRange(open->previous, open);
      // `close->previous` is read only now, since removing the opening bracket may have changed
      // it.
      RemoveRange(close->previous, close);
      return true;
    }
    // The function's own separators become operators between what were
    // its arguments.
    int depth = 0;
    // Deleting the function of "f( a , b )" leaves "a ? b". In "f( a , ? )" the new operator
    // placeholder cancels with the unfilled argument, leaving "a". Separators of nested calls lie
    // at a greater depth and are kept.
    for (CToken *token = open->next; token && token != close;) {
      CToken *next = token->next;
      if (token->type == kExprFunction) ++depth;
      if (token->type == kExprFunctionClose) --depth;
      if (depth == 0 && token->type == kExprSeparator) {
        CToken *placeholder = NewToken(exprOperatorText, kExprOperator, true);
        InsertAfter(placeholder, token, true);
        next = token->next;
        RemoveRange(token->previous, token);
      }
      token = next;
    }
    gap = RemoveRange(open->previous, open);
    RemoveRange(close->previous, close);
  }
  // Deleting the "+" of "a + b" makes two operands meet, so an operator placeholder fills the gap.
  InsertAfter(NewPlaceholder(gap), gap, true);
  return true;
}

void CExprEditCtl::DeleteForward() {
  CUndoBuffer previous;
  if (!undo.Capture(*this, &previous)) {
    MessageBeep(MB_OK);
    return;
  }
  CToken *const oldAnchor = anchor;
  CToken *const oldCaret = caret;
  // Without a selection, the token right of the caret is selected and then deleted like any
  // selection. At the end of the list there is none, and the older undo copy goes back without a
  // beep.
  if (!HasSelection() && (caret ? caret->next : first)) {
    anchor = caret;
    caret = caret ? caret->next : first;
  }
  if (!HasSelection()) {
    undo = std::move(previous);
    return;
  }
  bool deleted = false;
  try {
    deleted = DeleteSelection();
  } catch (const std::bad_alloc &) {
    undo.Restore(*this);
    Refuse(previous);
    return;
  }
  if (!deleted) {
    anchor = oldAnchor;
    caret = oldCaret;
    Refuse(previous);
    return;
  }
  // Steps over a placeholder left at the gap, so repeated deleting moves on. Deleting "+" from "a
  // + b" gives "a ? b" with the caret after "?", and the next call takes "b".
  CToken *next = caret ? caret->next : first;
  if (!HasSelection() && next && next->placeholder) anchor = caret = next;
  Layout();
  ScrollToCaret(caretAtLineStart);
}

void CExprEditCtl::DeleteBackward() {
  CUndoBuffer previous;
  if (!undo.Capture(*this, &previous)) {
    MessageBeep(MB_OK);
    return;
  }
  CToken *const oldAnchor = anchor;
  CToken *const oldCaret = caret;
  // Only the anchor moves, which selects the token left of the caret; at the start of the list
  // there is none. No step over a placeholder follows, as the caret already stands left of the
  // gap.
  if (!HasSelection() && caret) anchor = caret->previous;
  if (!HasSelection()) {
    undo = std::move(previous);
    return;
  }
  bool deleted = false;
  try {
    deleted = DeleteSelection();
  } catch (const std::bad_alloc &) {
    undo.Restore(*this);
    Refuse(previous);
    return;
  }
  if (!deleted) {
    anchor = oldAnchor;
    caret = oldCaret;
    Refuse(previous);
    return;
  }
  Layout();
  ScrollToCaret(caretAtLineStart);
}

int CExprEditCtl::CheckArguments(ExprArgumentReport *report) const {
  report->functionText = nullptr;
  report->count = 0;
  for (CToken *token = first; token; token = token->next) {
    if (token->type != kExprFunction) continue;
    int32_t count = 0;
    // The count is one more than the separators at the function's own level: "f( a , g( b , c ) )"
    // has 2. Unfilled placeholders count as arguments too.
    if (!token->next || token->next->type != kExprFunctionClose) {
      count = 1;
      int depth = 0;
      for (CToken *at = token->next; at; at = at->next) {
        if (IsOpening(at)) ++depth;
        // The decrement comes after the test, so a nested closing bracket only lowers the depth,
        // while the function's own one meets depth 0 and ends the count.
        if (IsClosing(at) && depth-- == 0) break;
        if (depth == 0 && at->type == kExprSeparator) ++count;
      }
    }
    if (count != token->expectedArguments) {
      // Points into the token's own string, so the report is good only as long as that token is
      // unchanged.
      report->functionText = token->text.c_str();
      report->count = count;
      return 1;
    }
  }
  return 0;
}

// ---- Layout and view ----

void CExprEditCtl::Layout() {
  lineHeight = 0;
  const int height = LineHeight();
  int x = kExprMargin, line = 0, y = 0, sequence = 0;
  for (CToken *token = first; token; token = token->next) {
    // A token goes to the next line when its right edge passes the margin. With a client width of
    // 100, one of width 50 at x 47 ends at 97 and stays, while width 51 wraps. The first test
    // keeps a line from being left empty.
    if (x > kExprMargin && x + token->width > clientWidth - kExprMargin) {
      x = kExprMargin;
      ++line;
      y += height;
    }
    token->x = x;
    token->y = y;
    token->line = line;
    token->sequence = ++sequence;
    x += token->width + kExprTokenGap;
  }
}

void CExprEditCtl::Snapshot() {
  snapshot.caretAtLineStart = caretAtLineStart;
  snapshot.dropMarker = dropMarker;
  snapshot.firstVisible = firstVisible;
  snapshot.firstVisibleLine = firstVisible ? firstVisible->line : 0;
  CToken *selected = Earlier() ? Earlier()->next : first;
  // A position at the end of the list has no token after it and counts as being on the last line.
  snapshot.firstSelectedLine = selected ? selected->line : (last ? last->line : 0);
  snapshot.anchor = anchor;
  snapshot.caret = caret;
}

void CExprEditCtl::ScrollToCaret(int32_t caretAtLineStartValue) {
  if (!first) {
    firstVisible = nullptr;
    caretAtLineStart = caretAtLineStartValue;
    return;
  }
  const int visible = VisibleLines();
  const int32_t topBefore = snapshot.firstVisibleLine;
  const int32_t selectedBefore = snapshot.firstSelectedLine;
  CToken *selectedNow = Earlier() ? Earlier()->next : first;
  const int32_t selectedLine = selectedNow ? selectedNow->line : last->line;
  const int32_t laterLine = Later() ? Later()->line : 0;
  int32_t target;
  if (selectedBefore >= topBefore && selectedBefore < topBefore + visible)
    target = topBefore;
  else if (selectedBefore >= topBefore + visible)
    target = laterLine > topBefore + visible - 1 ? std::max(0, selectedBefore - visible + 1) : topBefore;
  else
    target = selectedBefore;
  if (target >= selectedLine) {
    target = selectedLine;
    caretAtLineStart = 1;
  } else if (laterLine >= target + visible - 1) {
    target = std::max(0, laterLine - visible + 1);
    caretAtLineStart = 0;
  } else {
    caretAtLineStart = caretAtLineStartValue;
  }
  firstVisible = FirstTokenOfLine(target);
  if (!firstVisible) firstVisible = FirstTokenOfLine(last->line);
}
