// `COrvikWinPopup`: a menu of a form that opens where the script places it,
// as the form's context menu or by its Open method. Every popup is in one
// list while it lives, so an Open whose OnInitMenu handler ends the popup
// notices it.
#pragma once

#include <cstdint>
#include <string>

#include "forms/menu.h"

// Interface 97, in slot order.
class IPopupMenuProps {
 public:
  // The owner form's script object, or null.
  virtual ISupports *PopupParent() = 0;
  // Where the popup opens, in the form's units.
  virtual long double Left(long double value, int set) = 0;
  virtual long double Top(long double value, int set) = 0;
  // Whether the right mouse button chooses items too.
  virtual int32_t TrackRight(int32_t value, int set) = 0;
  // 0 centred on the place, 1 its left edge there, 2 its right edge.
  virtual int32_t Alignment(int32_t value, int set) = 0;
  // Shows the popup; answers the command chosen, 0 for none.
  virtual int32_t Open() = 0;
  virtual int32_t ReleasePopup() = 0;

 protected:
  ~IPopupMenuProps() = default;
};

class COrvikWinPopup : public COrvikWinMenu, public IPopupMenuProps {
 public:
  COrvikWinPopup(IControlContainer *owner, int16_t nameId);
  ~COrvikWinPopup() override;

  // 97 besides the menu's.
  void *GetInterface(int id) override;

  ISupports *PopupParent() override;
  long double Left(long double value, int set) override;
  long double Top(long double value, int set) override;
  int32_t TrackRight(int32_t value, int set) override;
  int32_t Alignment(int32_t value, int set) override;
  int32_t Open() override;
  int32_t ReleasePopup() override { return ReleaseMenu(); }

  // A popup's file starts "Parameter FormObj,PopupName" and makes it
  // with NEW C(FormObj,PopupName).
  const char *GetCommandArguments() override { return "FormObj,PopupName"; }
  void GetCommandText(std::string &text, int32_t index, const char *name) override;

  static bool IsLive(const COrvikWinPopup *popup);
  // Ends every popup of the form window: the window is going for good.
  static void DestroyFormPopups(IControlContainer *owner);

 private:
  long double m_left = 0;
  long double m_top = 0;
  int32_t m_trackRight = 1;
  int32_t m_alignment = 0;
};

// Registers the script constructor of "Popup": a form and an optional name
// ("POPUP" and the first free number without one).
bool RegisterPopupClass();
ISupports *NewPopupObject(int32_t count, ...);
