// `COrvikPane`, the control behind the script class "Container": a framed
// rectangle on a form whose child controls are listed in its own control
// container (`CControlContainer`) while their windows stay children of the
// form's window. The Tab walk goes into its children and back out to the
// control after the pane. On a report page it renders its children inside
// its rectangle through the report container core, then its border.
// Nothing in the system makes a pane from a script; native code does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "forms/control_container.h"
#include "forms/panel_object.h"
#include "forms/report_container_core.h"
#include "objects/class_descriptor.h"

class CAutoDispatch;
class COrvikFont;
class COrvikPane;

// The pane's list of children, in tab and z order. It owns them: its end
// destroys the first listed child until none is left.
class CControlContainer final : public IControlContainer {
 public:
  CControlContainer(COrvikPane &pane, IControlContainer *owner) : m_pane(pane), m_owner(owner) {}
  ~CControlContainer();

  int32_t GetControlCount() override { return static_cast<int32_t>(m_children.size()); }
  // Null past the count.
  COrvikPanelObject *GetControl(int32_t index) override;
  int IsReportContainer() override { return 0; }
  // Appends without a check of the name.
  void AddControl(COrvikPanelObject *control) override { m_children.push_back(control); }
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
  // The unit and its conversions are the owner's.
  int32_t GetMetric() override { return m_owner ? m_owner->GetMetric() : 0; }
  int32_t UnitsToPixelsX(long double value) override { return m_owner ? m_owner->UnitsToPixelsX(value) : 0; }
  int32_t UnitsToPixelsY(long double value) override { return m_owner ? m_owner->UnitsToPixelsY(value) : 0; }
  long double PixelsToUnitsX(long double pixels) override { return m_owner ? m_owner->PixelsToUnitsX(pixels) : 0; }
  long double PixelsToUnitsY(long double pixels) override { return m_owner ? m_owner->PixelsToUnitsY(pixels) : 0; }
  ISupports *GetTopObject() override { return m_owner ? m_owner->GetTopObject() : nullptr; }
  int IsContainerRunning() override { return m_owner ? m_owner->IsContainerRunning() : 1; }
  IFormServices *GetFormServices() override { return m_owner ? m_owner->GetFormServices() : nullptr; }
  // The children's windows are children of the form's window.
  IControlWindowHost *GetWindowHost() override { return m_owner ? m_owner->GetWindowHost() : nullptr; }

  // The pane, to the Tab walk.
  COrvikPanelObject *GetOwningControl() override;

  // The colours of a child's window, or of the drop-down list of a select
  // among the children, set into the window's device context when the form
  // window answers its colour message: the child's colour text (the list
  // takes the pane's), the pane's background behind a text whose two
  // colours are alike, the child's system colours without a colour text.
  // False for a window that is none of the children's; `background` is the
  // colour the form makes the brush of.
  bool ChildWindowColors(HWND child, HDC dc, COLORREF &background);
  // Draws the children that are lines into the pane window's device
  // context, where the pane's window lies over the form's surface.
  void PaintContainer(HDC dc);
  // The brush of the background part of the pane's colour, kept until the
  // colour changes; null when the pane has no colour text.
  HBRUSH GetBackgroundBrush() override;

  COrvikPane &Pane() { return m_pane; }
  IControlContainer *Owner() const { return m_owner; }

 private:
  COrvikPane &m_pane;
  IControlContainer *m_owner;
  std::vector<COrvikPanelObject *> m_children;
  HBRUSH m_backgroundBrush = nullptr;
  COLORREF m_brushColor = 0;
};

// The pane's child list, made before the report core that keeps a
// reference to it.
struct CPaneChildList {
  CPaneChildList(COrvikPane &pane, IControlContainer *owner)
      : m_children(std::make_unique<CControlContainer>(pane, owner)) {}
  // Ends before the rest of the pane: the children reach it as they go.
  std::unique_ptr<CControlContainer> m_children;
};

class COrvikPane final : public COrvikPanelObject, private CPaneChildList, public CRepContainerCore {
 public:
  // 15 character widths by 5 rows of the owner; colour "BtnFace", no text,
  // a border.
  COrvikPane(IControlContainer *container, int16_t nameId);
  ~COrvikPane() override;

  ISupports *NewScriptFace();
  // 128 the painting part, 129 the children's container, 49 the report
  // container core, besides the base's.
  void *GetInterface(int id) override;
  CControlContainer &Children() { return *m_children; }

  // The white rectangle with its text at the top left (when it has one) and
  // a black frame round it, the text's place left out of the frame.
  void Paint(HDC dc, int) override;
  // The window draws nothing itself: the children and the background do.
  const char *WindowClassName() override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The pane's window, then its children's. A child whose window waits for
  // a login (its error) does not keep the others from theirs: the first such
  // error is raised once all are made.
  void CreateControlWindow() override;

  // The render callback: the children inside the pane's rectangle (offset
  // by the area's corner), then the border.
  int32_t RenderPane(HDC dc, const RECT &area, int32_t flags);

 private:
  COrvikFont *m_font;
  CAutoDispatch *m_wrapper = nullptr;
};

const ClassDescriptor &ContainerClass();
