// CArray, the class library's growable array, on which the named arrays
// (CByteArray, CWordArray, CDWordArray, CUIntArray, CPtrArray, CObArray,
// CStringArray) are built. Growth is visible to callers that keep element
// addresses: an array grows by its grow-by step, or, when that is 0, by an
// eighth of its size, at least 4 and at most 1024 elements, unless the new
// size asks for more; FreeExtra gives back what is not in use.
//
// Indexes outside the array (GetAt, SetAt, ElementAt, operator[], RemoveAt)
// and negative sizes or counts throw CInvalidArgException; running out of
// memory throws CMemoryException.
#pragma once

#include <climits>
#include <cstdlib>

#include "platform/mfc/collection_elements.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"

template <class TYPE, class ARG_TYPE = const TYPE &>
class CArray : public CObject {
 public:
  CArray() = default;
  ~CArray() override;

  int GetSize() const { return m_nSize; }
  int GetUpperBound() const { return m_nSize - 1; }
  // New elements are zero (or empty); nGrowBy -1 keeps the current step.
  void SetSize(int nNewSize, int nGrowBy = -1);
  void FreeExtra();
  void RemoveAll() { SetSize(0, -1); }

  TYPE GetAt(int nIndex) const { return m_pData[CheckedIndex(nIndex)]; }
  void SetAt(int nIndex, ARG_TYPE newElement) { m_pData[CheckedIndex(nIndex)] = newElement; }
  TYPE &ElementAt(int nIndex) { return m_pData[CheckedIndex(nIndex)]; }
  TYPE operator[](int nIndex) const { return GetAt(nIndex); }
  TYPE &operator[](int nIndex) { return ElementAt(nIndex); }
  const TYPE *GetData() const { return m_pData; }
  TYPE *GetData() { return m_pData; }

  // Grows the array when the index lies beyond it.
  void SetAtGrow(int nIndex, ARG_TYPE newElement);
  // The index of the new element.
  int Add(ARG_TYPE newElement);
  // The index of the first appended element.
  int Append(const CArray &src);
  void Copy(const CArray &src);

  // An index beyond the end grows the array up to it first.
  void InsertAt(int nIndex, ARG_TYPE newElement, int nCount = 1);
  void InsertAt(int nStartIndex, CArray *pNewArray);
  void RemoveAt(int nIndex, int nCount = 1);

 protected:
  TYPE *m_pData = nullptr;
  int m_nSize = 0;
  int m_nMaxSize = 0;
  int m_nGrowBy = 0;

 private:
  int CheckedIndex(int nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return nIndex;
  }
  static TYPE *Allocate(int nElements);
};

template <class TYPE, class ARG_TYPE>
CArray<TYPE, ARG_TYPE>::~CArray() {
  AfxDestructElements(m_pData, m_nSize);
  std::free(m_pData);
}

