// The native-object wrapper's hold on its object: the counted reference, the
// interface forwarding, and the order of letting go when it closes or dies.
#include "objects/auto_dispatch.h"

CAutoDispatch::CAutoDispatch(ISupports *native, CAutoDispatch **nativeLink)
    : m_native(native), m_nativeLink(nativeLink) {
  m_native->AddRef();
}

CAutoDispatch::~CAutoDispatch() {
  m_refCount = kCountDuringCleanup;
  if (!IsReleased()) LetGoOfNative();
}

void *CAutoDispatch::GetInterface(int id) {
  if (void *part = CBDispatchBag::GetInterface(id)) return part;
  if (!IsReleased() && m_native) return m_native->GetInterface(id);
  return nullptr;
}

void CAutoDispatch::Close() {
  if (IsReleased()) return;
  AddRef();
  LetGoOfNative();
  CBDispatchBag::Close();
  Release();
}

void CAutoDispatch::LetGoOfNative() {
  ISupports *native = m_native;
  if (!native) return;
  m_native = nullptr;
  if (m_nativeLink && *m_nativeLink == this) *m_nativeLink = nullptr;
  native->Release();
}

ISupports *WrapperOf(ISupports *native, CAutoDispatch *&wrapper) {
  if (wrapper) {
    wrapper->AddRef();
    return wrapper;
  }
  wrapper = new CAutoDispatch(native, &wrapper);
  return wrapper;
}
