// CList, the class library's doubly linked list, on which CPtrList, CObList
// and CStringList are built. Nodes come from blocks of nBlockSize nodes
// (CPlex) through a free list; when the list becomes empty all blocks are
// freed. A POSITION is a node's address and stays valid until that node is
// removed, so callers may remove the node they have just stepped past.
//
// Reading the head or tail of an empty list, or passing a null position
// where a node is needed, throws CInvalidArgException.
#pragma once

#include "platform/mfc/collection_elements.h"
#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"
#include "platform/mfc/plex.h"
#include "platform/mfc/position.h"

template <class TYPE, class ARG_TYPE = const TYPE &>
class CList : public CObject {
 protected:
  struct CNode {
    CNode *pNext;
    CNode *pPrev;
    TYPE data;
  };

 public:
  explicit CList(int nBlockSize = 10);
  ~CList() override;

  int GetCount() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE &GetHead() { return NonEmpty(m_pNodeHead)->data; }
  TYPE GetHead() const { return NonEmpty(m_pNodeHead)->data; }
  TYPE &GetTail() { return NonEmpty(m_pNodeTail)->data; }
  TYPE GetTail() const { return NonEmpty(m_pNodeTail)->data; }

  TYPE RemoveHead();
  TYPE RemoveTail();

  POSITION AddHead(ARG_TYPE newElement);
  POSITION AddTail(ARG_TYPE newElement);
  // Adds the elements of another list (or of this one) in their order.
  void AddHead(CList *pNewList);
  void AddTail(CList *pNewList);

  void RemoveAll();

  POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
  POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
  // The element at the position; the position moves to the next (previous)
  // node, null past the end.
  TYPE &GetNext(POSITION &rPosition) { return Step(rPosition, true)->data; }
  TYPE GetNext(POSITION &rPosition) const { return Step(rPosition, true)->data; }
  TYPE &GetPrev(POSITION &rPosition) { return Step(rPosition, false)->data; }
  TYPE GetPrev(POSITION &rPosition) const { return Step(rPosition, false)->data; }

  TYPE &GetAt(POSITION position) { return Node(position)->data; }
  TYPE GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
  void RemoveAt(POSITION position);

  // A null position inserts at the head (InsertBefore) or tail (InsertAfter).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement);
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement);

  // The first element equal to the value after startAfter (null: from the
  // head), or null.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const;
  // The position of the element with that 0-based index, or null.
  POSITION FindIndex(int nIndex) const;

 protected:
  CNode *m_pNodeHead = nullptr;
  CNode *m_pNodeTail = nullptr;
  int m_nCount = 0;
  CNode *m_pNodeFree = nullptr;
  CPlex *m_pBlocks = nullptr;
  int m_nBlockSize;

  CNode *NewNode(CNode *pPrev, CNode *pNext, ARG_TYPE value);
  void FreeNode(CNode *pNode);
  // A new node between two neighbours (null: the list's end on that side).
  POSITION Link(CNode *pPrev, CNode *pNext, ARG_TYPE value);
  // Takes the value of an end node (null: the list is empty) and removes it.
  TYPE TakeEnd(CNode *pEnd);

 private:
  static CNode *Node(POSITION position) {
    if (position == nullptr) AfxThrowInvalidArgException();
    return (CNode *)position;
  }
  static CNode *NonEmpty(CNode *pNode) {
    if (pNode == nullptr) AfxThrowInvalidArgException();
    return pNode;
  }
  static CNode *Step(POSITION &rPosition, bool forward) {
    CNode *pNode = Node(rPosition);
    rPosition = (POSITION)(forward ? pNode->pNext : pNode->pPrev);
    return pNode;
  }
};

template <class TYPE, class ARG_TYPE>
CList<TYPE, ARG_TYPE>::CList(int nBlockSize) : m_nBlockSize(nBlockSize) {
  if (nBlockSize <= 0) AfxThrowInvalidArgException();
}

