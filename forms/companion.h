// `COrvikCompanion`: the icon control that stands on a form for a
// non-visual object the form holds (a query, stored procedure, database or
// session). Its script object is that object; the object keeps the icon's
// place in its own `left` and `top`. While a form runs the icon has no
// window, and none exists yet in any mode.
#pragma once

#include <cstdint>

#include "forms/panel_object.h"

class COrvikCompanion final : public COrvikPanelObject {
 public:
  // Enters the container; holds the object for its own life.
  COrvikCompanion(IControlContainer *container, ISupports *object, int32_t bitmap);
  ~COrvikCompanion() override;

  ISupports *Object() const { return m_object; }
  int32_t Bitmap() const { return m_bitmap; }
  // The icon belongs to its container, not to the object it shows.
  void DestroyControl() override { Release(); }
  // Takes the object's member out of the form, leaves the container and
  // ends; answers 0.
  int32_t ReleaseByScript() override;
  // Deletes the form's member that names the object (by the object's name),
  // unless the form's property bag is released.
  void RemoveCompanionMember();

 private:
  ISupports *m_object;
  int32_t m_bitmap;
};

// Installs the maker of companion icons for the data objects' position part.
void InstallCompanionIconMaker();
