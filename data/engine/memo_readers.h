// The memo readers: output commands print a memo field of the current record
// as lines no wider than the memo-width setting, honouring the memo's own
// line breaks and wrapping at blanks. Up to 24 readers are open at once
// (one per memo of an output line); the command that starts a new line of
// output empties the table.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/var.h"

class IMemoLineReaders;

constexpr int kMemoReaderCount = 24;

void ResetMemoReaders();
// Takes the next reader for the field of the reference's table (the copy of
// the reference is kept); its number. A field that is not a text memo, an
// empty memo or a table at its end gives a finished reader. A 25th open
// before ResetMemoReaders raises run-time error 218.
int OpenMemoReader(const CVar &reference);
// The reference must name a text memo (run-time error 50 otherwise): opens
// a reader and reads the memo's first line into out; its length.
int OpenMemoReaderForText(std::string &out, const CVar &reference, int *reader = nullptr);
// The reader's next output line into out; its length ("" when finished).
int ReadMemoLine(std::string &out, int reader);
// Raw bytes of the reader's field; the count read.
uint32_t ReadMemoBytes(int reader, uint32_t offset, void *out, uint32_t count);
// The bytes still to be read; 0 or less when finished.
int32_t GetMemoRemaining(int reader);
bool AllMemoReadersFinished();
// Frees the field's engine BLOB handle.
void CloseMemoReader(int reader);
// The readers as the output commands of the virtual machine reach them
// (installed with the field services).
IMemoLineReaders &TableMemoLineReaders();
