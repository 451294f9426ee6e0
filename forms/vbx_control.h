// `COrvikVBControl`: a control of a VBX library on a form, hosted through the
// VBX host. Its window is the hosted control's own; its script object is a
// "VBControl" wrapper that also publishes the class's VBX properties and
// events; its saved property values travel in the form's binary stream
// (`VBStream`). The hosted control is made once the form has finished
// loading the control (its constructor ran), under the form's window, or
// under the hidden parking window while the form has none; it moves under
// the form's window when that appears.
#pragma once

#include <cstdint>
#include <string>

#include "forms/panel_object.h"
#include "objects/class_descriptor.h"
#include "objects/vb_control.h"

class CVBDispatch;

// A VBX class the program knows: the script class of that name makes its
// controls.
struct VbxClassRecord {
  std::string className;
  std::string libraryName;
  HVBXCLASS classValue = nullptr;
};

class COrvikVBControl final : public COrvikPanelObject, public IVBControl {
 public:
  COrvikVBControl(IControlContainer *container, int16_t nameId, const VbxClassRecord &cls);
  ~COrvikVBControl() override;

  // 29 the host control field, 46 IVBControl, 52 the class value, 54 the
  // control, 128 its paint view; the rest as every control answers.
  void *GetInterface(int id) override;

  // The wrapper over the control, entered in the control table at the
  // control's index; it holds the control's only reference.
  ISupports *NewScriptFace();

  // ---- IVBControl ----
  const char *PropertyEnumList(int property) override;
  // The reference to the saved block. Reading writes the hosted control's
  // values into the form's binary stream (309 when the host saves none; an
  // empty reference when it saves 0 bytes); writing checks that the file
  // holds a saved block at the offset (349 with the file name, the old
  // reference kept) and makes the hosted control again from it.
  const char *VBStream(const char *value, int set) override;
  const char *ClassName() override { return m_class.className.c_str(); }
  // 2 (the control's constructor ran): the form has loaded the control.
  void ObjectOperation(int code) override;
  int RunPropertyEditor(int mode, int property) override;
  int32_t AddItem(const CVar *item, int32_t index) override;
  int32_t Refresh() override;
  int32_t RemoveItem(int32_t index) override;
  // Twips along x against the form's character width, along y against its
  // row height.
  long double TwipsToCharWidth(int32_t twips) override;
  long double TwipsToCharHeight(int32_t twips) override;
  int32_t CharWidthToTwips(long double width) override;
  int32_t CharHeightToTwips(long double height) override;
  // The first word of each of the event's parameter declarations, joined
  // by commas, at most size - 2 characters.
  void EventParameterNames(int event, char *buffer, size_t size) override;
  HCTL HostControl() override;
  int32_t FormGetsKeys(int32_t value, int set) override;
  const char *LibraryFileName() override { return m_class.libraryName.c_str(); }

  // ---- The control on its form ----
  // The window may exist now: the hosted control is made when the form has
  // loaded the control, else moved under the form's window when parked.
  void CreateControlWindow() override;
  // The hosted control goes (a parked one too), with its window.
  void DestroyControlWindow() override;
  // The form window tears its controls down: the hosted control goes unless
  // it is parked.
  void DestroyVbx();
  // Makes the hosted control (again, when forced: then under the parking
  // window).
  void CreateVbx(bool force);
  // The host decides: when the control's window answers that it does, the
  // control's "visible" property, else not shown.
  bool IsVbxVisible();
  // Design drawing: a white box framed in the window-frame colour.
  void Paint(HDC dc, int mode) override;
  // Typed characters reach the hosted control only when FormGetsKeys is
  // false; WM_CLOSE closes the script object first.
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The host changed the control's values: its script object hears of it
  // (not while a property editor runs).
  void NotifyChanged();

  int32_t ControlIndex() const { return m_index; }
  bool IsCreated() const { return m_created; }
  bool IsParked() const { return m_parked; }
  // A control of zero width gets the width the host gives for its class.
  void ApplyDefaultSize();
  const std::string &StreamReference() const { return m_vbStream; }

 private:
  // The saved block the reference names as a host form file; null when
  // there is no reference or it cannot be read.
  HFORMFILE ReadSavedState();
  // Whether the file before the reference's last blank holds a saved block
  // at the offset after it.
  static bool CheckVBStream(const std::string &reference);
  // The hosted control and its window go.
  void DestroyHosted();
  HWND FormOwnerWindow();
  int32_t CharWidth();
  int32_t CharHeight();

  int32_t m_index;
  HCTL m_host = nullptr;
  std::string m_vbStream;
  VbxClassRecord m_class;
  bool m_formLoaded = false;
  bool m_created = false;
  bool m_parked = false;
  int32_t m_formGetsKeys = 1;
  bool m_editorRunning = false;
  CVBDispatch *m_wrapper = nullptr;  // not counted: it holds the control
};

// The hosted control's script object by control index (event firing);
// null when none.
ISupports *GetVbxScriptObject(int32_t index);
// The "VBControl" class of form controls: the object model's rows with the
// geometry, name, page, VBStream and FormGetsKeys, and the methods.
const ClassDescriptor &VBControlFormClass();
// The host reported a change of a hosted control's values.
void NotifyVbxChanged(HCTL host);
// The hidden window that hosted controls wait under while their form has
// no window ("KoralWIN_LIMBO"); made on first use.
HWND GetVbxLimboWindow();
// Messages 1027 (a record moved) and 1028 (a record move begins) to the
// program's special data control, when one exists.
void VbxHostDataMessage(UINT message);
