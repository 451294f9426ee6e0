// LineList: the kernel's store of text lines (the document, and the scratch
// store that keeps deleted and copied text for undo). Lines live in pages of
// a bounded byte budget (each line counts as a record of 9 + length bytes
// rounded up to 4) addressed by 1-based line number through a cached current
// page; at most 1000 pages, so a store holds about 1000 x pageSize bytes of
// records. Every change moves the store's markers (its Markers base).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/kernel/markers.h"

namespace edit_kernel {

enum LineEnd : uint8_t { kEndDefault = 0, kEndCR = 1, kEndLF = 2, kEndCRLF = 3, kEndLFCR = 4, kEndNone = 5 };
constexpr uint8_t kColourUnknown = 255;
constexpr int kMaxPages = 1000;
constexpr int16_t kDefaultPageSize = 8192;
constexpr uint8_t kCtrlZ = 26;

struct LineRecord {
  std::string text;
  int32_t origLine = 0;  // -1: a copied partial line that takes the identity of the line it joins
  uint8_t endKind = kEndNone;
  uint16_t userValue = 0;  // 13 bits; bit 10 protects the line
  uint8_t colourState = kColourUnknown;
};

// Bytes a line's record occupies in its page.
inline int32_t RecordSize(size_t length) { return (static_cast<int32_t>(length) + 12) & ~3; }

// A source of input chunks for loading: answers the bytes put into buffer (0
// at the end); raises a kernel error itself when its reader fails.
class ChunkSource {
 public:
  virtual int32_t Read(char *buffer, int32_t max) = 0;

 protected:
  ~ChunkSource() = default;
};

class LineList : public Markers {
 public:
  LineList(Storage &storage, int16_t maxLineLength);
  ~LineList();

  void SetPageSize(int16_t bytes) { pageSize_ = bytes; }
  int16_t MaxLineLength() const { return maxLineLength_; }
  // The host may raise the limit between loads (a text with longer lines).
  void SetMaxLineLength(int16_t length) { maxLineLength_ = length; }
  int PageCount() const { return static_cast<int>(pages_.size()); }

  // Lookup (lines from 1). Line returns null for a line beyond the last.
  int32_t LineCount();
  LineRecord *Line(int32_t line);
  // The line with its page's original numbers written into its lines, so
  // its identity (origLine) may be changed directly.
  LineRecord *MutableLine(int32_t line);
  bool IsLastLine(int32_t line) { return line == LineCount(); }
  // Lowers line to at most the last line plus extra.
  void ClampLine(int32_t &line, int32_t extra);

  // Editing; positions are byte offsets. Each raises kErrOutOfMemory before
  // changing anything when no room can be had.
  void EnsureFirstPage();
  // Makes room in the line's page for its record to grow by extra bytes, so
  // that an edit after it cannot fail for want of a page.
  void Reserve(int32_t line, int32_t extra) { MakeRoom(line, extra); }
  // The same before a split: afterwards SplitLine cannot fail.
  void ReserveSplit(TextPos at);
  void InsertBytes(TextPos at, const char *bytes, int32_t count);
  void SplitLine(TextPos at);
  // False (nothing changed) when the joined line would exceed maxLineLength.
  bool JoinLines(TextPos at);
  void DeleteRange(TextPos start, TextPos end);
  // Copies another store's range after this store's last line; out gets the
  // copy's extent (also when a page limit stops it, before re-raising).
  void AppendRange(LineList &source, TextPos start, TextPos end, TextPos &outStart, TextPos &outEnd, bool keepOrig);
  // Appends one line holding text after the last line; out gets its extent.
  // No marker moves (a split of the last line would move those at its end).
  void AppendLine(const std::string &text, TextPos &outStart, TextPos &outEnd);
  // Inserts another store's range at a position of this one.
  void InsertFrom(LineList &source, TextPos at, TextPos start, TextPos end, TextPos &outStart, TextPos &outEnd,
                  bool keepOrig);
  // Deletes a range, then joins the line before start.line with what is left.
  void RemoveRange(TextPos start, TextPos end);
  void SetLineText(int32_t line, std::string text);
  // Loads text: replacing everything (the store must have been cleared) or at
  // a position. Answers whether a trailing Ctrl-Z was removed.
  bool InsertFile(bool replaceAll, TextPos at, ChunkSource &source, TextPos &outStart, TextPos &outEnd,
                  bool &truncated);

  // The first and last lines whose text changed since the last call (false
  // when none did); the colouring takes them after each command string.
  bool TakeChangedLines(int32_t &first, int32_t &last);

  // Housekeeping.
  bool Compact();
  void MergePages();
  void Clear();

  // Original line numbers.
  void StartTracking();
  void StopTracking();
  bool IsTracking() const { return tracking_; }
  int32_t CurrentToOriginal(int32_t line);
  int32_t OriginalToCurrent(int32_t original);
  void GetOriginalNumbers(int32_t first, int32_t count, uint32_t *values);
  uint32_t SetOriginalNumbers(int32_t first, int32_t count, const uint32_t *values);

 private:
  struct LinePage {
    std::vector<LineRecord> lines;
    int32_t bytes = 0;
    int32_t origBase = 0;
  };
  struct Where {
    size_t page;
    size_t index;
  };

  Where Locate(int32_t line);
  void ResetCursor() { curPage_ = 0; curFirstLine_ = 1; }
  size_t NewPageAfter(size_t page);
  void RemovePage(size_t page);
  void Materialise(LinePage &page);
  void PutLine(size_t page, size_t index, LineRecord record);
  LineRecord TakeLine(size_t page, size_t index);
  void Resize(LinePage &page, LineRecord &record, std::string text);
  bool HasRoom(const LinePage &page, int32_t extra) const { return page.bytes + extra < pageSize_; }
  void MakeRoom(int32_t line, int32_t extra);
  bool MakeRoomOnce(int32_t line, int32_t extra);
  void EraseLines(int32_t first, int32_t count);
  // Appends records after line (0: before the first) by the filling rule,
  // all of them or (out of memory) none.
  void PutLinesAfter(int32_t line, std::vector<LineRecord> &records);
  void RefuseUnlessRoomFor(size_t page, size_t index, const std::vector<LineRecord> &records) const;
  std::vector<LineRecord> CollectRange(LineList &source, TextPos start, TextPos end, bool keepOrig);
  // Puts lines in at a position: the first joins the head of the target
  // line, the last the tail when joinTail is set; answers the end position.
  TextPos InsertLinesAt(TextPos at, std::vector<LineRecord> lines, bool joinTail);
  bool Load(ChunkSource &source, std::vector<LineRecord> *collect, bool &truncated);

  void TextChanged(int32_t line) {
    if (changedFirst_ == 0 || line < changedFirst_) changedFirst_ = line;
    if (line > changedLast_) changedLast_ = line;
  }

  int16_t pageSize_ = kDefaultPageSize;
  int16_t maxLineLength_;
  std::vector<LinePage> pages_;
  size_t curPage_ = 0;
  int32_t curFirstLine_ = 1;
  int32_t totalLines_ = -1;
  bool needsMerge_ = false;
  bool tracking_ = false;
  int32_t changedFirst_ = 0, changedLast_ = 0;
};

// First byte that is not a space or tab (the length for a blank line).
int FirstNonBlankOffset(const std::string &text);

}  // namespace edit_kernel
