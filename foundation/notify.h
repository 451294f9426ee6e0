// Change notification: an object announces that its properties changed, or
// that it is going away, to the subscribers of its `CNotify`. A subscriber
// gives a callback, a target and a kind mask; delivery calls the callback with
// (target, owner, code) in subscription order.
#pragma once

#include "platform/mfc/supports.h"

#include <memory>
#include <vector>

// Kind bits of a subscription.
constexpr int kNotifyChanges = 0x1;
constexpr int kNotifyOwnerGone = 0x2;
constexpr int kNotifySuspended = 0x8000;  // kept for the subscriber, not read by delivery

using NotifyCallback = void (*)(void *target, ISupports *owner, int code);

class INotify {
 public:
  // Returns the subscription index; a freed index is reused first.
  virtual int Advise(int kind, NotifyCallback callback, void *target) = 0;
  virtual void Unadvise(int index) = 0;
  // resume non-zero clears the suspended mark, zero sets it.
  virtual void Suspend(int index, int resume) = 0;
  // 1 when every slot is free.
  virtual int IsEmpty() = 0;
  // Calls every change subscriber with the code with bit 0 set.
  virtual void Notify(int code) = 0;
  // Calls every owner-gone subscriber with code 2.
  virtual void NotifyOwnerGone() = 0;

 protected:
  ~INotify() = default;
};

class CNotify : public CSupports1, public INotify {
 public:
  // `owner` is the object whose changes are announced; it is not counted.
  explicit CNotify(ISupports *owner) : m_owner(owner) {}

  void *GetInterface(int id) override;
  int Advise(int kind, NotifyCallback callback, void *target) override;
  void Unadvise(int index) override;
  void Suspend(int index, int resume) override;
  int IsEmpty() override;
  void Notify(int code) override;
  void NotifyOwnerGone() override;

 private:
  struct Sink {
    NotifyCallback callback;
    void *target;  // not counted
    int kind;
  };
  void Deliver(int kindBit, int code);

  ISupports *m_owner;
  std::vector<std::unique_ptr<Sink>> m_sinks;  // a null entry is a free slot
};
