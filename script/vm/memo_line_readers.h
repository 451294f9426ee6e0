// How "?" and "??" reach the text of a memo field: through the table layer's
// memo readers, which hand out a memo's bytes. Until the table layer
// installs its readers no memo can be read this way, and a memo field
// prints as its placeholder text.
#pragma once

#include <cstdint>

struct CVar;

class IMemoLineReaders {
 public:
  virtual ~IMemoLineReaders() = default;
  // Opens a reader on a text memo of the current record; its number, or -1
  // when the field is no text memo.
  virtual int OpenReader(const CVar &fieldRef) = 0;
  // The memo's length in bytes (0 for an empty memo).
  virtual int32_t Length(int reader) = 0;
  // Up to `count` bytes from the offset; the count read.
  virtual uint32_t ReadBytes(int reader, uint32_t offset, void *out, uint32_t count) = 0;
  // The reader is done: the memo's data is let go when no other reader of
  // its field needs it.
  virtual void CloseReader(int reader) = 0;
  // Closes every reader and empties the table (each output command starts
  // and ends with it).
  virtual void ForgetReaders() = 0;
};

// The readers installed; null while the table layer has installed none.
IMemoLineReaders *InstalledMemoLineReaders();
// Installs readers until they are replaced; returns the ones installed before.
IMemoLineReaders *SetMemoLineReaders(IMemoLineReaders *readers);
