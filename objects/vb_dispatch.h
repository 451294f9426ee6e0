// The script face of a VBX control: a wrapper of class "VBControl" that also
// publishes every property and event of the control's VBX model under its
// own name. Reading or writing such a member converts between script values
// and the host's raw property values; array properties are indexable bags of
// their own (`CVBPropArray`); VBX events run script handlers through the
// task queue (`FireVBXEvent`).
#pragma once

#include "objects/auto_dispatch.h"
#include "objects/vb_control.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CVBPropArray;

// VBX member handles: kind 3, then an array property's or an event's bit.
constexpr uint32_t kHandleVbx = 0x30000;
constexpr uint32_t kHandleVbxArray = 0x4000;
constexpr uint32_t kHandleVbxEvent = 0x8000;
constexpr uint32_t kHandleKindVbx = 3;

// A raw value on its way to the host: a text travels as the address of a
// copy kept here.
struct VbxRawValue {
  VBXVALUE scalar = 0;
  std::string text;
  bool isText = false;
  bool write = true;  // false for types that take nothing
  VBXVALUE Raw() const { return isText ? reinterpret_cast<VBXVALUE>(text.c_str()) : scalar; }
};

class CVBDispatch : public CAutoDispatch, public IVBDispatch {
 public:
  // `control` answers 46 (IVBControl) and 52 (its host class value). The
  // class map is the "VBControl" class's unless the control's floor gives
  // its own (one that starts from the same rows).
  explicit CVBDispatch(ISupports *control, CDispatchMap *classMap = nullptr);
  ~CVBDispatch() override;

  // 75 the IVBDispatch part; otherwise as the wrapper answers.
  void *GetInterface(int id) override;

  // ---- IBDispatch ----
  int FindMember(int32_t key, uint32_t *handle, uint32_t flags) override;
  void GetValue(uint32_t handle, CVar &cell) override;
  void PutValue(uint32_t handle, const CVar &cell) override;
  ISupports *NewEnumerator() override;
  // Closes and lets go of the array bags, then closes the wrapper.
  void Close() override;
  void ObjectOperation(int code) override;

  // ---- IVBDispatch ----
  int32_t TextConversion(int32_t value, int set) override;
  void SetDefaultValue(const CVar &cell) override;
  int EventsEnabled() override;

  // ---- For the array bags, the enumerator and event firing ----
  // Raise 281 once the wrapper is released.
  HCTL Control();
  IVBControl &VBControl();
  // A raw value of property `property` as a script value, and back.
  void RawToValue(int property, VBXVALUE raw, CVar &cell);
  VbxRawValue ValueToRaw(int property, const CVar &cell);
  // VBX members by name key.
  const std::map<int32_t, uint32_t> &VbxMembers() const { return m_vbxMembers; }
  static bool IsVbxHandle(uint32_t handle) { return HandleKind(handle) == kHandleKindVbx; }
  // The host property index of a property or array property handle.
  int PropertyOfHandle(uint32_t handle);
  static int EventOfHandle(uint32_t handle) { return static_cast<int>(handle & 0x7FFF); }
  // The handler of event n (a code block handle or a function name id; 0
  // for none).
  uint32_t HandlerOf(int event) const { return m_handlers[event]; }
  int EventCount() const { return static_cast<int>(m_handlers.size()); }

 private:
  void GetEvent(int event, CVar &cell);
  void PutEvent(int event, const CVar &cell);
  void PutProperty(int property, const CVar &cell);
  void ReleaseArrays();
  CVBPropArray *ArrayOfHandle(uint32_t handle);

  std::vector<uint32_t> m_handlers;   // one per VBX event
  IVBControl *m_control;              // the native object's part, not counted
  int16_t m_arrayCount = 0;
  std::vector<CVBPropArray *> m_arrays;  // counted
  int32_t m_convertText = 1;
  std::map<int32_t, uint32_t> m_vbxMembers;
};

// An array property of a VBX control as a bag whose elements are the
// property's elements.
class CVBPropArray : public CBDispatchBag {
 public:
  // `owner` is not counted: it closes this bag before it goes.
  CVBPropArray(CVBDispatch *owner, int16_t property);

  int FindElement(int indexCount, const CVar *indexes, uint32_t *handle, uint32_t flags) override;
  void GetValue(uint32_t handle, CVar &cell) override;
  void PutValue(uint32_t handle, const CVar &cell) override;
  int16_t PropertyIndex() const { return m_property; }

 private:
  CVBDispatch *m_owner;
  int16_t m_property;
};

// The report of an event, as the host sends it to the form window.
// Queues the handler of the reported event with the control's script object
// as `this`; nothing when the wrapper is gone, its events are not enabled or
// the event has no handler.
void FireVBXEvent(const VBXEVENTREPORT &report);

// The "VBControl" class, and its `Translate` row for a fuller class made
// by the floor of the form controls.
const ClassDescriptor &VBControlClass();
PropertyDescriptor &VBControlTranslateRow();
