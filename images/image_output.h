// The files the image writers make: replaced when an image is saved under a
// name the user chose, created only when no file of that name exists when the
// web conversion writes into the temporary folder, and written in pieces.
#pragma once

#include <cstddef>

#include "platform/mfc/file.h"

class CImageOutputFile : public CFile {
 public:
  // Opens the file for reading and writing, exclusive. With `createNew` an
  // existing file (or a link planted under the name) refuses the open, so
  // the file written is always one this call made. False when it cannot.
  bool Create(const char *name, bool createNew);
};

// Writes the data in pieces of at most 16384 bytes; the length, or 0 when a
// file exception occurred.
size_t WriteInChunks(CFile &file, const void *data, size_t length);
