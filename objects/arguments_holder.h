// The object every named call gives the function's name: a property bag whose
// member "arguments" holds a second bag with "length" and the arguments, the
// first at element 0. Nearly every call leaves it unread, so the holder keeps
// only copies of the arguments' storable values, taken at the call, and
// makes the members of both bags when it is first asked about its members.
// Everything that can reach a member of a bag goes through one of the
// virtual operations overridden here, and each of them fills the holder
// first, so no caller can tell it from a bag filled at the call.
#pragma once

#include "foundation/var.h"
#include "objects/dispatch_bag.h"

#include <cstddef>
#include <cstdint>

class CArgumentsHolder final : public CBDispatchBag {
 public:
  // An empty holder for `argc` arguments; `Capture` takes their values. The
  // member names are name ids, interned by the caller.
  CArgumentsHolder(int argc, int16_t lengthName, int16_t argumentsName);
  // The same, made of the spare when there is one (see `Release`).
  static CArgumentsHolder *Make(int argc, int16_t lengthName, int16_t argumentsName);
  ~CArgumentsHolder() override;

  // Copies the storable value of each argument (a variable passed by
  // reference gives its value, a member reference the member's), as it is
  // now: the callee may change its parameters before anyone reads them.
  void Capture(const CVar *arguments);

  // The holder `variable` holds when no one else holds it and nothing has
  // asked or changed it since its call; null for any other value. The next
  // call under the name may take such a holder over instead of making a new
  // one and letting this one go: no one can tell the two apart.
  static CArgumentsHolder *Reusable(const CVar &variable);
  // Makes the holder the one of a new call of `argc` arguments and captures
  // them. The previous call's values go only after the new ones are taken,
  // as they went with the previous holder; when the capture fails the holder
  // keeps the previous call's values.
  void TakeOver(int argc, const CVar *arguments);
  // The takeover when the previous values hold no references and the new
  // arguments are all numbers: written over in place, nothing to let go and
  // nothing that can fail. False, having changed nothing, otherwise.
  bool TakeOverNumbers(int argc, const CVar *arguments);

  // The last reference going keeps a holder that nothing asked or changed
  // as the spare the next new holder becomes: no one can tell the two apart,
  // and calls that each make a holder (a method called from outside any
  // function of its name) make no bag for it.
  int32_t Release() override;

  // The interfaces themselves are handed out as they are; the bag itself
  // (interface 76, whose plain members read slots directly) and its notifier
  // only once the holder is filled.
  void *GetInterface(int id) override;

  int FindMember(int32_t key, uint32_t *handle, uint32_t flags) override;
  int FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) override;
  void GetValue(uint32_t handle, CVar &cell) override;
  void PutValue(uint32_t handle, const CVar &cell) override;
  ISupports *NewEnumerator() override;
  void Close() override;
  void ProtectMember(int32_t key) override;
  void PutValueRaw(uint32_t handle, const CVar &cell) override;
  void DeleteMember(uint32_t handle) override;
  uint32_t GetSlotFlags(uint32_t handle) override;
  void SetSlotFlags(uint32_t handle, uint32_t flags) override;
  uint32_t GetSlotFlags2(uint32_t handle) override;
  void SetSlotFlags2(uint32_t handle, uint32_t flags) override;

  // Whether the members were made (for tests).
  bool IsFilled() const { return m_filled; }

  // Every named call makes a holder and the next call of the name lets the
  // previous one go: their memory is kept for reuse.
  static void *operator new(size_t size);
  static void operator delete(void *block) noexcept;

 private:
  // Up to this many arguments are kept inside the holder; more in a block
  // of the cell allocator.
  static constexpr int kInlineArguments = 4;

  // The values taken at a call. A plain record: a takeover sets the
  // previous call's values aside by copying it.
  struct Captured {
    int count;    // the call's argument count
    int taken;    // how many values are copied so far
    CVar *block;  // more than kInlineArguments: a block of the cell allocator
    CVar inlineValues[kInlineArguments];
    CVar *Values() { return block ? block : inlineValues; }
  };

  // Nothing has asked or changed it since its call: only its members (which
  // fill it) and these states of the bag can be changed from outside.
  bool IsFresh() const;

  // Makes the members the call's bags would have had: "length" and the
  // elements in the inner bag, "arguments" (reported protected) here.
  void Fill();
  // Room for `argc` values, none taken yet.
  void StartCapture(int argc);
  static void ReleaseCaptured(Captured &captured);

  int16_t m_lengthName;
  int16_t m_argumentsName;
  int16_t m_freshClassId;  // the bag's class when it was made
  bool m_filled = false;
  Captured m_captured;
};

// The function-name variable of a named call comes to hold the call's
// holder: the previous call's holder when it can be taken over, else a new
// one. `lengthName` and `argumentsName` are the member names' ids.
void BuildArgumentsHolder(CVar &variable, int argc, const CVar *arguments, int16_t lengthName, int16_t argumentsName);
