// Cursor layers: a caller stacks its own functions over an engine cursor
// (EngineInstallCursorFunctionTable) and from then on every public cursor
// operation enters the top layer at the operation's slot. A slot function
// takes the operation's own arguments after a frame that names the layer's
// private block and the layer below, which it calls to pass the operation
// on. Record filters (EngineAddRecordFilter) live in the engine's own layer
// of kind 4.
#pragma once

#include <cstdint>

#include "platform/engine/include/corda/engine.h"

struct CordaCursorFunctions;

// What a slot function learns about its layer. `functions` is the layer's
// table with every entry set (the entries it left null pass the call on);
// `lower` is the frame of the layer below, the driver's at the bottom.
struct CordaLayerFrame {
  void *privateData;
  uint16_t kind;
  ENGHandle cursor;
  const CordaCursorFunctions *functions;
  const CordaLayerFrame *lower;
};

// A record filter's evaluation: 1 accept, 0 reject, -2 reject and end the
// scan (honoured when the filter may abort). Any other answer is a failure of
// the callback: the record is rejected and the operation reports
// kEngCallbackFailed when it ends.
typedef int16_t CordaFilterCallback(uintptr_t clientData, void *record, uint32_t recordNumber);

// Layer kinds with a fixed place in the stack, from the driver up: cached
// updates, record filters, record retention, relations; any other kind goes
// on top in the order installed. Kinds 4 and 10 are the engine's own.
enum CordaLayerKind : uint16_t {
  kLayerCachedUpdates = 10,
  kLayerFilter = 4,
  kLayerRetention = 8,
  kLayerRelation = 6,
};

