// What the controls' property builders ask of the floors above the form
// controls: the program's font dialog, which the shell installs, the
// property inspector's colour builder and field pickers, which the
// inspector installs, and the experts' formatted-text tool. While one is not installed, a call fails with the
// run-time error of a missing service: the builder is not available.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"
#include "platform/win32/user/user_types.h"

class IControlFontDialog {
 public:
  virtual ~IControlFontDialog() = default;
  // The program's font dialog, started from the description, titled when
  // the title is not null; true on OK with the chosen font and its size in
  // whole points. Where no dialog can show, it answers as cancelled.
  virtual bool RunFontDialog(LOGFONTA &font, const char *title, int &pointSize) = 0;
};

class IPropertyBuilderServices {
 public:
  virtual ~IPropertyBuilderServices() = default;
  // The colour builder on a colour text ("fore/back"); true on OK with the
  // chosen text.
  virtual bool RunColorBuilder(const char *title, std::string &color, HWND owner) = 0;
  // The field picker on a link text for the inspected object; true on OK.
  virtual bool RunFieldPicker(std::string &text, ISupports *object) = 0;
  // The field-object picker over the form's queries, starting from the
  // current field object (null for none); true on OK with the picked one.
  virtual bool RunFieldObjectPicker(ISupports *inspected, const std::vector<ISupports *> &queries,
                                    ISupports *current, ISupports *&picked) = 0;
  // The formatted-text tool on a text, with the form as its context; true
  // on OK with the edited text.
  virtual bool EditFormattedText(std::string &text, ISupports *form) = 0;
};

// The installed ones, else ones that fail with the missing-service error.
IControlFontDialog &ControlFontDialog();
IPropertyBuilderServices &PropertyBuilderServices();
// Install until replaced (null: none); the caller keeps them alive. Each
// returns the one installed before.
IControlFontDialog *SetControlFontDialog(IControlFontDialog *dialog);
IPropertyBuilderServices *SetPropertyBuilderServices(IPropertyBuilderServices *services);

// After a builder changed the inspected object: the properties of those
// identifiers are marked changed on its wrapper, and the wrapper tells
// its listeners.
void MarkBuilderChanges(ISupports *inspected, std::initializer_list<uint32_t> identifiers);
