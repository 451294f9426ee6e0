// The code editor's find and replace over the kernel's search: the search
// loop with its end-of-text questions and the replacements of a dialog's
// series.
#include "ide/editor/editor_search.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/res_string.h"
#include "ide/editor/kernel/command_string.h"
#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/kernel/search.h"
#include "platform/win32/user/cursor.h"
#include "platform/win32/user/message_box.h"

namespace editor {

using namespace edit_kernel;

namespace {

// Finds and replaces text by copying the dialog's SearchState into the host record in the view's
// settings, then letting the view search and running cursor moves as kernel command strings.
// PrepareSearchDialog goes the other way and fills the dialog's record from the host's. A
// successful FindNextMatch keeps its search pattern, and ReplaceMatches takes that as the match to
// replace. The two also share replaceCount: zero means that no undo group is open yet, and it
// decides which message a miss shows. Once the count is above zero, the caller must close the
// group.
constexpr UINT kIdReachedStart = 33229;
constexpr UINT kIdGoOnFromEnd = 33230;
constexpr UINT kIdReachedEnd = 33231;
constexpr UINT kIdGoOnFromStart = 33232;
constexpr UINT kIdTextNotFound = 33233;
constexpr UINT kSearchStyleInformation = MB_ICONINFORMATION;              // 64
constexpr UINT kSearchStyleQuestion = MB_YESNO | MB_ICONINFORMATION;      // 68
constexpr uint8_t kSearchInquiryCursorInBlock = 14;

// Without a kernel the commands are dropped silently. Each string passed in must already end with
// Return().
void RunSearchCommands(CScrivView &view, CommandString &commands) {
  if (view.HasKernel()) view.Execute()(commands.Data(), &view.View());
}

void SearchGoToPosition(CScrivView &view, TextPos position) {
  CommandString commands;
  commands.GoTo(position.column, position.line).Op(kOpFixScreenPos).Return();
  RunSearchCommands(view, commands);
  view.UpdateViews(false);
}

// A word under the cursor ends at tab, line feed, carriage return or blank.
int SearchWordCharacter(int c, void *) { return c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != 0; }

void StoreSearchText(char (&field)[80], const char *text) {
  // At most 79 characters are taken, so the terminator always fits in the 80 bytes: a word of 100
  // characters is cut to its first 79.
  const size_t n = std::min(std::strlen(text), kSearchTextMax);
  std::memcpy(field, text, n);
  field[n] = '\0';
}

// The host record's pattern and option bytes from the window's record.
void CopyToHostRecord(SearchSettings &host, const SearchState &state) {
  std::snprintf(host.pattern, sizeof host.pattern, "%s", state.findText);
  // The two records hold the direction in opposite senses: the backwards flag set means a forward
  // byte of 0.
  host.forward = (state.flags & kSearchBackwards) ? 0 : 1;
  host.caseSensitive = (state.flags & kSearchMatchCase) ? 1 : 0;
  host.wholeWords = (state.flags & kSearchWholeWords) ? 1 : 0;
}

}  // namespace

bool IsCursorAtTextStart(CScrivView &view) {
  const TextPos cursor = view.View().cursor;
  return cursor.line == 1 && cursor.column == 1;
}

bool IsCursorAtTextEnd(CScrivView &view) {
  // With no kernel there is no text left to search, so this counts as the end.
  if (!view.HasKernel()) return true;
  const TextPos cursor = view.View().cursor;
  const int32_t last = static_cast<int32_t>(view.Status()->lineCount);
  return cursor.line > last || (cursor.line == last && cursor.column >= view.GetLineLengthAt(cursor.line));
}

void MarkMatchAsBlock(CScrivView &view) {
  if (!view.HasKernel() || !view.Status()->matchActive) return;
  // The mark uses the block type the kernel has now, so marking a match does not change it.
  view.MarkRange(view.Status()->match, GetKernelBlockType(view.Execute(), &view.View()));
}

void PrepareSearchDialog(CScrivView &view, SearchState &state) {
  SearchSettings &host = view.Settings()->search;
  // On an empty line the host's pattern is left alone, so the dialog opens with the last text
  // searched for.
  if (view.HasKernel() && view.GetLineLengthAt(view.View().cursor.line) > 0)
    view.GetSelectionOrWord(host.pattern, sizeof host.pattern, &SearchWordCharacter, nullptr);
  StoreSearchText(state.findText, host.pattern);
  state.flags &= ~(kSearchAtMatch | kSearchPassedEnd);
  // A zero count makes the first replacement of the new series open its own undo group.
  state.replaceCount = 0;
  if (host.wholeText) state.flags |= kSearchWholeTextCopy;
  if (host.fromCursor) state.flags |= kSearchFromCursorCopy;
  if (!host.forward) state.flags |= kSearchBackwards;
  if (host.caseSensitive) state.flags |= kSearchMatchCase;
  if (host.wholeWords) state.flags |= kSearchWholeWords;
}

bool FindNextMatch(CScrivView &view, SearchState &state, const SearchMessage &message) {
  if (!view.HasKernel()) return false;
  CopyToHostRecord(view.Settings()->search, state);
  // Drops the search kept from an earlier call, so that the pattern and options just copied take
  // effect.
  view.ReleaseSearchPattern();
  state.flags &= ~kSearchAtMatch;
  // Taken before the step out of the block below, so a miss returns to where the user was and not
  // to the block's edge.
  const TextPos saved = view.View().cursor;
  const bool backward = (state.flags & kSearchBackwards) != 0;

  // Backward from inside the block: from its start, or from the end of the
  // line before when it starts in column 1, so the block is not found again.
  if (backward && KernelStateIs(kSearchInquiryCursorInBlock, view.Execute(), &view.View())) {
    // The cast is unchecked: Status() must point to an EditKernel object for GetBlockSpan to be
    // reachable.
    EditKernel &kernel = *static_cast<EditKernel *>(view.Status());
    BlockSpan span = kernel.GetBlockSpan();
    TextPos start = span.start;
    // Only a column block's start is already a column; for other blocks it is an offset in the
    // line and has to be converted.
    if (!span.isColumn) start.column = static_cast<int16_t>(kernel.ColumnOfOffset(start.line, start.column));
    if (start.column == 1 && start.line - 1 >= 1) start = {view.Status()->maxLineLength, start.line - 1};
    SearchGoToPosition(view, start);
  }

  const TextPos from = view.View().cursor;
  // A forward search from below the last line has nothing ahead and counts as a miss at once; a
  // backward one still has the whole text before it.
  if (from.line >= 1 && (backward || from.line <= static_cast<int32_t>(view.Status()->lineCount))) {
    if (view.SearchText(false, nullptr)) {
      // The block is marked before the views are updated, so they show it. The pattern is not
      // released here, which lets ReplaceMatches act on this match.
      MarkMatchAsBlock(view);
      state.flags |= kSearchAtMatch;
      view.UpdateViews(false);
      return true;
    }
  }

  CommandString back;
  back.GoTo(saved.column, saved.line).Return();
  RunSearchCommands(view, back);
  view.ReleaseSearchPattern();
  CommandString clear;
  clear.Op(kOpClearMatch).Op(kOpFixScreenPos).Return();
  RunSearchCommands(view, clear);
  view.UpdateViews(false);
  const std::string reached = LoadResString(backward ? kIdReachedStart : kIdReachedEnd);
  const std::string goOn = LoadResString(backward ? kIdGoOnFromEnd : kIdGoOnFromStart);

  if (state.flags & kSearchPassedEnd) {
    // Earlier replacements prove that the text did occur, so the message says the end was reached,
    // and clearing the flag lets the next miss ask again. With no replacements the flag stays.
    if (state.replaceCount != 0) {
      message(kSearchStyleInformation, reached);
      state.flags &= ~kSearchPassedEnd;
    } else {
      message(kSearchStyleInformation, LoadResString(kIdTextNotFound));
    }
    return false;
  }
  if (message(kSearchStyleQuestion, reached + " " + goOn) != IDYES) return false;
  CommandString otherEnd;
  if (backward) otherEnd.Op(kOpEndCursor).Op(kOpRightOfLine);
  else otherEnd.Op(kOpHomeCursor);
  otherEnd.Op(kOpFixScreenPos).Return();
  RunSearchCommands(view, otherEnd);
  state.flags |= kSearchPassedEnd;
  return FindNextMatch(view, state, message);
}

int ReplaceMatches(CScrivView &view, SearchState &state, bool all) {
  if (!view.HasKernel()) return static_cast<int>(state.replaceCount);
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  SearchSettings &host = view.Settings()->search;
  CopyToHostRecord(host, state);
  std::snprintf(host.replacement, sizeof host.replacement, "%s", state.replaceText);
  host.replaceAll = all ? 1 : 0;
  host.askEach = 1;
  state.flags &= ~kSearchAtMatch;
  const TextPos saved = view.View().cursor;
  const bool backward = (state.flags & kSearchBackwards) != 0;

  // Every return from here on goes through finish, or the wait cursor would stay.
  auto finish = [&] {
    view.UpdateViews(true);
    SetCursor(previous);
    return static_cast<int>(state.replaceCount);
  };
  if (all) {
    // Releasing the kept pattern forces a fresh search from the end of the text set below, instead
    // of going on from the last match.
    view.ReleaseSearchPattern();
    CommandString toEnd;
    if (backward) toEnd.Op(kOpEndCursor).Op(kOpRightOfLine);
    else toEnd.Op(kOpHomeCursor);
    toEnd.Return();
    RunSearchCommands(view, toEnd);
  }
  // A search kept from the last call (the dialog's Find Next) holds the
  // match to replace; once that is replaced, the next one is.
  const bool kept = view.HasSearchPattern();
  if (!kept && !view.SearchText(false, nullptr)) {
    view.ReleaseSearchPattern();
    // Only replacing all has moved the cursor, so only then is it put back.
    if (all) SearchGoToPosition(view, saved);
    return finish();
  }
  // Read before the loop raises the count. Two single replacements in a series go from 0 to 1 and
  // from 1 to 2, and only the first opens the group, so one undo takes back both.
  const bool opensGroup = state.replaceCount == 0;
  if (opensGroup) {
    CommandString begin;
    begin.Op(kOpBeginUndoGroup).Return();
    RunSearchCommands(view, begin);
  }
  for (;;) {
    uint8_t status = view.ReplaceMatch();
    // The kept match was already replaced by the call before, so the next one is searched for.
    // With "a-a-a" and "bb", the first call gives "bb-a-a"; the second lands here and gives
    // "bb-bb-a".
    if (status == kSearchNothingToReplace) {
      if (!view.SearchAgain()) {
        view.ReleaseSearchPattern();
        break;
      }
      status = view.ReplaceMatch();
    }
    if (status == kSearchOk) ++state.replaceCount;
    // A single replacement leaves without releasing the pattern, so the next call can go on from
    // it.
    if (!all) break;
    if (!view.SearchAgain()) {
      view.ReleaseSearchPattern();
      break;
    }
  }
  // A group that got no replacement is closed here: the dialog closes only
  // groups that hold some.
  if (opensGroup && state.replaceCount == 0) RunKernelEnd(view.Execute(), &view.View());
  return finish();
}

}  // namespace editor
