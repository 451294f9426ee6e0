// Find and replace in a code-editor window, as the find and replace dialogs
// drive it: the window's search record (the record the dialogs fill), the
// preparation of a dialog from the text under the cursor, the search from
// the cursor with its questions at the ends of the text, and replacing one
// match or all of them in one undo group. The kernel searches with the
// host's shared search record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/memo_edit.h"
#include "ide/editor/kernel/scriv_view.h"
#include "platform/win32/types.h"

namespace editor {

// The record the dialogs read and fill; its flags are kSearchAtMatch (0x1),
// kSearchPassedEnd (0x2: started at the boundary, no wrap question),
// kSearchBackwards (0x4), kSearchMatchCase (0x8), kSearchWholeWords (0x10)
// and these copies of the host record's bytes.
using SearchState = MemoSearchRecord;
constexpr uint32_t kSearchFromCursorCopy = 0x20;
constexpr uint32_t kSearchWholeTextCopy = 0x40;
constexpr size_t kSearchTextMax = 79;

// Shows a message box of the search with the Windows style bits and answers
// the button pressed.
using SearchMessage = std::function<int(UINT style, const std::string &text)>;

// The cursor on line 1, column 1; at or beyond the end of the last line.
bool IsCursorAtTextStart(edit_kernel::CScrivView &view);
bool IsCursorAtTextEnd(edit_kernel::CScrivView &view);

// Before a dialog opens: the text under the cursor becomes the pattern and
// the find text; the flags take the host record's bytes.
void PrepareSearchDialog(edit_kernel::CScrivView &view, SearchState &state);

// Searches from the cursor for the find text. A match becomes the block and
// sets kSearchAtMatch; a miss puts the cursor back and tells so, asking
// whether to go on from the other end unless the search started there.
// Answers whether a match was found.
bool FindNextMatch(edit_kernel::CScrivView &view, SearchState &state, const SearchMessage &message);

// Replaces the current match (found by the last search, else the next one),
// or with `all` every match from the start (backward: the end) of the text.
// The first replacement of a dialog's series opens the undo group that the
// dialog closes. Answers the replace count.
int ReplaceMatches(edit_kernel::CScrivView &view, SearchState &state, bool all);

// The kernel's match highlight, when it shows one, becomes the block.
void MarkMatchAsBlock(edit_kernel::CScrivView &view);

}  // namespace editor
