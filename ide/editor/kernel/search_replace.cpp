// Replacing the current match of a search. A plain replacement is stored
// once in TempLines and every insertion's undo record refers to that copy;
// when every match is the same text (plain, case-sensitive) the deletions
// share the first one's saved text too, so a replace-all costs two small
// records per match. A replacement with group references or line breaks is
// expanded and typed in through the kernel's string insertion instead.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/search.h"

namespace edit_kernel {

namespace {

// "\0"-"\9" give the text of the first to tenth { } group, "\n" "\r" "\$"
// a line break (kept as CR), "\t" a tab, any other escaped character
// itself; a trailing backslash is dropped.
std::string ExpandReplacement(const char *given, const Search &search, const std::string &line) {
  std::string out;
  for (const char *p = given; *p; ++p) {
    if (*p != '\\') {
      out += *p;
      continue;
    }
    char c = *++p;
    if (c == 0) break;
    if (c >= '0' && c <= '9') {
      int group = c - '0' + 1;
      if (search.groupFrom[group] >= 0)
        out.append(line, static_cast<size_t>(search.groupFrom[group]),
                   static_cast<size_t>(search.groupTo[group] - search.groupFrom[group]));
    } else if (c == 'n' || c == 'r' || c == '$') {
      out += '\r';
    } else if (c == 't') {
      out += '\t';
    } else {
      out += c;
    }
  }
  return out;
}

bool IsReplacementBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// Whether a line of the text the replacement leaves would be longer than
// the kernel allows, counted in bytes and in display columns.
bool EditKernel::ReplacementTooLong(int32_t line, int32_t from, int32_t to, const std::string &text) {
  const std::string &old = doc.Line(line)->text;
  if (!std::any_of(text.begin(), text.end(), IsReplacementBreak)) {
    // One line: counted in place, as replace-all does this for every match.
    if (old.size() - static_cast<size_t>(to - from) + text.size() > static_cast<size_t>(maxLineLength)) return true;
    int column = 1;
    auto walk = [&](std::string_view bytes) {
      for (char c : bytes) column = c == '\t' ? tabs.NextStop(column) : column + 1;
    };
    walk(std::string_view(old).substr(0, static_cast<size_t>(from)));
    walk(text);
    walk(std::string_view(old).substr(static_cast<size_t>(to)));
    return column - 1 > maxLineLength;
  }
  std::string result = old.substr(0, static_cast<size_t>(from)) + text + old.substr(static_cast<size_t>(to));
  size_t start = 0;
  while (true) {
    size_t stop = result.find_first_of("\r\n", start);
    std::string_view one(result.data() + start, (stop == std::string::npos ? result.size() : stop) - start);
    if (static_cast<int>(one.size()) > maxLineLength) return true;
    if (LineColumns{one, tabs}.Width() - 1 > maxLineLength) return true;
    if (stop == std::string::npos) return false;
    start = stop + (result[stop] == '\r' && stop + 1 < result.size() && result[stop + 1] == '\n' ? 2 : 1);
  }
}

uint8_t EditKernel::ReplaceMatch(const char *replacement, Search *search) {
  if (!search || !search->found) return kSearchNothingToReplace;
  int32_t line = search->matchLine;
  int32_t from = search->groupFrom[0], to = search->groupTo[0];
  const LineRecord *record = doc.Line(line);
  if (!record || from < 0 || from > to || static_cast<size_t>(to) > record->text.size())
    return kSearchNothingToReplace;
  if (!LineEditable(line)) return kStatusProtected;

  const char *given = replacement ? replacement : "";
  bool expand = (search->options & kSearchOptRegExp) && std::strchr(given, '\\') != nullptr;
  std::string text = expand ? ExpandReplacement(given, *search, record->text) : std::string(given);
  bool typed = expand || std::any_of(text.begin(), text.end(), IsReplacementBreak);
  search->found = false;
  // The length is checked before anything is deleted: a replacement that
  // does not fit leaves the match as it is, and scanning goes on behind it.
  if (ReplacementTooLong(line, from, to, text)) {
    Notify(kNotifyLineTooLong);
    return kSearchOk;
  }

  // The range's bounds ride on markers while the text changes under them.
  int32_t startMarker = 0, endMarker = 0;
  if (!search->whole) {
    startMarker = doc.Add(search->rangeStart);
    endMarker = doc.Add(search->rangeEnd);
  }
  if (search->firstReplacement) {
    changed = 1;
    notifyMask = kNotifyUndoRedoChanged | kNotifyLineTooLong;
    if (search->Batch()) {
      search->touchedFirst = search->touchedLast = line;
      search->lineChange = 0;
    }
  }
  int32_t linesBefore = doc.LineCount();
  auto readBack = [&] {
    if (search->whole) return;
    TextPos start = doc.Get(startMarker), end = doc.Get(endMarker);
    search->rangeStart.line = start.line;
    search->rangeEnd.line = end.line;
    if (!search->columnMode) {
      search->rangeStart.column = start.column;
      search->rangeEnd.column = end.column;
    }
    doc.Remove(endMarker);
    doc.Remove(startMarker);
  };
  try {
    if (typed) ReplaceByTyping(line, from, to, text);
    else ReplacePlain(*search, line, from, to, text);
  } catch (...) {
    readBack();
    throw;
  }
  readBack();
  search->firstReplacement = false;
  search->replaced = true;

  TextPos behind = CursorOffset();
  if (search->Forward()) {
    search->line = behind.line;
    search->from = behind.column;
    search->noEmptyAt = behind.column;
  } else {
    search->line = line;
    search->to = from;
    search->noEmptyAt = from;
  }
  if (search->Batch()) {
    search->touchedFirst = std::min(search->touchedFirst, line);
    search->touchedLast = std::max(search->touchedLast, behind.line);
    search->lineChange += doc.LineCount() - linesBefore;
  }
  return kSearchOk;
}

void EditKernel::ReplacePlain(Search &search, int32_t line, int32_t from, int32_t to, const std::string &text) {
  TextPos start{static_cast<int16_t>(from), line}, end{static_cast<int16_t>(to), line};
  bool share = !(search.options & kSearchOptRegExp) && (search.options & kSearchOptCaseSensitive);
  if (search.firstReplacement) MarkModified();
  // Records refer to saved text only within their own undo group: the
  // oldest groups are dropped at the undo limit, taking their text along.
  if (undo.Recording() && undo.groupPending) {
    search.storedStart = search.storedEnd = 0;
    search.sharedStart = search.sharedEnd = 0;
  }

  // A replacement other than the one stored (the host may change it
  // between matches) is stored again, so redo never inserts stale text.
  if (undo.Recording() && !text.empty() && (search.storedStart == 0 || text != search.storedText)) {
    TextPos copyStart, copyEnd;
    temp.AppendLine(text, copyStart, copyEnd);
    ReplaceStringUndoRecord stored{};
    stored.start = temp.Add(copyStart);
    stored.end = temp.Add(copyEnd);
    search.storedStart = stored.start;
    search.storedEnd = stored.end;
    search.storedText = text;
    stored.head = undo.StartRecord(kUndoReplaceString);
    undo.PushRecord(stored);
  }

  size_t length = doc.Line(line)->text.size();
  size_t after = length - static_cast<size_t>(to - from) + text.size();
  if (after > length) doc.Reserve(line, RecordSize(after) - RecordSize(length));

  if (to > from) {
    changed = 1;
    MarkModified();
    if (undo.Recording()) {
      DeleteBlockUndoRecord record{};
      uint8_t kind = kUndoDeleteBlock;
      if (share && search.sharedStart != 0) {
        kind = kUndoReplaceOne;
        record.tempStart = search.sharedStart;
        record.tempEnd = search.sharedEnd;
      } else {
        TextPos savedStart, savedEnd;
        temp.AppendRange(doc, start, end, savedStart, savedEnd, true);
        record.tempStart = temp.Add(savedStart);
        record.tempEnd = temp.Add(savedEnd);
        if (share) {
          search.sharedStart = record.tempStart;
          search.sharedEnd = record.tempEnd;
        }
      }
      record.start = Pack(start);
      record.end = Pack(end);
      record.blockType = kBlockNonInclusive;
      record.ek = {undo.StartRecord(kind), Pack(Cursor())};
      undo.PushRecord(record);
    }
    doc.DeleteRange(start, end);
  }
  auto column = static_cast<int16_t>(ColumnOfOffset(line, from));
  if (!search.Batch()) View().MarkPosition(*this, {column, line});
  Cursor() = {column, line};
  if (text.empty()) return;

  if (undo.Recording()) {
    DeleteBlockUndoRecord record{};
    record.start = Pack(start);
    record.end = Pack({static_cast<int16_t>(from + static_cast<int32_t>(text.size())), line});
    record.tempStart = search.storedStart;
    record.tempEnd = search.storedEnd;
    record.reverse = 1;
    record.blockType = kBlockNonInclusive;
    record.ek = {undo.StartRecord(kUndoReplaceOne), Pack(Cursor())};
    undo.PushRecord(record);
  }
  changed = 1;
  doc.InsertBytes(start, text.data(), static_cast<int32_t>(text.size()));
  Cursor().column = static_cast<int16_t>(ColumnOfOffset(line, from + static_cast<int32_t>(text.size())));
}

// The kernel's string insertion, without auto indent or optimal fill: the
// replacement goes in exactly as given, a line break splitting the line.
void EditKernel::ReplaceByTyping(int32_t line, int32_t from, int32_t to, const std::string &text) {
  if (to > from) DeleteInLine(line, from, to);
  Cursor() = {static_cast<int16_t>(ColumnOfOffset(line, from)), line};
  uint32_t saved = options;
  options = (options | kOptInsert | kOptTabbing | kOptKeepTrailingBlanks) & ~(kOptOptimalFill | kOptAutoIndent);
  try {
    for (size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      if (c == '\n' && i > 0 && text[i - 1] == '\r') continue;
      TypeCharRaw(c == '\n' ? '\r' : c);
    }
  } catch (...) {
    options = saved;
    throw;
  }
  options = saved;
}

}  // namespace edit_kernel
