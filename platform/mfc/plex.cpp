// The block allocator of the lists and maps.
#include "platform/mfc/plex.h"

#include <cstdlib>

#include "platform/mfc/exception.h"

// Allocates a header and its elements as one block, pushes it onto the front of the caller's
// chain, and frees a chain by following the links.
CPlex *CPlex::Create(CPlex *&head, UINT nMax, UINT cbElement) {
  if (nMax == 0 || cbElement == 0) AfxThrowInvalidArgException();
  size_t bytes = sizeof(CPlex) + (size_t)nMax * cbElement;
  CPlex *p = static_cast<CPlex *>(std::malloc(bytes));
  if (p == nullptr) AfxThrowMemoryException();
  p->pNext = head;
  head = p;
  return p;
}

void CPlex::FreeDataChain() {
  CPlex *p = this;
  while (p != nullptr) {
    // Read before the free, which takes the link with it.
    CPlex *next = p->pNext;
    std::free(p);
    p = next;
  }
}
