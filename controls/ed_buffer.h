// CEdBuffer, the text of one memo document in memory: a named, counted list
// of line records that every editor window and stream holding the document
// shares. It parses text with any mix of line ends, writes it back with CR
// LF, keeps every registered position on its character while the text
// changes, refuses edits while read-only, caps a line at 32767 characters
// and carries the soft breaks that word wrap makes.
#pragma once

#include <cstdint>

#include "platform/mfc/string.h"

class IFileStream;

// One line record: header and text in one allocation. The lines form a
// circular list through the buffer's sentinel.
struct EdLine {
  EdLine *next;
  EdLine *prev;
  int32_t capacity;  // characters the record holds, the NUL not counted
  int32_t length;
  uint32_t flags;    // kEdLineSoftBreak, kEdLineUnterminated
  char text[1];      // length bytes and a NUL, in capacity + 1 bytes
};

// The line ends in a break that word wrap made; no line end is written.
constexpr uint32_t kEdLineSoftBreak = 0x1;
// The last line of a text that has no line end after it.
constexpr uint32_t kEdLineUnterminated = 0x2;

// The longest line; a longer one is continued on a soft-broken line.
constexpr int32_t kEdMaxLineLength = 0x7FFF;

// A text position, owned by its user; the buffer only links it.
struct EdPos {
  EdPos *next = nullptr;   // the chain of registered positions
  EdLine *line = nullptr;
  int32_t lineNumber = 0;  // from 1
  int32_t column = 0;      // from 0; negative columns are the user's markers
  uint32_t flags = 0;      // kEdPosLineChanged, kEdPosOthersChanged; 0x4 and 0x8 are the editor's
};

constexpr uint32_t kEdPosLineChanged = 0x1;
constexpr uint32_t kEdPosOthersChanged = 0x2;

// Buffer flags.
constexpr uint32_t kEdBufReadOnly = 0x1;
constexpr uint32_t kEdBufWordWrap = 0x2;
constexpr uint32_t kEdBufFileExisted = 0x10;
constexpr uint32_t kEdBufTextFile = 0x20;      // a file's text: read whole, NUL and Ctrl-Z kept
constexpr uint32_t kEdBufMemoField = 0x40;
constexpr uint32_t kEdBufCreatedFile = 0x80;   // deleted when the buffer goes unsaved
constexpr uint32_t kEdBufSaved = 0x1000;
constexpr uint32_t kEdBufSettingsApplied = 0x2000;
constexpr uint32_t kEdBufScriptValue = 0x4000;

class CEdBuffer {
 public:
  // A null or empty name gets the next generated name ("Untitled1", ...).
  explicit CEdBuffer(const char *name);
  ~CEdBuffer();
  CEdBuffer(const CEdBuffer &) = delete;
  CEdBuffer &operator=(const CEdBuffer &) = delete;

  // ---- Lifetime and the program's buffer list ----
  static CEdBuffer *FindByName(const char *name);
  void AddRef(EdPos *pos);
  // The release that drops the last reference destroys the buffer.
  void Release(EdPos *pos);
  void AddPosition(EdPos *pos);
  void RemovePosition(EdPos *pos);
  // Sets modified; kind (kEdPosLineChanged or kEdPosOthersChanged) goes
  // into pos's flags. The other positions learn that other lines changed
  // when the buffer has several holders or no position is given.
  void MarkChanged(EdPos *pos, uint32_t kind);

  // ---- Lines and moves ----
  // Line n (1 to count + 1), walking from the nearest of the hint, the end
  // and the start; null outside.
  EdLine *FindLine(int32_t n, EdLine *hintLine, int32_t hintNumber) const;
  EdLine *GetLine(int32_t n) const { return FindLine(n, m_sentinel, 0); }
  void GetStartPos(EdPos *pos) const;
  void GetEndPos(EdPos *pos) const;
  int Left(EdPos *pos) const;
  int Right(EdPos *pos) const;
  int WordLeft(EdPos *pos) const;
  int WordRight(EdPos *pos) const;
  int LineStart(EdPos *pos) const;
  int LineEnd(EdPos *pos) const;
  int LinesUp(EdPos *pos, int32_t n) const;
  int LinesDown(EdPos *pos, int32_t n) const;

  // ---- Editing: 1 on success, 0 on failure ----
  int InsertChars(EdPos *pos, char ch, int32_t count);
  int InsertText(EdPos *pos, const char *text, int32_t len);
  int InsertLine(EdPos *pos, const char *text, int32_t len);
  int OvertypeChar(EdPos *pos, char ch);
  int OvertypeText(EdPos *pos, const char *text, int32_t len);
  int DeleteChars(EdPos *pos, int32_t n);
  int SplitLine(EdPos *pos, bool soft);
  int JoinLines(EdPos *pos);
  int UnlinkLine(EdLine *line, int32_t number);
  void Clear();

