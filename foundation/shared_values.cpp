// The shared objects and empty text of the value cells, program-wide and on
// the main thread only.
#include "foundation/shared_values.h"

#include "foundation/memory_block.h"
#include "foundation/value_objects.h"
#include "platform/mfc/supports.h"

namespace {

struct SharedValues {
  ISupports *string = nullptr;
  ISupports *date = nullptr;
  void *emptyText = nullptr;
};

SharedValues shared;

}  // namespace

// Null until InitSharedValueObjects has run and again after FreeSharedValues; no reference is
// added for the caller.
ISupports *SharedStringObject() { return shared.string; }

ISupports *SharedDateObject() { return shared.date; }

void *SharedEmptyText() { return shared.emptyText; }

void *AllocTextBlock(int32_t n) {
  // Each hand-out of the shared block adds a reference, so callers release it like any other
  // block. Before start-up has made it, a one-byte request gets a block of its own.
  if (n == 1 && shared.emptyText) {
    GetMemoryBlockRegistry()->AddRef(shared.emptyText);
    return shared.emptyText;
  }
  // A negative n is taken as 0.
  return GetMemoryBlockRegistry()->Alloc(n > 0 ? n : 0, kBlockText);
}

void InitSharedEmptyText() {
  shared.emptyText = GetMemoryBlockRegistry()->Alloc(1, kBlockEmptyText);
  *static_cast<char *>(shared.emptyText) = 0;
}

void InitSharedValueObjects() {
  TextRecord *text = nullptr;
  shared.string = ValueObjects().NewStringObject(TextRecord{nullptr, 0}, &text);
  DatePair *date = nullptr;
  shared.date = ValueObjects().NewDateObject(DatePair{0, 0}, &date);
}

void FreeSharedValues() {
  if (shared.string) shared.string->Release();
  if (shared.date) shared.date->Release();
  if (shared.emptyText) GetMemoryBlockRegistry()->Release(shared.emptyText);
  // Clearing the pointers makes a second call release nothing and sends later one-byte requests
  // back to Alloc.
  shared = SharedValues{};
}
