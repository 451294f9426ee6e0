// CMap, the class library's hash map, on which the named maps (CMapPtrToPtr,
// CMapPtrToWord, CMapWordToPtr, CMapWordToOb, CMapStringToPtr,
// CMapStringToOb, CMapStringToString) are built.
//
// The order of iteration is visible to callers (a script's AssocArray walks
// its keys in it): a key's bucket is HashKey(key) modulo the bucket count
// (17 unless InitHashTable says otherwise); a new association goes to the
// head of its bucket; GetStartPosition / GetNextAssoc walk the buckets in
// ascending order and each bucket from its head. Associations come from
// blocks of nBlockSize through a free list; when the map becomes empty the
// bucket array and all blocks are freed. Removing the association that
// GetNextAssoc has just returned leaves the position valid.
#pragma once

#include <cstdlib>

#include "platform/mfc/collection_elements.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"
#include "platform/mfc/plex.h"
#include "platform/mfc/position.h"

// The class library's hash of a text key: h = h * 33 + byte over the
// bytes up to the NUL, in unsigned 32-bit arithmetic; a byte above 127 adds
// its own value, as the associative array's key order expects.
inline UINT HashKey(LPCTSTR key) {
  UINT nHash = 0;
  if (key == nullptr) return nHash;  // a null text is the empty key
  while (*key != '\0') nHash = (nHash << 5) + nHash + (UINT)(unsigned char)*key++;
  return nHash;
}

