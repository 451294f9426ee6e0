// How the collection templates create, copy away and destroy their
// elements. New elements start zeroed (numbers and pointers) or default-
// constructed (strings); growing an array moves its elements bytewise, which
// the element types the class library stores (numbers, pointers, CString,
// plain records) allow.
#pragma once

#include <cstring>
#include <new>
#include <type_traits>

#include "platform/mfc/string.h"

template <class TYPE>
struct AfxIsBitwiseMovable : std::bool_constant<std::is_trivially_copyable_v<TYPE>> {};
// A CString is one pointer to a counted buffer and holds no address of
// itself.
template <>
struct AfxIsBitwiseMovable<CString> : std::true_type {};

template <class TYPE>
void AfxConstructElements(TYPE *pElements, int nCount) {
  if constexpr (std::is_trivially_default_constructible_v<TYPE>) {
    std::memset(static_cast<void *>(pElements), 0, (size_t)nCount * sizeof(TYPE));
  } else {
    for (int i = 0; i < nCount; ++i) ::new (static_cast<void *>(pElements + i)) TYPE();
  }
}

template <class TYPE>
void AfxDestructElements(TYPE *pElements, int nCount) {
  if constexpr (!std::is_trivially_destructible_v<TYPE>) {
    for (int i = 0; i < nCount; ++i) pElements[i].~TYPE();
  }
}

// Moves nCount elements to memory that holds no live elements.
template <class TYPE>
void AfxMoveElements(TYPE *pDest, TYPE *pSrc, int nCount) {
  static_assert(AfxIsBitwiseMovable<TYPE>::value,
                "the collections move their elements bytewise");
  std::memmove(static_cast<void *>(pDest), static_cast<const void *>(pSrc),
               (size_t)nCount * sizeof(TYPE));
}
