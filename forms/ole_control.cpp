// The OLE control: its place and class id on a form, and the refusals that
// stand where an OLE container would run the object.
#include "forms/ole_control.h"

#include "forms/control_container.h"
#include "forms/panel_aggregate.h"
#include "foundation/runtime_error.h"

namespace {
constexpr int kErrorNoOleContainer = 16;
constexpr int32_t kOcxDefaultCharacters = 10;
constexpr int32_t kOcxDefaultRows = 8;
}  // namespace

COrvikOcx::COrvikOcx(IControlContainer *container, int16_t nameId)
    : COrvikPanelObject(container, kControlActiveX, nameId) {
  SetRegistryName("OCX");
  if (container)
    SetRect(0, 0, kOcxDefaultCharacters * container->GetCharWidth(), kOcxDefaultRows * container->GetRowHeight());
  RecomputeUnits();
}

void *COrvikOcx::GetInterface(int id) { return COrvikPanelObject::GetInterface(id); }

void COrvikOcx::CreateControlWindow() { RaiseError(kErrorNoOleContainer); }

std::vector<OcxPaletteEntry> EnumerateOcxControls() { return {}; }

void NewOcxControl(IControlContainer &container, const CLSID &classId, const RECT &rect) {
  std::string name;
  const int16_t nameId = MakeUniqueControlName("OCX", container, name);
  auto *control = new COrvikOcx(&container, nameId);
  control->SetInitialRect(rect, rect.left, rect.top);
  control->SetClassId(classId);
  try {
    control->CreateControlWindow();
  } catch (...) {
    // The control never got its object: it leaves the form again.
    control->DestroyControl();
    throw;
  }
}
