// `CAutoDispatch`: the script face of a native object, a property bag that
// holds the native object alive and forwards the interface queries it cannot
// answer to it. Member names that the native class declares are served by
// the class map when the object's class has one; any other name is an
// ordinary bag member.
#pragma once

#include "objects/dispatch_bag.h"

class CAutoDispatch : public CBDispatchBag {
 public:
  // Adds a reference to `native`. `nativeLink` is the native object's record
  // of its wrapper (or null), cleared when the wrapper lets go of the object.
  CAutoDispatch(ISupports *native, CAutoDispatch **nativeLink);
  ~CAutoDispatch() override;

  // The bag's numbers first; then, while the wrapper is not released, the
  // native object's.
  void *GetInterface(int id) override;
  // Releases the native object, then closes the bag part.
  void Close() override;

  ISupports *NativeObject() const { return m_native; }

 private:
  void LetGoOfNative();

  ISupports *m_native;
  CAutoDispatch **m_nativeLink;
};

// The wrapper that `wrapper` records for `native`, made when there is none,
// with a reference for the caller.
ISupports *WrapperOf(ISupports *native, CAutoDispatch *&wrapper);
