// What the VBX wrapper needs of the VBX control it wraps and of the form
// window around it: the control's `IVBControl` operations (interface 46;
// the control also answers 52 with its host class value), the wrapper's own
// `IVBDispatch` (interface 75), and the form window's state (interface 10).
#pragma once

#include "platform/vbx/vbx_host.h"

#include <cstddef>
#include <cstdint>

struct CVar;

// Interface 46, in slot order; the slots between belong to the control
// alone.
class IVBControl {
 public:
  // Slot 0: the choices of property n, each ended by NUL, then an empty one.
  virtual const char *PropertyEnumList(int property) = 0;
  // Slot 1: the reference to the saved property block; a set checks it.
  virtual const char *VBStream(const char *value, int set) = 0;
  // Slot 2: the VBX class name.
  virtual const char *ClassName() = 0;
  // Slot 3: a notice from the opcodes (2 after a constructor ran).
  virtual void ObjectOperation(int code) = 0;
  // Slot 5: mode 1 runs property n's editor; mode 0 tells whether it has
  // one; mode 2 whether its values are a list.
  virtual int RunPropertyEditor(int mode, int property) = 0;
  // Slots 6, 9 and 10: the methods AddItem, Refresh and RemoveItem, each
  // answering the host's result.
  virtual int32_t AddItem(const CVar *item, int32_t index) = 0;
  virtual int32_t Refresh() = 0;
  virtual int32_t RemoveItem(int32_t index) = 0;
  // Slots 11 to 14: host units (twips) to form units and back.
  virtual long double TwipsToCharWidth(int32_t twips) = 0;
  virtual long double TwipsToCharHeight(int32_t twips) = 0;
  virtual int32_t CharWidthToTwips(long double width) = 0;
  virtual int32_t CharHeightToTwips(long double height) = 0;
  // Slot 15: the parameter names of event n, comma-separated.
  virtual void EventParameterNames(int event, char *buffer, size_t size) = 0;
  // Slot 17: the host control, made first when needed.
  virtual HCTL HostControl() = 0;
  // Slot 19: whether typed characters stay with the form (true) or reach
  // the hosted control.
  virtual int32_t FormGetsKeys(int32_t value, int set) = 0;
  // The control library the class came from, as its load line names it.
  virtual const char *LibraryFileName() = 0;

 protected:
  ~IVBControl() = default;
};

// Interface 75.
class IVBDispatch {
 public:
  // With set non-zero the text conversion flag becomes value; the flag.
  virtual int32_t TextConversion(int32_t value, int set) = 0;
  // Writes the value into the property of standard index 0 (the name).
  virtual void SetDefaultValue(const CVar &cell) = 0;
  // Whether the control's events may run now.
  virtual int EventsEnabled() = 0;

 protected:
  ~IVBDispatch() = default;
};

// Interface 10 of a form window: its state byte.
class IFormWindowState {
 public:
  virtual uint8_t FormStateByte() = 0;

 protected:
  ~IFormWindowState() = default;
};
// Bit of the state byte: design-only properties are read-only now.
constexpr uint8_t kFormStateDesignLocked = 0x4;
