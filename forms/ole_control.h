// `COrvikOcx`: an OLE control on a form, identified by its class id. The
// system has no OLE container to run such an object in place: the designer's
// palette lists no OLE controls, and a control made anyway refuses when its
// window would be made (error 16), so it never has an object or automation
// members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "forms/panel_object.h"
#include "platform/win32/ole/automation.h"

class COrvikOcx final : public COrvikPanelObject {
 public:
  // A new control is 10 character widths by 8 rows of its form.
  COrvikOcx(IControlContainer *container, int16_t nameId);

  // The control's own lookup, then the control base's.
  void *GetInterface(int id) override;
  void SetClassId(const CLSID &classId) { m_classId = classId; }
  const CLSID &ClassId() const { return m_classId; }
  // Refused with error 16: no OLE container runs the object here.
  void CreateControlWindow() override;

 private:
  CLSID m_classId{};
};

// A registered OLE control the palette may offer.
struct OcxPaletteEntry {
  std::string name;
  CLSID classId{};
};
// The palette's list of OLE controls: none are offered.
std::vector<OcxPaletteEntry> EnumerateOcxControls();
// The palette entry's creation: a control named from "OCX" at the
// rectangle (form pixels) with the class id, then its window, which is
// refused with error 16; the control does not stay on the form.
void NewOcxControl(IControlContainer &container, const CLSID &classId, const RECT &rect);
