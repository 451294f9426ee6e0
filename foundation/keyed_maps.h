// Two maps from numeric keys to objects in the manner of the class library's
// named maps: CMapDWordToOb with a 32-bit key and CMapQWordToOb with a 64-bit
// key held as its low and high words. Both are creatable runtime classes.
// A key's bucket is the key (for a 64-bit key its low word) divided by 16,
// modulo the bucket count (17 unless set otherwise); the bucket array is
// allocated on the first insertion and associations come from blocks of ten.
// The objects belong to the caller.
#pragma once

#include "platform/mfc/map.h"

// A 64-bit key as its two 32-bit words; equal when both words are.
struct QWORDKEY {
  DWORD low;
  DWORD high;
  bool operator==(const QWORDKEY &other) const { return low == other.low && high == other.high; }
};

inline UINT HashKey(const QWORDKEY &key) { return key.low >> 4; }

class CMapDWordToOb : public CMap<DWORD, DWORD, CObject *, CObject *> {
  DECLARE_DYNCREATE(CMapDWordToOb)
 public:
  explicit CMapDWordToOb(int nBlockSize = 10) : CMap(nBlockSize) {}
  using CMap::SetAt;
  // The value slot of the key, a new empty one at the head of its bucket
  // when the key is absent.
  CObject *&SetAt(DWORD key) { return (*this)[key]; }
};

class CMapQWordToOb : public CMap<QWORDKEY, const QWORDKEY &, CObject *, CObject *> {
  DECLARE_DYNCREATE(CMapQWordToOb)
 public:
  explicit CMapQWordToOb(int nBlockSize = 10) : CMap(nBlockSize) {}
  using CMap::SetAt;
  CObject *&SetAt(const QWORDKEY &key) { return (*this)[key]; }
};
