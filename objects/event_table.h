// The program-wide list of the 86 events that native objects fire at
// scripts. An event's name is the member name under which a script assigns
// its handler (obj.onClick); its signature gives the native argument types
// that the firing code packs into script values, and its flags the delivery
// mode. The numbers are fixed: class descriptors list their events by them.
#pragma once

#include <cstdint>

constexpr int kEventCount = 86;

// Argument and result type codes of event signatures.
constexpr int32_t kEventArgNumber = 0;   // 80-bit float
constexpr int32_t kEventArgInt32 = 1;
constexpr int32_t kEventArgInt16 = 2;
constexpr int32_t kEventArgNone = 3;     // nothing taken; the cell stays empty (also 6)
constexpr int32_t kEventArgObject = 4;
constexpr int32_t kEventArgValue = 5;    // a value cell, copied
constexpr int32_t kEventArgLogical = 7;  // 16-bit, non-zero is true
constexpr int32_t kEventArgText = 8;

// Delivery modes.
constexpr uint32_t kEventQueue = 0;
constexpr uint32_t kEventQueueReplacing = 1;  // the pending call is cancelled first
constexpr uint32_t kEventCallAtOnce = 2;

struct EventSignature {
  int32_t count;          // the result's type and the arguments'
  const int32_t *types;   // the result's type first
};

struct EventRecord {
  int32_t nameLength;  // -1 until `InitEventTable`
  const char *name;
  const EventSignature *signature;
  uint16_t helpText;   // resource text describing the parameters; 0 for none
  uint32_t flags;
};

// Fills in the name lengths and interns the 86 names. Called once at start-up
// (and again after the name table was made anew).
void InitEventTable();
const EventRecord &EventRecordOf(int event);
// The interned name of event n.
int16_t EventNameId(int event);
