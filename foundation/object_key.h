// `IKey` (interface 62): the key by which keyed collections order objects
// (form controls, data objects), and `CIntKey`, the integer key of data
// objects: kind 4, type "FORMOBJECT", keys compared by their difference.
#pragma once

#include <cstdint>

using KeyCompareRoutine = int32_t (*)(const void *first, const void *second);

class IKey {
 public:
  virtual int32_t GetKeyKind() = 0;
  // Writes the integer key and answers it.
  virtual int32_t GetKey(int32_t &key) = 0;
  virtual const char *GetKeyType() = 0;
  virtual KeyCompareRoutine GetKeyCompare() = 0;

 protected:
  ~IKey() = default;
};

// Two 32-bit integer keys: the first minus the second.
int32_t CompareIntKeys(const void *first, const void *second);

class CIntKey : public IKey {
 public:
  int32_t GetKeyKind() override { return 4; }
  int32_t GetKey(int32_t &key) override { return key = IntegerKey(); }
  const char *GetKeyType() override { return "FORMOBJECT"; }
  KeyCompareRoutine GetKeyCompare() override { return &CompareIntKeys; }

 protected:
  ~CIntKey() = default;
  // The object's place among data objects; 0 unless the object says.
  virtual int32_t IntegerKey() { return 0; }
};
