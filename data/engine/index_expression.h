// The index-expression callbacks the engine calls for Koral expression
// indexes: it hands over a key expression, the host compiles it into an
// index object (seven callbacks and a context) whose KeyGen makes each
// record's key on the script's virtual machine, RecFilter judges a FOR
// condition, and KeyEnd releases it.
#pragma once

#include <cstdint>

#include "platform/engine/include/corda/records.h"

// Type 14 prepares the request's buffers, type 15 builds the index object;
// 0 done, 2 refused or failed (also while index callbacks are suppressed).
extern "C" uint32_t MerlaIndexExpressionCB(uint32_t type, uintptr_t clientData, void *request);
extern "C" uint32_t MerlaIndexObjectKeyGenCB(EngineIndexObject *index, const void *record, uint32_t recordNumber,
                                             void *key);
extern "C" uint32_t MerlaIndexObjectRecFilterCB(EngineIndexObject *index, const void *record, uint32_t recordNumber,
                                                int32_t *holds);
extern "C" uint32_t MerlaIndexObjectKeyInfoCB(EngineIndexObject *index, int16_t *keyType, int16_t *keyLength, void *,
                                              void *);
extern "C" uint32_t MerlaIndexObjectExprEqualCB(EngineIndexObject *index, const char *expression);
extern "C" uint32_t MerlaIndexObjectSetExactCB(void *, void *, void *);
extern "C" uint32_t MerlaIndexObjectGetExactCB(void *, void *, void *);
extern "C" uint32_t MerlaIndexObjectKeyEndCB(EngineIndexObject *index);
