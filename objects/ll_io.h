// The low-level file layer under the File class: files opened through
// `CLLio` (the class library's file with an append flag and the name it was
// opened under), kept in one run-wide table in opening order and addressed
// by their system handles, with one run-wide last-error code. Every
// operation on a handle first looks it up (which clears the last error, or
// sets it to 6 and raises 243 for a handle not in the table); a file failure
// during the operation is kept as the last error (the file exception's cause)
// instead of being raised. The table's files are closed at the end of the
// run (`LLCloseAll`).
#pragma once

#include "platform/mfc/file.h"

#include <cstdint>
#include <string>

class CLLio : public CFile {
 public:
  int32_t m_append = 0;  // every write first moves to the end
  CString m_name;        // the name the file was opened under
};

// The access and sharing of a mode text, and whether it appends.
struct LLOpenMode {
  UINT access = 0;
  bool append = false;
};
// The mode letters, in either case: none, R, W, A, RW or WR, RA or AR. False
// after raising 339 with the text for any other text.
bool ParseOpenMode(const char *text, bool create, LLOpenMode *mode);

// Creates (or truncates) a file; its handle, or -1 with the cause in the
// last error. A name already in the table raises 9 (last error 5), a bad
// mode text 339; after such a refusal the result is -2.
constexpr int32_t kLLRefused = -2;
int32_t LLCreate(const char *name, const char *modeText, bool *append);
// Opens an existing file at its start, or at its end for an appending mode.
int32_t LLOpen(const char *name, const char *modeText, bool *append);
// Closes and forgets the file; true unless an error was kept.
int32_t LLClose(int32_t handle);
// Up to n bytes into the buffer; the count read (0 after an error).
int32_t LLRead(int32_t handle, int32_t n, char *buffer);
// Reads up to n bytes and keeps those before the first end-of-line (one
// byte, or a pair of two); the file is left just after that end-of-line.
// Without one, all that was read. The line's length (0 after an error).
int32_t LLReadLine(int32_t handle, const char *endOfLine, int endOfLineLength, std::string &line, int32_t n);
// n bytes; n, or 0 after an error.
int32_t LLWrite(int32_t handle, const char *bytes, int32_t n);
// n bytes and the end-of-line; their count, or 0 after an error.
int32_t LLWriteLine(int32_t handle, const char *bytes, int32_t n, const char *endOfLine, int endOfLineLength);
// The new position (origin 0 start, 1 current, 2 end); after an error or at
// a position not above 0 the file is at its start and the result is 0.
int32_t LLSeek(int32_t handle, int32_t offset, int origin);
// The bytes from the position to the end (0 after an error).
int32_t LLRemaining(int32_t handle);
// True after an error or at the end.
int32_t LLAtEnd(int32_t handle);
int32_t LLFlush(int32_t handle);
int32_t LLLastError();
// Closes every file in the table, whatever fails, and empties it.
void LLCloseAll();

// Whether the handle names a file in the table; the last error stays.
bool LLIsOpen(int32_t handle);
// The file's position, 0 when the handle names none; the last error stays.
int32_t LLPosition(int32_t handle);