// The 102 slots: X(slot, member, public ordinal or 0 for a layer-internal
// slot, argument types after the frame). Reserved slots take the cursor only
// and answer kEngNotApplicable at the driver.
#define CORDA_CURSOR_SLOTS(X)                                                                                  \
  X(0, getCursorProperties, 7, ENGHandle, EngineCursorProperties *)                                            \
  X(1, getFieldDescriptors, 9, ENGHandle, EngineFieldDescriptor *)                                             \
  X(2, fetchNext, 16, ENGHandle, uint16_t, void *, EngineRecordProperties *)                                   \
  X(3, fetchPrior, 17, ENGHandle, uint16_t, void *, EngineRecordProperties *)                                  \
  X(4, fetchCurrent, 18, ENGHandle, uint16_t, void *, EngineRecordProperties *)                                \
  X(5, fetchRelative, 19, ENGHandle, int32_t, uint16_t, void *, EngineRecordProperties *)                      \
  X(6, rereadByBookmark, 69, ENGHandle, void *)                                                                \
  X(7, goToSequenceNumber, 222, ENGHandle, uint32_t)                                                           \
  X(8, getRecordCount, 21, ENGHandle, uint32_t *)                                                              \
  X(9, modifyRecord, 23, ENGHandle, const void *, uint16_t)                                                    \
  X(10, moveToBeginning, 13, ENGHandle)                                                                        \
  X(11, moveToEnd, 14, ENGHandle)                                                                              \
  X(12, setToCursor, 0, ENGHandle, ENGHandle)                                                                  \
  X(13, getBookmark, 217, ENGHandle, void *)                                                                   \
  X(14, goToBookmark, 218, ENGHandle, const void *)                                                            \
  X(15, compareBookmarks, 219, ENGHandle, const void *, const void *, int16_t *)                               \
  X(16, getVisibleCount, 883, ENGHandle, uint32_t *)                                                           \
  X(17, openIndex, 212, ENGHandle, const char *, uint16_t)                                                     \
  X(18, closeIndex, 213, ENGHandle, const char *, uint16_t)                                                    \
  X(19, switchIndex, 214, ENGHandle, const char *, const char *, uint16_t, uint16_t)                           \
  X(20, getIndexDescription, 215, ENGHandle, uint16_t, EngineIndexDescription *)                               \
  X(21, positionOnKey, 30, ENGHandle, uint16_t, uint16_t, uint16_t, uint16_t, const void *)                    \
  X(22, extractKey, 216, ENGHandle, const void *, void *)                                                      \
  X(23, setKeyRange, 28, ENGHandle, uint16_t, uint16_t, uint16_t, const void *, uint16_t, uint16_t, uint16_t,  \
    const void *, uint16_t)                                                                                    \
  X(24, getFieldValue, 207, ENGHandle, int16_t, const void *, void *, uint16_t *)                              \
  X(25, putFieldValue, 208, ENGHandle, int16_t, void *, const void *)                                          \
  X(26, initialiseRecordBuffer, 221, ENGHandle, void *)                                                        \
  X(27, checkFieldValue, 224, ENGHandle, int16_t, const void *, uint16_t *)                                    \
  X(28, openBlob, 100, ENGHandle, const void *, uint16_t, uint16_t)                                            \
  X(29, getBlobSize, 101, ENGHandle, const void *, uint16_t, uint32_t *)                                       \
  X(30, readBlob, 102, ENGHandle, const void *, uint16_t, uint32_t, uint32_t, void *, uint32_t *)              \
  X(31, writeBlob, 103, ENGHandle, void *, uint16_t, uint32_t, uint32_t, const void *)                         \
  X(32, truncateBlob, 104, ENGHandle, void *, uint16_t, uint32_t)                                              \
  X(33, freeBlob, 105, ENGHandle, const void *, uint16_t)                                                      \
  X(34, getProperty, 1071, ENGHandle, uint32_t, void *, uint16_t, uint16_t *)                                  \
  X(35, setFieldMap, 257, ENGHandle, uint16_t, const EngineFieldDescriptor *)                                  \
  X(36, cloneCursor, 220, ENGHandle, uint16_t, uint16_t, ENGHandle *)                                          \
  X(37, getCursorNames, 866, ENGHandle, char *, char *)                                                        \
  X(38, readHeaderImage, 872, ENGHandle, void *, uint16_t)                                                     \
  X(39, readBlock, 0, ENGHandle, uint16_t, void *, uint16_t *)                                                 \
  X(40, writeHeaderImage, 873, ENGHandle, const void *, uint16_t)                                              \
  X(41, getLanguageDriver, 293, ENGHandle, EngineLanguageDriverDescriptor **)                                  \
  X(42, appendRecord, 252, ENGHandle, const void *)                                                            \
  X(43, insertRecord, 22, ENGHandle, uint16_t, const void *)                                                   \
  X(44, insertAtPosition, 831, ENGHandle, const void *)                                                        \
  X(45, recallRecord, 830, ENGHandle)                                                                          \
  X(46, appendBlock, 49, ENGHandle, uint16_t, const void *)                                                    \
  X(47, deleteRecord, 24, ENGHandle, void *)                                                                   \
  X(48, goToRecordNumber, 239, ENGHandle, uint32_t)                                                            \
  X(49, fieldIsIndexed, 237, ENGHandle, uint16_t, uint16_t)                                                    \
  X(50, getIndexDescriptions, 1067, ENGHandle, EngineIndexDescription *)                                       \
  X(51, getOrderNumber, 238, ENGHandle, const char *, const char *, uint16_t, uint16_t *)                      \
  X(52, regenerateIndexes, 249, ENGHandle)                                                                     \
  X(53, fetchCurrentLocked, 18, ENGHandle, uint16_t, void *, EngineRecordProperties *)                         \
  X(54, getLockStatus, 55, ENGHandle, uint16_t *)                                                              \
  X(55, setProperty, 1072, ENGHandle, uint32_t, uintptr_t)                                                     \
  X(56, acquireTableLock, 60, ENGHandle, uint16_t)                                                             \
  X(57, releaseTableLock, 61, ENGHandle, uint16_t, uint16_t)                                                   \
  X(58, refreshCursor, 66, ENGHandle)                                                                          \
  X(59, resynchronise, 0, ENGHandle)                                                                           \
  X(60, openLockList, 77, ENGHandle, uint16_t, uint16_t, ENGHandle *)                                          \
  X(61, flush, 65, ENGHandle)                                                                                  \
  X(62, releaseRecordLock, 62, ENGHandle, uint16_t)                                                            \
  X(63, reserved63, 0, ENGHandle)                                                                              \
  X(64, reserved64, 0, ENGHandle)                                                                              \
  X(65, reserved65, 0, ENGHandle)                                                                              \
  X(66, reserved66, 0, ENGHandle)                                                                              \
  X(67, reserved67, 0, ENGHandle)                                                                              \
  X(68, reserved68, 0, ENGHandle)                                                                              \
  X(69, reserved69, 0, ENGHandle)                                                                              \
  X(70, reserved70, 0, ENGHandle)                                                                              \
  X(71, reserved71, 0, ENGHandle)                                                                              \
  X(72, reserved72, 0, ENGHandle)                                                                              \
  X(73, reserved73, 0, ENGHandle)                                                                              \
  X(74, reserved74, 0, ENGHandle)                                                                              \
  X(75, reserved75, 0, ENGHandle)                                                                              \
  X(76, reserved76, 0, ENGHandle)                                                                              \
  X(77, reserved77, 0, ENGHandle)                                                                              \
  X(78, reserved78, 0, ENGHandle)                                                                              \
  X(79, reserved79, 0, ENGHandle)                                                                              \
  X(80, reserved80, 0, ENGHandle)                                                                              \
  X(81, resetKeyRange, 29, ENGHandle)                                                                          \
  X(82, reserved82, 0, ENGHandle)                                                                              \
  X(83, seekAndRead, 254, ENGHandle, uint16_t, uint16_t, uint16_t, const void *, void *)                       \
  X(84, reserved84, 0, ENGHandle)                                                                              \
  X(85, compareKey, 253, ENGHandle, const void *, uint16_t, uint16_t, uint16_t, int16_t *)                     \
  X(86, rereadRecordCount, 0, ENGHandle, uint32_t *)                                                           \
  X(87, reserved87, 0, ENGHandle)                                                                              \
  X(88, addRecordFilter, 840, ENGHandle, uintptr_t, uint16_t, uint16_t, const void *, CordaFilterCallback *,   \
    ENGHandle *)                                                                                               \
  X(89, dropRecordFilter, 841, ENGHandle, ENGHandle)                                                           \
  X(90, activateRecordFilter, 842, ENGHandle, ENGHandle)                                                       \
  X(91, deactivateRecordFilter, 843, ENGHandle, ENGHandle)                                                     \
  X(92, reserved92, 0, ENGHandle)                                                                              \
  X(93, reserved93, 0, ENGHandle)                                                                              \
  X(94, reserved94, 0, ENGHandle)                                                                              \
  X(95, reserved95, 0, ENGHandle)                                                                              \
  X(96, reserved96, 0, ENGHandle)                                                                              \
  X(97, reserved97, 0, ENGHandle)                                                                              \
  X(98, reserved98, 0, ENGHandle)                                                                              \
  X(99, reserved99, 0, ENGHandle)                                                                              \
  X(100, reserved100, 0, ENGHandle)                                                                            \
  X(101, reserved101, 0, ENGHandle)

