// EditKernel: one edited text. It holds the document and scratch line
// stores, the undo stack, the markers and block state, and runs the command
// strings its host sends (ExecuteKernelCommands). Its own fields are the
// KernelStatus the host reads. The operations of the kernel core live in
// files by subject: typing (typing.cpp), streams (text_streams.cpp), the
// marked block (marked_block.cpp), span deletion and saved text
// (saved_text.cpp), block commands (block_operations.cpp), colouring
// (colouring.cpp), views (kernel_view.cpp), undo records (undo_records.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "ide/editor/kernel/kernel_api.h"
#include "ide/editor/kernel/kernel_status.h"
#include "ide/editor/kernel/kernel_storage.h"
#include "ide/editor/kernel/kernel_view.h"
#include "ide/editor/kernel/line_list.h"
#include "ide/editor/kernel/tab_stops.h"
#include "ide/editor/kernel/undo_stack.h"

namespace edit_kernel {

// A character stream the host owns (opcodes 48, 49, 80).
#pragma pack(push, 1)
struct CharStream {
  int32_t position;  // bytes from the start, line ends at their stored length
  int16_t offset;    // in the current line
  int32_t line;
  uint8_t split;     // a two-byte line end was cut by the last read
};
#pragma pack(pop)

class Search;

class EditKernel : public KernelStatus {
 public:
  EditKernel(IDEEditAPI *api, int16_t lineBufferHint);
  ~EditKernel();

  uint16_t Execute(const uint8_t *commands, KernelView *view);
  static uint16_t Scan(const uint8_t *commands);
  int16_t Inquire(uint8_t query);
  void Notify(uint16_t bits);

  Storage storage;
  UndoStk undo;
  LineList doc;
  LineList temp;
  TabStops tabs;

  // ---- text and cursor helpers ----
  KernelView &View() { return *view; }
  TextPos &Cursor() { return view->cursor; }
  LineColumns Columns(int32_t line);  // an empty line beyond the text
  int LineWidth(int32_t line) { return Columns(line).Width(); }
  bool LineExists(int32_t line) { return line >= 1 && line <= doc.LineCount(); }
  bool CursorBeyondText() { return Cursor().line > doc.LineCount(); }
  // The cursor as a byte offset, with the columns of a tab cell or past the
  // end that lie before the cursor in remainder.
  TextPos CursorOffset(int *remainder = nullptr);
  int ColumnOfOffset(int32_t line, int offset) { return Columns(line).OffsetToColumn(offset); }
  bool LineEditable(int32_t line);
  bool CursorLineEditable() { return LineEditable(Cursor().line); }
  bool IsBlank(int ch) { return instance->isBlank(static_cast<unsigned char>(ch)) != 0; }
  bool IsWordChar(int ch) { return instance->isWordChar(static_cast<unsigned char>(ch)) != 0; }
  void ClearText();

  // ---- undo (undo_records.cpp) ----
  void RecordCursor();
  bool MarkModified();
  void MarkSaved();
  void UndoOrRedo(bool redo);
  void SetUndoLimit(uint32_t limit);
  void MacroBracket(bool begin);

  // ---- typing (typing.cpp) ----
  void InsertBytes(TextPos at, char byte, int count);
  void InsertChar(char c);
  void TypeChar(char c);
  void TypeCharRaw(char c);
  void InsertText(const char *text);
  void DeleteAtCursor();
  uint8_t DeleteChar();
  uint8_t Backspace();
  uint8_t SmartTab();
  uint8_t IndentBlock(int16_t amount);
  void SetIndent(int32_t line, int oldBytes, int newColumn);
  void LeaveLine(int32_t line);
  void ExchangeIdentity(int32_t line);
  void SplitLineAt(TextPos at);
  bool JoinLineAt(TextPos at);
  void PadBeforeInsert();
  bool TooLong(int32_t line, int extraBytes, int extraColumns);
  int IndentColumn(int32_t line);

  // ---- saved text and span deletion (saved_text.cpp) ----
  void DeleteSpan(const BlockSpan &span, bool blockPath);
  void DeleteInLine(int32_t line, int startOffset, int endOffset);
  void PushSavedSpan(TextPos start, TextPos end, bool blockPath, bool reverse);
  void ReleaseTempRange(TextPos start, TextPos end);
  void PadToCursor();
  void AppendEmptyLines(int32_t count);
  void RemoveLastLines(int32_t count);

