// How "?" and "??" reach the text of a memo field: through the table layer's
// memo readers, which hand a memo out line by line at the memo width. Until
// the table layer installs its readers no memo can be read this way, and a
// memo field prints as its placeholder text.
#pragma once

#include <string>

struct CVar;

class IMemoLineReaders {
 public:
  virtual ~IMemoLineReaders() = default;
  // Opens a reader on a text memo of the current record; its number, or -1
  // when the field is no text memo.
  virtual int OpenReader(const CVar &fieldRef) = 0;
  // Whether the reader has handed out the whole memo (an empty memo at once).
  virtual bool Finished(int reader) = 0;
  // The reader's next line.
  virtual std::string ReadLine(int reader) = 0;
  // Empties the reader table (each output command starts and ends with it).
  virtual void ForgetReaders() = 0;
};

// The readers installed; null while the table layer has installed none.
IMemoLineReaders *InstalledMemoLineReaders();
// Installs readers until they are replaced; returns the ones installed before.
IMemoLineReaders *SetMemoLineReaders(IMemoLineReaders *readers);