constexpr int kCordaCursorSlotCount = 102;

struct CordaCursorFunctions {
#define CORDA_SLOT_MEMBER(slot, member, ordinal, ...) ENGResult (*member)(const CordaLayerFrame *, __VA_ARGS__);
  CORDA_CURSOR_SLOTS(CORDA_SLOT_MEMBER)
#undef CORDA_SLOT_MEMBER
};
static_assert(sizeof(CordaCursorFunctions) == kCordaCursorSlotCount * sizeof(void (*)()),
              "one function pointer per slot, in slot order");

// ---- Record filters ----
// Adds an inactive filter: a filter tree (the record format of engine
// filter trees; null for none) and/or a callback, evaluated in ascending
// priority with the tree before the callback. kEngBadFilterTree for a tree
// the engine cannot take (the caller may retry without it).
ENGINE_API ENGResult EngineAddRecordFilter(ENGHandle cursor, uintptr_t clientData, uint16_t priority,
                                           uint16_t canAbort, const void *tree, CordaFilterCallback *callback,
                                           ENGHandle *filter);
// Filter 0 drops every filter of the cursor.
ENGINE_API ENGResult EngineDropRecordFilter(ENGHandle cursor, ENGHandle filter);
ENGINE_API ENGResult EngineActivateRecordFilter(ENGHandle cursor, ENGHandle filter);
ENGINE_API ENGResult EngineDeactivateRecordFilter(ENGHandle cursor, ENGHandle filter);

// ---- Layers ----
// Pushes a layer of that kind (one per kind) and hands back its private
// block of privateSize zeroed bytes, which lives until the layer is removed.
ENGINE_API ENGResult EngineInstallCursorFunctionTable(ENGHandle cursor, uint16_t kind,
                                                      const CordaCursorFunctions *layer, uint32_t privateSize,
                                                      void **privateData);
ENGINE_API ENGResult EngineRemoveCursorFunctionTable(ENGHandle cursor, uint16_t kind);
// Calls a slot of a cursor from its top layer, with the slot's arguments
// after the cursor (layer-internal slots included).
ENGINE_API ENGResult EngineCallCursorSlot(ENGHandle cursor, int slot, ...);
