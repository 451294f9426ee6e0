// What a control asks of the form, pane or report page that holds it
// (interface 129): its place in the container's control list, the scale
// unit and its conversions, the character cell, the scroll offsets, the
// current page and the script objects of the container. The operations of
// the container's windows (host and owner windows, drop-down lists,
// brushes, painting, focus) come with the windows.
#pragma once

#include <cstdint>

#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"

class COrvikPanelObject;
class IFormServices;
class IControlWindowHost;

class IControlContainer {
 public:
  virtual int32_t GetControlCount() = 0;
  // Null past the end.
  virtual COrvikPanelObject *GetControl(int32_t index) = 0;
  virtual int IsReportContainer() = 0;
  // Appends the control; a listed control of the same name (not -1) is
  // destroyed first.
  virtual void AddControl(COrvikPanelObject *control) = 0;
  // Moves the control at `from` before the one at `to`; returns the last
  // index. Nothing moves when either is out of range or they are equal.
  virtual int32_t MoveControlOrder(int32_t from, int32_t to) = 0;
  // Takes entry n out of the list without destroying the control.
  virtual void RemoveEntryAt(int32_t index) = 0;
  // -1 when absent or null.
  virtual int32_t FindControlIndex(COrvikPanelObject *control) = 0;
  virtual int32_t GetScrollX() = 0;
  virtual int32_t GetScrollY() = 0;
  virtual int32_t GetRowHeight() = 0;
  virtual int32_t GetCharWidth() = 0;
  // Whether a control has the name; a name never interned is no control's
  // and stays out of the name table.
  virtual int HasControlNamed(const char *name) = 0;
  virtual int32_t GetPageNo() = 0;
  // The container's property bag (the form's script object), not counted.
  virtual ISupports *GetObjectOfView() = 0;
  virtual int32_t GetMetric() = 0;
  virtual int32_t UnitsToPixelsX(long double value) = 0;
  virtual int32_t UnitsToPixelsY(long double value) = 0;
  virtual long double PixelsToUnitsX(long double pixels) = 0;
  virtual long double PixelsToUnitsY(long double pixels) = 0;
  // The form's script object, not counted.
  virtual ISupports *GetTopObject() = 0;
  // Whether the form that shows the controls runs (not designed).
  virtual int IsContainerRunning() = 0;
  // The form that shows the controls; null for a container that is none.
  virtual IFormServices *GetFormServices() = 0;
  // The form window's side of the controls' windows; none until the
  // container has windows.
  virtual IControlWindowHost *GetWindowHost() { return nullptr; }
  // Paints what the form shows behind the control's window into the
  // window's device context: its background picture, else its colour. A
  // container that is no form paints nothing.
  virtual void PaintControlBackground(COrvikPanelObject *, HDC) {}
  // The control that holds this container's controls (a pane); null for
  // the form itself, the top of the tab order.
  virtual COrvikPanelObject *GetOwningControl() { return nullptr; }
  // The brush of what lies behind the container's controls when the
  // container has a colour of its own (a pane's); null: the form's.
  virtual HBRUSH GetBackgroundBrush() { return nullptr; }

 protected:
  ~IControlContainer() = default;
};
