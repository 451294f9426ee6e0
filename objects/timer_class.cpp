// The Timer class: its table of slots, its system timers and callback, its
// class descriptor and its constructor.
#include "objects/timer_class.h"

#include <cmath>
#include <vector>

#include "foundation/frame_window_handles.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/event_firing.h"
#include "objects/extern_function.h"
#include "foundation/interface_ids.h"
#include "objects/property_ids.h"
#include "objects/property_rows.h"
#include "platform/win32/user/timer.h"

namespace {

// The timer table: an entry holds its timer, or, while it is free, the index
// of the next free entry.
struct TimerSlot {
  CKoralTimer *timer = nullptr;
  int32_t nextFree = -1;
};
std::vector<TimerSlot> timerTable;
int32_t freeHead = -1;

int32_t TakeSlot(CKoralTimer *timer) {
  if (freeHead >= 0) {
    const int32_t slot = freeHead;
    freeHead = timerTable[static_cast<size_t>(slot)].nextFree;
    timerTable[static_cast<size_t>(slot)] = TimerSlot{timer, -1};
    return slot;
  }
  timerTable.push_back(TimerSlot{timer, -1});
  return static_cast<int32_t>(timerTable.size() - 1);
}

void GiveBack(int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= timerTable.size()) return;  // the table was emptied first
  timerTable[static_cast<size_t>(slot)] = TimerSlot{nullptr, freeHead};
  freeHead = slot;
}

// The system timer `id` elapsed: timer id - 1 fires onTimer.
void CALLBACK TimerCallback(HWND, UINT, UINT_PTR id, DWORD) {
  if (id == 0 || id > timerTable.size()) return;
  CKoralTimer *timer = timerTable[id - 1].timer;
  if (!timer) return;
  ISupports *face = timer->GetScriptObject();
  FireOnTimer(face);
  face->Release();
}

}  // namespace

CKoralTimer::CKoralTimer() : m_slot(TakeSlot(this)) {}

CKoralTimer::~CKoralTimer() {
  SwitchOff();
  GiveBack(m_slot);
}

void *CKoralTimer::GetInterface(int id) {
  return id == IID_ITimerProps ? static_cast<ITimerProps *>(this) : nullptr;
}

void CKoralTimer::SwitchOn() {
  // The period in whole milliseconds; the window layer holds it between
  // its minimum and maximum.
  const long double milliseconds = std::trunc(m_interval * 1000);
  const UINT period = milliseconds <= 0               ? 0
                      : milliseconds >= 4294967295.0L ? 0xFFFFFFFFu
                                                      : static_cast<UINT>(milliseconds);
  HWND client = GetFrameClientWindow();
  // Without the frame's client window no system timer can carry the slot's
  // identifier, so the timer stays off.
  m_timerId = client ? SetTimer(client, static_cast<UINT_PTR>(m_slot) + 1, period, &TimerCallback) : 0;
  if (m_timerId) m_enabled = 1;
}

void CKoralTimer::SwitchOff() {
  if (!m_enabled) return;
  m_enabled = 0;
  if (HWND client = GetFrameClientWindow()) KillTimer(client, static_cast<UINT_PTR>(m_slot) + 1);
  m_timerId = 0;
}

long double CKoralTimer::Interval(long double value, int set) {
  if (set) {
    const int32_t wasEnabled = m_enabled;
    SwitchOff();
    m_interval = value;
    if (wasEnabled) SwitchOn();
  }
  return m_interval;
}

int32_t CKoralTimer::Enabled(int32_t value, int set) {
  if (set && (value != 0) != (m_enabled != 0)) {
    if (value)
      SwitchOn();
    else
      SwitchOff();
  }
  return m_enabled;
}

// ---- The class descriptor ----

namespace {
PropertyDescriptor intervalRow = PlainPropertyRow(kPropIdTimerInterval, "interval", kPropTypeNumber, 0, IID_ITimerProps,
                                                  Accessor<&ITimerProps::Interval>);
PropertyDescriptor enabledRow = PlainPropertyRow(kPropIdTimerEnabled, "enabled", kPropTypeLogical, 0, IID_ITimerProps,
                                                 Accessor<&ITimerProps::Enabled>);
PropertyDescriptor *const timerProperties[] = {&ClassNameRow, &intervalRow, &enabledRow, nullptr};
MethodDescriptor timerClassNoMethods[] = {{0, nullptr, 0, nullptr, nullptr}};
constexpr int32_t timerEvents[] = {43, kEndOfEvents};  // onTimer
const ClassDescriptor timerClass = {"Timer", timerProperties, timerClassNoMethods, timerEvents};

constexpr int32_t timerClassConstructorTypes[] = {kTypeObject};
const BuiltinDescriptor timerClassConstructorRecord = {"Timer::Timer", NativeEntryOf(&NewTimer), 1, timerClassConstructorTypes};
}  // namespace

extern const bool timerClassRegistered;
const bool timerClassRegistered = RegisterBuiltinDescriptor(timerClassConstructorRecord);

const ClassDescriptor &TimerClass() { return timerClass; }

ISupports *CKoralTimer::GetScriptObject() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, timerClass, classMap);
}

ISupports *NewTimer() {
  auto *timer = new CKoralTimer;
  return HandOverToFace(*timer, timer->GetScriptObject());
}

void FreeTimerTable() {
  timerTable.clear();
  freeHead = -1;
}
