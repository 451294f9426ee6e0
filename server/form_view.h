// `CKoralFormView`: the view that hosts a form window with design surface.
// The controls of such a form see the view as their container; it hands
// every question to its form window, and answers the form's script object
// as its own. The view's window, painting and scrolling come with windows.
#pragma once

#include "forms/control_container.h"

class CDefWind;

class CKoralFormView final : public IControlContainer {
 public:
  // The view of the form, with a copy of its script object (not counted).
  CKoralFormView(CDefWind &form, ISupports *scriptObject) : m_form(&form), m_scriptObject(scriptObject) {}

  // The form window's end: the view answers for no form any more.
  void ForgetScriptObject() { m_scriptObject = nullptr; }
  void ForgetForm() { m_form = nullptr; }
  CDefWind *Form() const { return m_form; }

  int32_t GetControlCount() override;
  COrvikPanelObject *GetControl(int32_t index) override;
  int IsReportContainer() override;
  void AddControl(COrvikPanelObject *control) override;
  int32_t MoveControlOrder(int32_t from, int32_t to) override;
  void RemoveEntryAt(int32_t index) override;
  int32_t FindControlIndex(COrvikPanelObject *control) override;
  int32_t GetScrollX() override;
  int32_t GetScrollY() override;
  int32_t GetRowHeight() override;
  int32_t GetCharWidth() override;
  int HasControlNamed(const char *name) override;
  int32_t GetPageNo() override;
  ISupports *GetObjectOfView() override { return m_scriptObject; }
  int32_t GetMetric() override;
  int32_t UnitsToPixelsX(long double value) override;
  int32_t UnitsToPixelsY(long double value) override;
  long double PixelsToUnitsX(long double pixels) override;
  long double PixelsToUnitsY(long double pixels) override;
  ISupports *GetTopObject() override;
  int IsContainerRunning() override;
  IFormServices *GetFormServices() override;
  void PaintControlBackground(COrvikPanelObject *control, HDC dc) override;
  // The form window holds the controls' windows.
  IControlWindowHost *GetWindowHost() override;

 private:
  CDefWind *m_form;
  ISupports *m_scriptObject;
};
