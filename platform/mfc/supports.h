// The root of every reference-counted run-time object. An object answers
// interface queries by number (`GetInterface`) and lives while it holds
// references: `CSupports` counts them, `CSupports1` serves objects that have
// exactly one owner. Holders of an interface pointer keep the object alive
// through a reference on the object, never on the interface.
#pragma once

#include <cstdint>

class ISupports {
 public:
  // The part of the object that implements interface number `id`, or null.
  // Never adds a reference.
  virtual void *GetInterface(int id) = 0;
  // Adds one reference; returns the new count.
  virtual int32_t AddRef() = 0;
  // Drops one reference; returns the new count. At zero the object destroys
  // itself.
  virtual int32_t Release() = 0;
  virtual ~ISupports() = default;
};

// The part of `object` for interface `id`, typed; null when not answered.
template <typename T>
T *GetInterfaceAs(ISupports *object, int id) {
  return object ? static_cast<T *>(object->GetInterface(id)) : nullptr;
}

class CSupports : public ISupports {
 public:
  CSupports() = default;
  CSupports(const CSupports &) = delete;
  CSupports &operator=(const CSupports &) = delete;

  // Knows no number; every class overrides it.
  void *GetInterface(int id) override;
  int32_t AddRef() override;
  int32_t Release() override;

 protected:
  // An object whose clean-up may take and drop references of its own sets its
  // count to this first, so that those never bring it to zero a second time.
  static constexpr int32_t kCountDuringCleanup = 10000;

  // The creator owns the first reference.
  int32_t m_refCount = 1;
};

// Hands a new object over to its script face: the creator's reference goes,
// and the face, which holds the object, is what the caller gets.
inline ISupports *HandOverToFace(CSupports &object, ISupports *face) {
  object.Release();
  return face;
}

class CSupports1 : public ISupports {
 public:
  CSupports1() = default;
  CSupports1(const CSupports1 &) = delete;
  CSupports1 &operator=(const CSupports1 &) = delete;

  void *GetInterface(int id) override;
  // Does nothing; returns 0.
  int32_t AddRef() override;
  // Destroys the object at once; returns 0.
  int32_t Release() override;
};
