// `COrvikPane`, a control that holds other controls: a framed rectangle
// whose children are listed in its own control list while they belong to
// its form. On a report page it renders its children inside its rectangle
// through the report container core, then its border. Nothing in the
// system makes a pane: no script class or palette entry offers one.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/control_container.h"
#include "forms/panel_object.h"
#include "forms/report_container_core.h"

class COrvikPane final : public COrvikPanelObject, public IControlContainer, public CRepContainerCore {
 public:
  // Enters the pane into `owner`'s list, as every control.
  COrvikPane(IControlContainer *owner, int16_t nameId);
  ~COrvikPane() override;

  // 49 the core, 129 the child list; the rest as every control.
  void *GetInterface(int id) override;

  // ---- IControlContainer: the children; units and the form are the
  // owner's ----
  int32_t GetControlCount() override { return static_cast<int32_t>(m_children.size()); }
  COrvikPanelObject *GetControl(int32_t index) override;
  int IsReportContainer() override { return 0; }
  void AddControl(COrvikPanelObject *control) override;
  int32_t MoveControlOrder(int32_t from, int32_t to) override;
  void RemoveEntryAt(int32_t index) override;
  int32_t FindControlIndex(COrvikPanelObject *control) override;
  int32_t GetScrollX() override { return 0; }
  int32_t GetScrollY() override { return 0; }
  int32_t GetRowHeight() override { return 14; }
  int32_t GetCharWidth() override { return 8; }
  int HasControlNamed(const char *name) override;
  int32_t GetPageNo() override { return 0; }
  ISupports *GetObjectOfView() override;
  int32_t GetMetric() override;
  int32_t UnitsToPixelsX(long double value) override;
  int32_t UnitsToPixelsY(long double value) override;
  long double PixelsToUnitsX(long double pixels) override;
  long double PixelsToUnitsY(long double pixels) override;
  ISupports *GetTopObject() override;
  int IsContainerRunning() override;
  IFormServices *GetFormServices() override;

  // The render callback: the children inside the pane's rectangle (offset
  // by the area's corner), then the border.
  int32_t RenderPane(HDC dc, const RECT &area, int32_t flags);

 private:
  IControlContainer *m_owner;
  std::vector<COrvikPanelObject *> m_children;  // owned
};
