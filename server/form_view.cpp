// The form view's container interface: every question goes to its form
// window, and a view whose form went answers as an empty container.
#include "server/form_view.h"

#include "foundation/interface_ids.h"
#include "server/form_window.h"

// Passes container calls on to the form window in m_form, testing the pointer each time because
// ForgetForm can clear it while the view lives on. Without a form, counts and measures are 0,
// objects are null, positions are -1, and calls with no result do nothing. The document can be
// created from its class alone; the view's constructor needs a form, so it has run-time type
// information only.
IMPLEMENT_DYNCREATE(CKoralFormDoc, COleDocument)
IMPLEMENT_DYNAMIC(CKoralFormView, CScrollView)

CKoralFormView::~CKoralFormView() {
  // The window goes with the object that answers it.
  if (m_hWnd) DestroyWindow();
}

void *CKoralFormView::GetInterface(int id) {
  // The cast matters: the container is the second base, so its address can differ from that of the
  // view, and a void pointer to the view itself would be misread by the caller.
  if (id == IID_IControlContainer) return static_cast<IControlContainer *>(this);
  return CScrollView::GetInterface(id);
}

int32_t CKoralFormView::GetControlCount() { return m_form ? m_form->GetControlCount() : 0; }

COrvikPanelObject *CKoralFormView::GetControl(int32_t index) { return m_form ? m_form->GetControl(index) : nullptr; }

int CKoralFormView::IsReportContainer() { return m_form ? m_form->IsReportContainer() : 0; }

void CKoralFormView::AddControl(COrvikPanelObject *control) {
  if (m_form) m_form->AddControl(control);
}

int32_t CKoralFormView::MoveControlOrder(int32_t from, int32_t to) {
  // -1 rather than 0, since 0 is a valid position.
  return m_form ? m_form->MoveControlOrder(from, to) : -1;
}

void CKoralFormView::RemoveEntryAt(int32_t index) {
  if (m_form) m_form->RemoveEntryAt(index);
}

int32_t CKoralFormView::FindControlIndex(COrvikPanelObject *control) {
  return m_form ? m_form->FindControlIndex(control) : -1;
}

int32_t CKoralFormView::GetScrollX() { return m_form ? m_form->GetScrollX() : 0; }

int32_t CKoralFormView::GetScrollY() { return m_form ? m_form->GetScrollY() : 0; }

int32_t CKoralFormView::GetRowHeight() { return m_form ? m_form->GetRowHeight() : 0; }

int32_t CKoralFormView::GetCharWidth() { return m_form ? m_form->GetCharWidth() : 0; }

int CKoralFormView::HasControlNamed(const char *name) { return m_form ? m_form->HasControlNamed(name) : 0; }

// Page 1 is the answer without a form, not 0 as for the measures.
int32_t CKoralFormView::GetPageNo() { return m_form ? m_form->GetPageNo() : 1; }

ISupports *CKoralFormView::GetObjectOfView() { return m_form ? m_form->GetObjectOfView() : nullptr; }

int32_t CKoralFormView::GetMetric() { return m_form ? m_form->GetMetric() : 0; }

int32_t CKoralFormView::UnitsToPixelsX(long double value) { return m_form ? m_form->UnitsToPixelsX(value) : 0; }

int32_t CKoralFormView::UnitsToPixelsY(long double value) { return m_form ? m_form->UnitsToPixelsY(value) : 0; }

long double CKoralFormView::PixelsToUnitsX(long double pixels) { return m_form ? m_form->PixelsToUnitsX(pixels) : 0; }

long double CKoralFormView::PixelsToUnitsY(long double pixels) { return m_form ? m_form->PixelsToUnitsY(pixels) : 0; }

ISupports *CKoralFormView::GetTopObject() { return m_form ? m_form->ScriptObject() : nullptr; }

// A view without a form counts as running, so callers do not take it for one being designed.
int CKoralFormView::IsContainerRunning() { return m_form ? m_form->IsContainerRunning() : 1; }

// Needs no test, as converting a null form pointer to its base gives null.
IFormServices *CKoralFormView::GetFormServices() { return m_form; }

void CKoralFormView::PaintControlBackground(COrvikPanelObject *control, HDC dc) {
  if (m_form) m_form->PaintControlBackground(control, dc);
}

IControlWindowHost *CKoralFormView::GetWindowHost() { return m_form ? m_form->GetWindowHost() : nullptr; }