// Pointer and number keys: the value divided by 16 (the low bits of an
// address say little).
template <class ARG_KEY>
inline UINT HashKey(ARG_KEY key) {
  return (UINT)((DWORD_PTR)key >> 4);
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 protected:
  struct CAssoc {
    CAssoc *pNext;
    UINT nHashValue;  // the bucket, for iteration
    KEY key;
    VALUE value;
  };

 public:
  explicit CMap(int nBlockSize = 10);
  ~CMap() override;

  int GetCount() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  BOOL Lookup(ARG_KEY key, VALUE &rValue) const;
  // The value slot of the key, made (empty) at the head of its bucket when
  // the key is new.
  VALUE &operator[](ARG_KEY key);
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
  BOOL RemoveKey(ARG_KEY key);
  void RemoveAll();

  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION &rNextPosition, KEY &rKey, VALUE &rValue) const;

  UINT GetHashTableSize() const { return m_nHashTableSize; }
  // Only while the map is empty; a size of 0 is refused.
  void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE);

 protected:
  CAssoc **m_pHashTable = nullptr;
  UINT m_nHashTableSize = 17;
  int m_nCount = 0;
  CAssoc *m_pFreeList = nullptr;
  CPlex *m_pBlocks = nullptr;
  int m_nBlockSize;

  CAssoc *NewAssoc(ARG_KEY key);
  void FreeAssoc(CAssoc *pAssoc);
  CAssoc *GetAssocAt(ARG_KEY key, UINT &nHash) const;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CMap(int nBlockSize) : m_nBlockSize(nBlockSize) {
  if (nBlockSize <= 0) AfxThrowInvalidArgException();
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::~CMap() {
  RemoveAll();
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::InitHashTable(UINT hashSize, BOOL bAllocNow) {
  if (m_nCount != 0 || hashSize == 0) AfxThrowInvalidArgException();
  std::free(m_pHashTable);
  m_pHashTable = nullptr;
  if (bAllocNow) {
    m_pHashTable = static_cast<CAssoc **>(std::calloc(hashSize, sizeof(CAssoc *)));
    if (m_pHashTable == nullptr) AfxThrowMemoryException();
  }
  m_nHashTableSize = hashSize;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveAll() {
  if (m_pHashTable != nullptr) {
    for (UINT nHash = 0; nHash < m_nHashTableSize; ++nHash) {
      for (CAssoc *pAssoc = m_pHashTable[nHash]; pAssoc != nullptr; pAssoc = pAssoc->pNext) {
        AfxDestructElements(&pAssoc->key, 1);
        AfxDestructElements(&pAssoc->value, 1);
      }
    }
    std::free(m_pHashTable);
    m_pHashTable = nullptr;
  }
  m_nCount = 0;
  m_pFreeList = nullptr;
  if (m_pBlocks != nullptr) m_pBlocks->FreeDataChain();
  m_pBlocks = nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc *CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::NewAssoc(
    ARG_KEY key) {
  if (m_pFreeList == nullptr) {
    // Thread the new block onto the free list so that its first association
    // is handed out first.
    CPlex *pBlock = CPlex::Create(m_pBlocks, (UINT)m_nBlockSize, sizeof(CAssoc));
    CAssoc *pAssoc = static_cast<CAssoc *>(pBlock->data()) + m_nBlockSize - 1;
    for (int i = m_nBlockSize - 1; i >= 0; --i, --pAssoc) {
      pAssoc->pNext = m_pFreeList;
      m_pFreeList = pAssoc;
    }
  }
  CAssoc *pAssoc = m_pFreeList;
  ::new (static_cast<void *>(&pAssoc->key)) KEY(key);
  AfxConstructElements(&pAssoc->value, 1);
  m_pFreeList = pAssoc->pNext;
  m_nCount++;
  return pAssoc;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::FreeAssoc(CAssoc *pAssoc) {
  AfxDestructElements(&pAssoc->key, 1);
  AfxDestructElements(&pAssoc->value, 1);
  pAssoc->pNext = m_pFreeList;
  m_pFreeList = pAssoc;
  if (--m_nCount == 0) RemoveAll();
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
typename CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::CAssoc *CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetAssocAt(
    ARG_KEY key, UINT &nHash) const {
  nHash = HashKey(key) % m_nHashTableSize;
  if (m_pHashTable == nullptr) return nullptr;
  for (CAssoc *pAssoc = m_pHashTable[nHash]; pAssoc != nullptr; pAssoc = pAssoc->pNext)
    if (pAssoc->key == key) return pAssoc;
  return nullptr;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Lookup(ARG_KEY key, VALUE &rValue) const {
  UINT nHash;
  CAssoc *pAssoc = GetAssocAt(key, nHash);
  if (pAssoc == nullptr) return FALSE;
  rValue = pAssoc->value;
  return TRUE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
VALUE &CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::operator[](ARG_KEY key) {
  UINT nHash;
  CAssoc *pAssoc = GetAssocAt(key, nHash);
  if (pAssoc == nullptr) {
    if (m_pHashTable == nullptr) InitHashTable(m_nHashTableSize);
    pAssoc = NewAssoc(key);
    pAssoc->nHashValue = nHash;
    pAssoc->pNext = m_pHashTable[nHash];
    m_pHashTable[nHash] = pAssoc;
  }
  return pAssoc->value;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
BOOL CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::RemoveKey(ARG_KEY key) {
  if (m_pHashTable == nullptr) return FALSE;
  CAssoc **ppAssocPrev = &m_pHashTable[HashKey(key) % m_nHashTableSize];
  for (CAssoc *pAssoc = *ppAssocPrev; pAssoc != nullptr; pAssoc = pAssoc->pNext) {
    if (pAssoc->key == key) {
      *ppAssocPrev = pAssoc->pNext;
      FreeAssoc(pAssoc);
      return TRUE;
    }
    ppAssocPrev = &pAssoc->pNext;
  }
  return FALSE;
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::GetNextAssoc(POSITION &rNextPosition, KEY &rKey,
                                                        VALUE &rValue) const {
  if (rNextPosition == nullptr || m_pHashTable == nullptr) AfxThrowInvalidArgException();
  CAssoc *pAssocRet = (CAssoc *)rNextPosition;
  if (rNextPosition == BEFORE_START_POSITION) {
    pAssocRet = nullptr;
    for (UINT nBucket = 0; nBucket < m_nHashTableSize && pAssocRet == nullptr; ++nBucket)
      pAssocRet = m_pHashTable[nBucket];
    if (pAssocRet == nullptr) AfxThrowInvalidArgException();
  }
  CAssoc *pAssocNext = pAssocRet->pNext;
  for (UINT nBucket = pAssocRet->nHashValue + 1; pAssocNext == nullptr && nBucket < m_nHashTableSize;
       ++nBucket)
    pAssocNext = m_pHashTable[nBucket];
  rNextPosition = (POSITION)pAssocNext;
  rKey = pAssocRet->key;
  rValue = pAssocRet->value;
}