template <class TYPE, class ARG_TYPE>
CList<TYPE, ARG_TYPE>::~CList() {
  RemoveAll();
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAll() {
  for (CNode *pNode = m_pNodeHead; pNode != nullptr; pNode = pNode->pNext)
    AfxDestructElements(&pNode->data, 1);
  m_nCount = 0;
  m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
  if (m_pBlocks != nullptr) m_pBlocks->FreeDataChain();
  m_pBlocks = nullptr;
}

template <class TYPE, class ARG_TYPE>
typename CList<TYPE, ARG_TYPE>::CNode *CList<TYPE, ARG_TYPE>::NewNode(CNode *pPrev, CNode *pNext,
                                                                      ARG_TYPE value) {
  if (m_pNodeFree == nullptr) {
    // Thread the new block onto the free list so that its first node is
    // handed out first.
    CPlex *pBlock = CPlex::Create(m_pBlocks, (UINT)m_nBlockSize, sizeof(CNode));
    CNode *pNode = static_cast<CNode *>(pBlock->data()) + m_nBlockSize - 1;
    for (int i = m_nBlockSize - 1; i >= 0; --i, --pNode) {
      pNode->pNext = m_pNodeFree;
      m_pNodeFree = pNode;
    }
  }
  CNode *pNode = m_pNodeFree;
  ::new (static_cast<void *>(&pNode->data)) TYPE(value);
  m_pNodeFree = pNode->pNext;
  pNode->pPrev = pPrev;
  pNode->pNext = pNext;
  m_nCount++;
  return pNode;
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::FreeNode(CNode *pNode) {
  AfxDestructElements(&pNode->data, 1);
  pNode->pNext = m_pNodeFree;
  m_pNodeFree = pNode;
  if (--m_nCount == 0) RemoveAll();
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Link(CNode *pPrev, CNode *pNext, ARG_TYPE value) {
  CNode *pNewNode = NewNode(pPrev, pNext, value);
  if (pPrev != nullptr)
    pPrev->pNext = pNewNode;
  else
    m_pNodeHead = pNewNode;
  if (pNext != nullptr)
    pNext->pPrev = pNewNode;
  else
    m_pNodeTail = pNewNode;
  return (POSITION)pNewNode;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::AddHead(ARG_TYPE newElement) {
  return Link(nullptr, m_pNodeHead, newElement);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::AddTail(ARG_TYPE newElement) {
  return Link(m_pNodeTail, nullptr, newElement);
}

// Both walk only the elements present at the start, so a list can be added
// to itself.
template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddHead(CList *pNewList) {
  if (pNewList == nullptr) AfxThrowInvalidArgException();
  POSITION pos = pNewList->GetTailPosition();
  for (int n = pNewList->GetCount(); n > 0; --n) AddHead(pNewList->GetPrev(pos));
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::AddTail(CList *pNewList) {
  if (pNewList == nullptr) AfxThrowInvalidArgException();
  POSITION pos = pNewList->GetHeadPosition();
  for (int n = pNewList->GetCount(); n > 0; --n) AddTail(pNewList->GetNext(pos));
}

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::TakeEnd(CNode *pEnd) {
  TYPE returnValue = NonEmpty(pEnd)->data;
  RemoveAt((POSITION)pEnd);
  return returnValue;
}

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveHead() {
  return TakeEnd(m_pNodeHead);
}

template <class TYPE, class ARG_TYPE>
TYPE CList<TYPE, ARG_TYPE>::RemoveTail() {
  return TakeEnd(m_pNodeTail);
}

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::RemoveAt(POSITION position) {
  CNode *pOldNode = Node(position);
  if (pOldNode == m_pNodeHead)
    m_pNodeHead = pOldNode->pNext;
  else
    pOldNode->pPrev->pNext = pOldNode->pNext;
  if (pOldNode == m_pNodeTail)
    m_pNodeTail = pOldNode->pPrev;
  else
    pOldNode->pNext->pPrev = pOldNode->pPrev;
  FreeNode(pOldNode);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertBefore(POSITION position, ARG_TYPE newElement) {
  if (position == nullptr) return AddHead(newElement);
  CNode *pOldNode = (CNode *)position;
  return Link(pOldNode->pPrev, pOldNode, newElement);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::InsertAfter(POSITION position, ARG_TYPE newElement) {
  if (position == nullptr) return AddTail(newElement);
  CNode *pOldNode = (CNode *)position;
  return Link(pOldNode, pOldNode->pNext, newElement);
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::Find(ARG_TYPE searchValue, POSITION startAfter) const {
  CNode *pNode = startAfter == nullptr ? m_pNodeHead : ((CNode *)startAfter)->pNext;
  for (; pNode != nullptr; pNode = pNode->pNext)
    if (pNode->data == searchValue) return (POSITION)pNode;
  return nullptr;
}

template <class TYPE, class ARG_TYPE>
POSITION CList<TYPE, ARG_TYPE>::FindIndex(int nIndex) const {
  if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
  CNode *pNode = m_pNodeHead;
  while (nIndex-- > 0) pNode = pNode->pNext;
  return (POSITION)pNode;
}
