// `COrvikPanelAg`: a control's aggregate, with the properties and methods
// every control shares besides geometry, colour, text and value: its name,
// id, page, visibility, enabling, help and status texts, and the methods
// release and move. It lives inside its control and counts on it.
#pragma once

#include <cstdint>
#include <string>

#include "data/access/rowset_notify.h"
#include "foundation/object_key.h"
#include "foundation/window_lock_manager.h"
#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"

class CMethodArguments;
class COrvikPanelObject;
class IControlContainer;

// Interface 25 (the operations of controls without windows; the window
// handle, the keyboard and the clipboard methods come with control
// windows).
class IControlAggregateProps {
 public:
  // The container's script object, not counted.
  virtual ISupports *Parent() = 0;
  virtual ISupports *Form() = 0;
  virtual int32_t TabStop(int32_t value, int set) = 0;
  // A change sets borderStyle: 0 with a border, 3 without.
  virtual int32_t Border(int32_t value, int set) = 0;
  // The control after this one in tab order (the first after the last);
  // a set moves this control to the given control's place (126 for
  // anything that is not a control of the same form).
  virtual ISupports *Before(ISupports *value, int set) = 0;
  virtual const char *HelpID(const char *value, int set) = 0;
  virtual const char *HelpFile(const char *value, int set) = 0;
  // Kept within -32765..32765.
  virtual int32_t ID(int32_t value, int set) = 0;
  virtual const char *StatusMessage(const char *value, int set) = 0;
  virtual int32_t Enabled(int32_t value, int set) = 0;
  virtual int32_t Visible(int32_t value, int set) = 0;
  virtual int32_t OldStyle(int32_t value, int set) = 0;
  // 0 to 255, else 192.
  virtual int32_t PageNo(int32_t value, int set) = 0;
  virtual int32_t MousePointer(int32_t value, int set) = 0;
  virtual int32_t Group(int32_t value, int set) = 0;
  virtual int32_t CUATab(int32_t value, int set) = 0;
  virtual int32_t SpinOnly(int32_t value, int set) = 0;
  virtual const char *SpeedTip(const char *value, int set) = 0;
  // 7 gives the client-edge style, 8 the modal frame.
  virtual int32_t BorderStyle(int32_t value, int set) = 0;
  virtual int32_t ReservedSlot() = 0;
  // An identifier of at most 33 characters (else 105) that no other member
  // of the container's object has (else 145).
  virtual const char *Name(const char *value, int set) = 0;
  virtual int32_t SpareValue(int32_t value, int set) = 0;
  // 1 when the control's script object closed, 0 without one.
  virtual int32_t ReleaseControl() = 0;
  // Without windows the control becomes its form's current control.
  virtual int32_t Focus() = 0;
  // Marks the form's member named after the control as made by the form's
  // constructor; 1.
  virtual int32_t MarkFormMember() = 0;
  // left, then optionally top, width and height (58 "1" without any, 59
  // "4" for more).
  virtual int32_t Move(const CMethodArguments &arguments) = 0;

 protected:
  ~IControlAggregateProps() = default;
};

// Interface 141: what the report engine asks of an element it renders.
class IRender {
 public:
  // Paints the element into the device context's area; 1 when done. An
  // element may set the area's bottom to how far it reached.
  virtual int32_t Render(HDC dc, RECT &rect, int32_t first, int32_t second) = 0;
  virtual int32_t HasMoreOutput() = 0;
  virtual void ResetRender() = 0;
  virtual int32_t Fixed(int32_t value, int set) = 0;
  // The element's rectangle in twips (left, top, right, bottom).
  virtual void RenderRect(RECT &rect, int set) = 0;
  virtual int32_t VariableHeight(int32_t value, int set) = 0;
  virtual void PreEvaluate() = 0;
  virtual int32_t IsBlank() = 0;

 protected:
  ~IRender() = default;
};

// The painter of a control kind for report output.
using ControlRenderCallback = int32_t (*)(COrvikPanelObject &control, HDC dc, const RECT &rect, int32_t first,
                                          int32_t second);

// Interface 88.
class IWndPosition {
 public:
  // left from `left`, top from `top`; with `resize` also the width and
  // height that the corners span, both corners counted.
  virtual void SetPositionFromCorners(long double top, long double left, long double bottom, long double right,
                                      int resize) = 0;

 protected:
  ~IWndPosition() = default;
};

// Interface 45.
class IClose {
 public:
  virtual int32_t CanClose() = 0;
  virtual void CloseNotify() = 0;

