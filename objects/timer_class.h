// The script class "Timer": fires its onTimer event every `interval` seconds
// while `enabled` is true. Each running timer is a system timer of the main
// frame's client window, identified by its slot in the run's timer table
// plus one; the timer callback finds the timer by that identifier and fires
// the event, which queues the handler as a script task.
#pragma once

#include "platform/mfc/supports.h"
#include "platform/win32/types.h"

#include <cstdint>

class CAutoDispatch;
struct ClassDescriptor;

// Interface 42, in slot order.
class ITimerProps {
 public:
  // The period in seconds; setting restarts a running timer with it.
  virtual long double Interval(long double value, int set) = 0;
  // Setting true sets the system timer; only when the system gives it does
  // the flag become true.
  virtual int32_t Enabled(int32_t value, int set) = 0;

 protected:
  ~ITimerProps() = default;
};

class CKoralTimer : public CSupports, public ITimerProps {
 public:
  // Takes a slot of the timer table: the last freed one, else a new one.
  CKoralTimer();
  // Switches the timer off and gives its slot back.
  ~CKoralTimer() override;

  void *GetInterface(int id) override;
  long double Interval(long double value, int set) override;
  int32_t Enabled(int32_t value, int set) override;

  int32_t Slot() const { return m_slot; }
  // The script face, made on first use, with a reference for the caller.
  ISupports *GetScriptObject();

 private:
  void SwitchOn();
  void SwitchOff();

  long double m_interval = 10;
  int32_t m_enabled = 0;
  int32_t m_slot;
  UINT_PTR m_timerId = 0;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the timer
};

const ClassDescriptor &TimerClass();
// "Timer::Timer": a new timer's face.
ISupports *NewTimer();
// Empties the timer table (the run time's final clean-up).
void FreeTimerTable();
