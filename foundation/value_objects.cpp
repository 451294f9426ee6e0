// The slot of the value objects and the failure without them.
#include "foundation/value_objects.h"

#include <utility>

#include "foundation/missing_service.h"

namespace {

// Stands in until real objects are installed, so callers of ValueObjects() need no null check.
class CMissingValueObjects : public IValueObjects {
 public:
  ISupports *NewStringObject(TextRecord, TextRecord **) override { Fail(); }
  ISupports *NewDateObject(DatePair, DatePair **) override { Fail(); }
  TextRecord *StringRecordOf(ISupports *) override { Fail(); }
  void SetStringLength(ISupports *, int32_t) override { Fail(); }
  bool TextReplaceableInPlace(ISupports *, int32_t) override { Fail(); }
  DatePair *DateRecordOf(ISupports *) override { Fail(); }
  std::string ObjectPathOf(ISupports *) override { Fail(); }

 private:
  // Being noreturn lets the overrides that have a result do without a return statement.
  [[noreturn]] static void Fail() { FailMissingService(kErrorServiceMissing); }
};

CMissingValueObjects valueObjectsMissing;
// Not owned: replacing it deletes nothing.
IValueObjects *valueObjectsInstalled = nullptr;

}  // namespace

IValueObjects &ValueObjects() { return valueObjectsInstalled ? *valueObjectsInstalled : valueObjectsMissing; }

// Hands back the previous pointer, null if there was none, so a caller can restore it later by
// passing it in again.
IValueObjects *SetValueObjects(IValueObjects *objects) { return std::exchange(valueObjectsInstalled, objects); }
