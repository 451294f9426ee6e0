// The elements of a report page (or band): the controls placed on it, kept
// in the order they are drawn, with what a control asks of its container
// answered the report's way: measures in the report's metric and twips in
// place of a form's pixels, the report's default font as the character
// cell, and the report as the top object.
#pragma once

#include <cstdint>
#include <vector>

#include "forms/control_container.h"
#include "forms/report_container_core.h"
#include "foundation/object_key.h"
#include "platform/mfc/supports.h"
#include "reports/engine/report_measure.h"

class CReport;
class COrvikPanelObject;

// Interface 81 (also 148): where a container of report elements sits.
class IPageElementCont {
 public:
  // The member name under which the owner holds the container's script
  // object; "" when the owner holds it under none.
  virtual const char *GetName() = 0;
  // The owner's script object, borrowed.
  virtual ISupports *GetParent() = 0;

 protected:
  ~IPageElementCont() = default;
};

// A report never holds more elements in one container.
constexpr int32_t kPageElementLimit = 10000;

class CPageElementCont : public IPageElementCont,
                         public CIntKey,
                         public IControlContainer,
                         public CRepContainerCore {
 public:
  CPageElementCont() : CRepContainerCore(*static_cast<IControlContainer *>(this)) {}

  // 49, 81, 129 and 148; null for any other id.
  void *ContainerInterface(int id);

  // ---- IControlContainer ----
  int32_t GetControlCount() override { return static_cast<int32_t>(m_elements.size()); }
  COrvikPanelObject *GetControl(int32_t index) override;
  int IsReportContainer() override { return 1; }
  void AddControl(COrvikPanelObject *control) override;
  // Report elements keep the order they were placed in.
  int32_t MoveControlOrder(int32_t, int32_t) override { return GetControlCount() - 1; }
  void RemoveEntryAt(int32_t index) override;
  int32_t FindControlIndex(COrvikPanelObject *control) override;
  int32_t GetScrollX() override { return 0; }
  int32_t GetScrollY() override { return 0; }
  int32_t GetRowHeight() override { return Units().rowHeight; }
  int32_t GetCharWidth() override { return Units().charWidth; }
  int HasControlNamed(const char *name) override;
  int32_t GetPageNo() override { return 0; }
  ISupports *GetObjectOfView() override { return OwnScriptObject(); }
  int32_t GetMetric() override { return Units().metric; }
  int32_t UnitsToPixelsX(long double value) override { return ReportToTwipsX(value, Units()); }
  int32_t UnitsToPixelsY(long double value) override { return ReportToTwipsY(value, Units()); }
  long double PixelsToUnitsX(long double twips) override { return ReportFromTwipsX(twips, Units()); }
  long double PixelsToUnitsY(long double twips) override { return ReportFromTwipsY(twips, Units()); }
  // The report's script object.
  ISupports *GetTopObject() override;
  // Elements of a report being designed do not run.
  int IsContainerRunning() override;
  IFormServices *GetFormServices() override { return nullptr; }

 protected:
  ~CPageElementCont();
  // The container's own script object, borrowed.
  virtual ISupports *OwnScriptObject() = 0;
  // The report the container belongs to; null once the report went first.
  // Every measure of every element asks, so it is reached natively.
  virtual CReport *Report() = 0;
  ReportUnits Units();
  // Closes every element, last first, as the container goes.
  void CloseElements();

 private:
  std::vector<COrvikPanelObject *> m_elements;  // not owned
};