 protected:
  ~IClose() = default;
};

class COrvikPanelAg final : public ISupports,
                            public IKey,
                            public IControlAggregateProps,
                            public ILockObjectOverload,
                            public IWndPosition,
                            public IClose,
                            public IRender,
                            public IRowSetNotifiee {
 public:
  explicit COrvikPanelAg(COrvikPanelObject &control) : m_control(control) {}

  void *GetInterface(int id) override;
  int32_t AddRef() override;
  int32_t Release() override;

  ISupports *Parent() override;
  ISupports *Form() override;
  int32_t TabStop(int32_t value, int set) override;
  int32_t Border(int32_t value, int set) override;
  ISupports *Before(ISupports *value, int set) override;
  const char *HelpID(const char *value, int set) override { return Stored(m_helpId, value, set); }
  const char *HelpFile(const char *value, int set) override { return Stored(m_helpFile, value, set); }
  int32_t ID(int32_t value, int set) override;
  const char *StatusMessage(const char *value, int set) override;
  int32_t Enabled(int32_t value, int set) override;
  int32_t Visible(int32_t value, int set) override;
  int32_t OldStyle(int32_t value, int set) override;
  int32_t PageNo(int32_t value, int set) override;
  int32_t MousePointer(int32_t value, int set) override;
  int32_t Group(int32_t value, int set) override;
  int32_t CUATab(int32_t value, int set) override;
  int32_t SpinOnly(int32_t value, int set) override;
  const char *SpeedTip(const char *value, int set) override { return Stored(m_speedTip, value, set); }
  int32_t BorderStyle(int32_t value, int set) override;
  int32_t ReservedSlot() override { return 0; }
  const char *Name(const char *value, int set) override;
  int32_t SpareValue(int32_t value, int set) override {
    if (set) m_spareValue = value;
    return m_spareValue;
  }
  int32_t ReleaseControl() override;
  int32_t Focus() override;
  int32_t MarkFormMember() override;
  int32_t Move(const CMethodArguments &arguments) override;

  // ---- IKey: the control's place in its container ----
  int32_t GetKeyKind() override { return 4; }
  int32_t GetKey(int32_t &key) override;
  const char *GetKeyType() override { return "FORMOBJECT"; }
  KeyCompareRoutine GetKeyCompare() override { return &CompareIntKeys; }

  // ---- ILockObjectOverload: the form, the control and their scripts ----
  void Lock() override;
  void Unlock() override;

  void SetPositionFromCorners(long double top, long double left, long double bottom, long double right,
                              int resize) override;
  // ---- IRender: a control renders through its kind's painter ----
  int32_t Render(HDC dc, RECT &rect, int32_t first, int32_t second) override;
  int32_t HasMoreOutput() override { return 0; }
  void ResetRender() override {}
  int32_t Fixed(int32_t, int) override { return 1; }
  void RenderRect(RECT &rect, int set) override;
  int32_t VariableHeight(int32_t, int) override { return 0; }
  void PreEvaluate() override {}
  int32_t IsBlank() override { return 0; }
  void SetRenderCallback(ControlRenderCallback callback) { m_renderCallback = callback; }

  int32_t CanClose() override { return 1; }
  void CloseNotify() override {}
  // 24 (the rowset closes) unlinks the control; other codes above 10 read
  // the field again; 13 and the codes up to 10 change nothing here.
  int32_t Notify(int32_t code) override;

 private:
  static const char *Stored(std::string &field, const char *value, int set) {
    if (set) field = value ? value : "";
    return field.c_str();
  }

  COrvikPanelObject &m_control;
  std::string m_helpFile;
  std::string m_helpId;
  std::string m_speedTip;
  int32_t m_cuaTab = 1;
  int32_t m_spinOnly = 0;
  int32_t m_border = 0;
  int32_t m_borderStyle = 0;
  int32_t m_mousePointer = 0;
  int32_t m_spareValue = 0;
  ControlRenderCallback m_renderCallback = nullptr;
};

// The first free default name of a control of the container: the base word
// and a counter from 1 ("button1", "button2" ...), skipping names that any
// member of the container's object or any control of it holds.
// A member made for the assignment that will hold the new control is free.
int16_t MakeUniqueControlName(const char *baseWord, IControlContainer &container, std::string &name);
bool IsControlNameTaken(const char *name, IControlContainer &container);
// Has re-linking an object's children name each control of the object's
// own after the member that holds it (the form floor's start-up).
void InstallControlRelinker();
