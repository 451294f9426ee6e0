// The String object's storage: its text block, its length and its wrapper.
#include "objects/string_object.h"

#include "objects/auto_dispatch.h"
#include "foundation/interface_ids.h"
#include "objects/string_class.h"
#include "script/compiler/variable_area.h"
#include "foundation/memory_block.h"

#include <cstring>
#include <typeinfo>

CStringObject::CStringObject(TextRecord pair) : m_pair(pair) {}

// The block has one byte more than the length for the closing NUL, which the length does not
// count. With length 0 nothing is copied, so text is not read.
CStringObject::CStringObject(const char *text, int32_t length) : m_pair{nullptr, length} {
  m_pair.text = static_cast<char *>(AllocTextBlock(length + 1));
  if (length > 0) std::memcpy(m_pair.text, text, length);
  m_pair.text[length] = 0;
}

// Releases the block whichever constructor supplied it, so whoever passes a pair in must not
// release its text.
CStringObject::~CStringObject() {
  if (m_pair.text) GetMemoryBlockRegistry()->Release(m_pair.text);
}

// The cast moves the pointer to the second base; returning `this` for that id would give a wrong
// address.
void *CStringObject::GetInterface(int id) {
  switch (id) {
    case IID_Self: return this;
    case IID_IStringObject: return static_cast<IStringObject *>(this);
    default: return nullptr;
  }
}

// An unchanged length keeps the block and its contents; otherwise the old text is lost, not
// copied.
void CStringObject::SetStringLength(int32_t n) {
  if (n == m_pair.length && m_pair.text) return;
  char *text = static_cast<char *>(AllocTextBlock(n + 1));
  if (m_pair.text) GetMemoryBlockRegistry()->Release(m_pair.text);
  m_pair.text = text;
  m_pair.length = n;
}

bool CStringObject::TextReplaceableInPlace(ISupports *wrapper, int32_t holders) const {
  // A StringEx is another class: a new String would not be one.
  return typeid(*this) == typeid(CStringObject) && m_refCount == 1 && m_wrapper &&
         static_cast<CSupports *>(m_wrapper) == wrapper && m_wrapper->IsUntouchedWrapperHeldBy(holders);
}

ISupports *CStringObject::GetScriptObject() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, StringClass(), classMap);
}
