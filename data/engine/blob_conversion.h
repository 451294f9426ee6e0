// The BLOB conversions the engine asks for when it copies BLOB fields
// between tables of different formats: the handler of callback type 19
// chooses a conversion for a pair of BLOB subtypes, and the conversion
// function tells the engine, one action per call, what to read, write or
// copy (memo line ends, formatted-memo headers, OLE object headers).
#pragma once

#include <cstdint>

#include "data/engine/engine_calls.h"

// The conversion state, the callback's client data (zeroed at registration).
struct BlobConversionState {
  uint8_t *buffer;          // the 4,096-byte piece buffer
  uint16_t stopSet;         // stop classes of the scan; 0: no conversion negotiated
  uint16_t scanStart;       // first byte of the piece not yet written
  uint16_t scanPosition;
  uint16_t pieceLength;
  uint16_t stopLength;      // also a formatted memo's run count
  uint16_t afterText;       // the step after the text
  uint8_t savedByte;
  uint8_t spare;
  int32_t remaining;        // bytes of the source still to read
  int32_t written;          // text bytes written
  uint8_t *table;           // the engine's 256-byte translation table, or null
  uint16_t afterTable;      // the pair's step after the translation-table request
  uint32_t checksum;
  uint32_t oleKind;
  uint16_t tagLength;
  uint16_t classLength;
  uint16_t headerLength;
};

// Answers 1 when phases 2 and 3 are done, 4 with xMemo2Memo stored in the
// request for a pair it converts, 2 for a pair it leaves to the engine.
extern "C" uint32_t BlobXFormHandler(uint32_t type, uintptr_t state, void *request);
// One step of the conversion: 1 with the next action in the request, 2
// when the conversion is finished or refused.
extern "C" uint32_t xMemo2Memo(uint32_t type, uintptr_t state, void *request);

// Registers the handler for callback type 19 with a zeroed state and the
// transform request the system keeps.
void RegisterBlobConversion();
