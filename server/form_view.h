// `CKoralFormDoc` and `CKoralFormView`: the document and the scrolling view
// that host a workspace form window. The view's window lies in the form
// window's client area and is the parent of the form's control windows: it
// paints the form's surface behind them (its colour, the design grid, the
// lines and shapes), answers their colour questions and hands everything
// else they tell their parent to the form window. As the controls'
// container it hands every question to its form window, and answers the
// form's script object as its own. The document holds nothing: the form's
// content lives in the form window and its controls.
#pragma once

#include "forms/control_container.h"
#include "platform/mfc/document.h"
#include "platform/mfc/scroll_view.h"

class CDefWind;

class CKoralFormDoc : public COleDocument {
  DECLARE_DYNCREATE(CKoralFormDoc)
};

class CKoralFormView final : public CScrollView, public IControlContainer {
  DECLARE_DYNAMIC(CKoralFormView)

 public:
  explicit CKoralFormView(CDefWind &form) : m_form(&form) {}
  ~CKoralFormView() override;

  // The form window's end: the view answers for no form any more.
  void ForgetForm() { m_form = nullptr; }
  CDefWind *Form() const { return m_form; }

  // The view's window in the form window, for the document, at the origin
  // with the form window's client size; false when it could not be made
  // (the view then has none).
  bool CreateViewWindow(CDocument *document, CWnd &formWindow, POINT origin);
  // Shows the view at the origin with the size less the origin, without
  // activating it or changing the z order.
  void PlaceInFrame(POINT origin, int width, int height);

  void *GetInterface(int id) override;

  // ---- IControlContainer ----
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
  // The form's script object, as the form answers it: none once the
  // script object let go of the form, so that controls going with it
  // leave its emptied property bag alone.
  ISupports *GetObjectOfView() override;
  int32_t GetMetric() override;
  int32_t UnitsToPixelsX(long double value) override;
  int32_t UnitsToPixelsY(long double value) override;
  long double PixelsToUnitsX(long double pixels) override;
  long double PixelsToUnitsY(long double pixels) override;
  ISupports *GetTopObject() override;
  int IsContainerRunning() override;
  IFormServices *GetFormServices() override;
  // The form's background picture behind the control's window, else the
  // form's colour.
  void PaintControlBackground(COrvikPanelObject *control, HDC dc) override;
  // The form window holds the controls' windows.
  IControlWindowHost *GetWindowHost() override;

 protected:
  // The surface is painted when the background is erased.
  void OnDraw(CDC *) override {}
  // The form window owns the view object beyond its window.
  void PostNcDestroy() override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT EraseBackground(HDC dc);
  // What a control tells its parent, and the mouse and keys on the
  // surface, go on to the form window.
  LRESULT PassToForm(UINT message, WPARAM wParam, LPARAM lParam);

  CDefWind *m_form;
};