  // ---- Text in and out ----
  // Parses a chunk of raw text into lines at pos; the bytes consumed (fewer
  // than n when the end-of-text byte was met).
  int32_t PutText(EdPos *pos, const char *bytes, int32_t n);
  void EndPutText(EdPos *pos);
  // Up to n bytes of text from pos with CR LF line ends; advances pos.
  int32_t GetText(EdPos *pos, char *out, int32_t n) const;
  int64_t GetTextLength() const;
  int ReadStream(EdPos *pos, IFileStream *stream);
  int WriteStream(EdPos *pos, IFileStream *stream) const;
  int Reload(EdPos *pos);
  int Commit(EdPos *pos);
  int CopyFrom(const CEdBuffer &other);
  void TakeLines(CEdBuffer &other);

  // ---- State ----
  const CString &GetName() const { return m_strName; }
  void SetName(const char *name) { m_strName = name; }
  int32_t GetLineCount() const { return m_nLineCount; }
  EdLine *Sentinel() const { return m_sentinel; }
  IFileStream *GetStream() const { return m_pStream; }
  // The buffer owns the stream from here on; a previous one is destroyed.
  void SetStream(IFileStream *stream);
  int32_t GetRefCount() const { return m_nRefs; }
  uint32_t GetFlags() const { return m_dwFlags; }
  void SetFlags(uint32_t bits) { m_dwFlags |= bits; }
  void ClearFlags(uint32_t bits) { m_dwFlags &= ~bits; }
  bool IsReadOnly() const { return (m_dwFlags & kEdBufReadOnly) != 0; }
  int32_t IsModified() const { return m_nModified; }
  void SetModified(int32_t modified) { m_nModified = modified; }
  EdPos *Positions() const { return m_pPositions; }

 private:
  friend class EdBufferTempPosition;
  friend class EdBufferInserter;

  void RefuseReadOnly() const;
  bool IsRegistered(const EdPos *pos) const;
  // Moves every position on `from` to `to` (same column).
  void MovePositions(EdLine *from, EdLine *to);
  void ShiftForInsert(EdLine *line, int32_t column, int32_t count);
  void ShiftForDelete(EdLine *line, int32_t column, int32_t count);
  void ShiftForSplit(EdLine *first, EdLine *second, int32_t number, int32_t column);
  void ResetPositions();
  void MarkAllChanged();
  // Deletes characters of pos's line, without checks.
  void DeleteCharsRaw(EdPos *pos, int32_t count);
  int LinkNewLastLine(EdPos *pos, int32_t capacity);
  void FreeLines();
  // InsertLine for a line of any length: what passes the cap goes on to
  // soft-broken lines.
  int InsertLinePieces(EdPos *pos, const char *text, int32_t len, bool soft);
  int PutOneLine(EdPos *pos, const char *text, int32_t len, bool soft);
  int PutPending(EdPos *pos, const char *text, int32_t len);
  // Whether the 0x8D at bytes[at] ends a UTF-8 character rather than
  // marking a soft break; the line runs from bytes[start], after the
  // pending partial line while one is pending.
  bool SoftBreakByteContinuesUtf8(const EdPos *pos, const char *bytes, int32_t start, int32_t at) const;
  // Writes the text from pos; a short write throws a file exception.
  void WriteTextTo(EdPos *pos, IFileStream *stream, char *chunk) const;
  void TrimTrailingBlanks();
  void DisposeStream();

  CEdBuffer *m_pNext = nullptr;
  EdPos *m_pPositions = nullptr;
  EdLine *m_sentinel = nullptr;
  int32_t m_nLineCount = 0;
  CString m_strName;
  IFileStream *m_pStream = nullptr;
  int32_t m_nRefs = 0;
  uint32_t m_dwFlags = 0;
  int32_t m_nModified = 0;
  uint32_t m_nLoadState = 0;  // 0 line start, 1 after a CR, 2 after a 0x8D, 3 a partial line pending
  bool m_bLoadFailed = false;
};

// A position that an edit is made at takes part in the bookkeeping of the
// edit as every registered position does, registered or not.
class EdBufferTempPosition {
 public:
  EdBufferTempPosition(CEdBuffer &buffer, EdPos *pos)
      : m_buffer(buffer), m_pos(pos), m_added(pos && !buffer.IsRegistered(pos)) {
    if (m_added) buffer.AddPosition(pos);
  }
  ~EdBufferTempPosition() {
    if (m_added) m_buffer.RemovePosition(m_pos);
  }
  EdBufferTempPosition(const EdBufferTempPosition &) = delete;
  EdBufferTempPosition &operator=(const EdBufferTempPosition &) = delete;

 private:
  CEdBuffer &m_buffer;
  EdPos *m_pos;
  bool m_added;
};

// A line record for n characters, or null when memory is short.
EdLine *NewEdLine(int32_t capacity);
void FreeEdLine(EdLine *line);