template <class TYPE, class ARG_TYPE>
TYPE *CArray<TYPE, ARG_TYPE>::Allocate(int nElements) {
  if (nElements < 0 || (size_t)nElements > SIZE_MAX / sizeof(TYPE)) AfxThrowMemoryException();
  void *p = std::malloc((size_t)nElements * sizeof(TYPE));
  if (p == nullptr) AfxThrowMemoryException();
  return static_cast<TYPE *>(p);
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetSize(int nNewSize, int nGrowBy) {
  if (nNewSize < 0 || nGrowBy < -1) AfxThrowInvalidArgException();
  if (nGrowBy != -1) m_nGrowBy = nGrowBy;

  if (nNewSize == 0) {
    AfxDestructElements(m_pData, m_nSize);
    std::free(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
  } else if (m_pData == nullptr) {
    m_pData = Allocate(nNewSize);
    AfxConstructElements(m_pData, nNewSize);
    m_nSize = m_nMaxSize = nNewSize;
  } else if (nNewSize <= m_nMaxSize) {
    if (nNewSize > m_nSize)
      AfxConstructElements(m_pData + m_nSize, nNewSize - m_nSize);
    else
      AfxDestructElements(m_pData + nNewSize, m_nSize - nNewSize);
    m_nSize = nNewSize;
  } else {
    int nStep = m_nGrowBy;
    if (nStep == 0) {
      nStep = m_nSize / 8;
      nStep = nStep < 4 ? 4 : (nStep > 1024 ? 1024 : nStep);
    }
    long long nNewMax = (long long)m_nMaxSize + nStep;
    if (nNewSize >= nNewMax) nNewMax = nNewSize;
    if (nNewMax > INT_MAX) nNewMax = INT_MAX;
    TYPE *pNewData = Allocate((int)nNewMax);
    AfxMoveElements(pNewData, m_pData, m_nSize);
    AfxConstructElements(pNewData + m_nSize, nNewSize - m_nSize);
    std::free(m_pData);
    m_pData = pNewData;
    m_nSize = nNewSize;
    m_nMaxSize = (int)nNewMax;
  }
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::FreeExtra() {
  if (m_nSize == m_nMaxSize) return;
  TYPE *pNewData = nullptr;
  if (m_nSize != 0) {
    pNewData = Allocate(m_nSize);
    AfxMoveElements(pNewData, m_pData, m_nSize);
  }
  std::free(m_pData);
  m_pData = pNewData;
  m_nMaxSize = m_nSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::SetAtGrow(int nIndex, ARG_TYPE newElement) {
  if (nIndex < 0) AfxThrowInvalidArgException();
  if (nIndex >= m_nSize) {
    TYPE value(newElement);  // the argument may be one of our own elements
    SetSize(nIndex + 1, -1);
    m_pData[nIndex] = value;
  } else {
    m_pData[nIndex] = newElement;
  }
}

template <class TYPE, class ARG_TYPE>
int CArray<TYPE, ARG_TYPE>::Add(ARG_TYPE newElement) {
  int nIndex = m_nSize;
  SetAtGrow(nIndex, newElement);
  return nIndex;
}

template <class TYPE, class ARG_TYPE>
int CArray<TYPE, ARG_TYPE>::Append(const CArray &src) {
  int nOldSize = m_nSize;
  int nCount = src.m_nSize;  // read before growing: src may be this array
  if ((long long)nOldSize + nCount > INT_MAX) AfxThrowMemoryException();
  SetSize(nOldSize + nCount, -1);
  for (int i = 0; i < nCount; ++i) m_pData[nOldSize + i] = src.m_pData[i];
  return nOldSize;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Copy(const CArray &src) {
  if (this == &src) return;
  SetSize(src.m_nSize, -1);
  for (int i = 0; i < m_nSize; ++i) m_pData[i] = src.m_pData[i];
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(int nIndex, ARG_TYPE newElement, int nCount) {
  if (nIndex < 0 || nCount <= 0) AfxThrowInvalidArgException();
  TYPE value(newElement);  // the argument may be one of our own elements
  if (nIndex >= m_nSize) {
    if ((long long)nIndex + nCount > INT_MAX) AfxThrowMemoryException();
    SetSize(nIndex + nCount, -1);
  } else {
    if ((long long)m_nSize + nCount > INT_MAX) AfxThrowMemoryException();
    int nOldSize = m_nSize;
    SetSize(m_nSize + nCount, -1);
    // Move the tail up over the new elements and make fresh ones in the gap.
    AfxDestructElements(m_pData + nOldSize, nCount);
    AfxMoveElements(m_pData + nIndex + nCount, m_pData + nIndex, nOldSize - nIndex);
    AfxConstructElements(m_pData + nIndex, nCount);
  }
  while (nCount-- > 0) m_pData[nIndex++] = value;
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::InsertAt(int nStartIndex, CArray *pNewArray) {
  if (pNewArray == nullptr) AfxThrowInvalidArgException();
  if (pNewArray == this) {
    CArray copy;
    copy.Copy(*this);
    InsertAt(nStartIndex, &copy);
    return;
  }
  if (pNewArray->GetSize() == 0) return;
  InsertAt(nStartIndex, pNewArray->m_pData[0], pNewArray->GetSize());
  for (int i = 0; i < pNewArray->GetSize(); ++i) m_pData[nStartIndex + i] = pNewArray->m_pData[i];
}

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::RemoveAt(int nIndex, int nCount) {
  if (nIndex < 0 || nCount < 0 || (long long)nIndex + nCount > m_nSize)
    AfxThrowInvalidArgException();
  AfxDestructElements(m_pData + nIndex, nCount);
  AfxMoveElements(m_pData + nIndex, m_pData + nIndex + nCount, m_nSize - (nIndex + nCount));
  m_nSize -= nCount;
}