  // ---- block operations (block_operations.cpp) ----
  uint8_t DeleteBlock(bool byMarkers);
  uint8_t MoveOrCopyBlock(bool move);
  uint8_t CopyBlockFrom(EditKernel &other);
  uint8_t ChangeCaseBlock(int kind);
  void ChangeCase(int kind, int32_t line, int startOffset, int endOffset);
  BlockSpan CopySpan(TextPos target, const BlockSpan &span);
  BlockSpan MoveSpan(TextPos target, const BlockSpan &span);
  bool SpanProtected(const BlockSpan &span);
  BlockSpan BlockEndFromInternal(const BlockSpan &span);
  void AppendLinesWithUndo(int32_t count);

  // ---- colouring (colouring.cpp) ----
  void SetSyntax(uint8_t number);
  int32_t ScanStates(int32_t from, int32_t stopBefore, int32_t to);
  void Recolour(int32_t line);
  void RecolourChanges();
  void EnsureStates(int32_t line);
  int32_t LastVisibleLine();
  bool DisplayLine(DisplayRequest &request, int32_t line);

  // ---- the marked block (marked_block.cpp) ----
  BlockSpan GetBlockSpan();
  void SetBlockSpan(const BlockSpan &span);
  BlockSpan SpanToColumns(const BlockSpan &span);
  BlockSpan SpanToOffsets(const BlockSpan &span);
  bool IsSpanValid(const BlockSpan &span);
  bool IsBlockMarked(const BlockSpan &span);
  bool BlockMarked() { return IsBlockMarked(GetBlockSpan()); }
  bool BlockValid() { return IsSpanValid(GetBlockSpan()); }
  BlockSpan NormaliseEnd(const BlockSpan &span);
  void RepaintSpan(const BlockSpan &span);
  void RepaintBlock();
  void RecordBlock();
  void SetBlockHidden(bool hidden);
  void DropBlock();
  void DropBlockForMove();
  // Before an insertion: deletes or drops a marked non-persistent block.
  bool ApplyTypingBlockRule(bool deleteOnly);
  void ExtendBlockBeg();
  void ExtendBlockEnd();
  void MarkerSlotCommand(uint8_t slot);
  void MoveToSlot(int32_t slot);
  void SetMark(int bookmark);
  uint8_t MoveToMark(int bookmark);
  void SwapPrevPos();
  void SetBlockType(uint8_t type);
  void ClearMatch();

  // ---- search, replace and bracket matching (search*.cpp, bracket_match.cpp) ----
  uint8_t StartSearch(const char *pattern, uint16_t searchOptions, Search *&search, uint8_t &found);
  uint8_t SearchAgain(Search *search, uint8_t &found);
  uint8_t ReplaceMatch(const char *replacement, Search *search);
  void ReleaseSearch(Search *&search);
  uint8_t MatchPair(bool forward, bool nestingAsked, bool moveCursor);
  uint8_t MatchString(const char *text, const char *pattern, uint16_t searchOptions, int32_t &offset,
                      int32_t &length);
  void SearchOperation(uint8_t *record);
  Search *NewSearch(uint16_t searchOptions);
  void FreeSearch(Search *search);
  bool ReplacementTooLong(int32_t line, int32_t from, int32_t to, const std::string &text);
  void ReplacePlain(Search &search, int32_t line, int32_t from, int32_t to, const std::string &text);
  void ReplaceByTyping(int32_t line, int32_t from, int32_t to, const std::string &text);

  // ---- streams (text_streams.cpp) ----
  uint8_t LoadText(TextReader reader, void *user);
  uint8_t InsertStream(TextReader reader, void *user);
  void InsertColumns(TextReader reader, void *user, bool &truncated);
  bool InsertFromReader(bool replaceAll, TextReader reader, void *user, TextPos &start, TextPos &end,
                        bool &truncated);
  uint8_t WriteRange(TextWriter writer, void *user, const BlockSpan &span, bool columnMode, bool keepLineEnds,
                     bool blockOnly);
  uint8_t WriteText(TextWriter writer, void *user, bool keepLineEnds);
  uint8_t WriteBlock(TextWriter writer, void *user, bool keepLineEnds);
  void SeekStream(CharStream &stream, int32_t distance, int16_t origin);
  int32_t ReadStream(CharStream &stream, char *buffer, int32_t max, TextPos end, bool keepLineEnds);
  uint8_t NextTempChar();
  void SkipMove(uint8_t mode);

 private:
  int32_t colourLineCount = 0;  // the line count the colouring last saw
  int OffsetForInsertion(int32_t line, int column);
  bool InsertionTooLong(LineList &source, const BlockSpan &span, TextPos target, int padding);
  BlockSpan InsertSpanFrom(LineList &source, TextPos target, const BlockSpan &span, bool keepIdentity);
  void MoveOrCopyColumns(bool move, const BlockSpan &block);
  uint16_t RunRecord(uint8_t *record, KernelView *view);
  void RunOperation(uint8_t *record);
};

EditKernel &KernelOf(KernelView &view);

}  // namespace edit_kernel
