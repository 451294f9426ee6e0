// `COrvikCompanion`: the icon control that stands on a form for a
// non-visual object the form holds (a query, stored procedure, database or
// session). Its script object is that object; the object keeps the icon's
// place, in the form's units, in its own `left` and `top`. While a form
// runs the icon has no window; on a designed form it shows its bitmap.
#pragma once

#include <cstdint>

#include "forms/panel_object.h"

class IBDispatch;

class COrvikCompanion final : public COrvikPanelObject {
 public:
  // Enters the container; holds the object for its own life. The icon
  // takes the size of the resource library's bitmap `bitmap` (28 by 28
  // without one).
  COrvikCompanion(IControlContainer *container, ISupports *object, int32_t bitmap);
  ~COrvikCompanion() override;

  ISupports *Object() const { return m_object; }
  int32_t Bitmap() const { return m_bitmap; }
  SIZE IconSize() const { return m_iconSize; }
  // The icon belongs to its container, not to the object it shows.
  void DestroyControl() override { Release(); }
  // Takes the object's member out of the form, leaves the container and
  // ends; answers 0.
  int32_t ReleaseByScript() override;
  // Deletes the form's member that names the object (by the object's name),
  // unless the form's property bag is released. A form whose rowset is the
  // object, or the rowset of the query going, is left without one rather
  // than showing rows of a query it no longer holds.
  void RemoveCompanionMember();

  // No window while the form runs; on a designed form the icon stands
  // where the object's `left` and `top` put it.
  void CreateControlWindow() override;
  const char *WindowClassName() override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The icon keeps its bitmap's size wherever it is put; the object learns
  // its new place.
  void NormalizeRect(RECT rect) override;
  // The object's `left` and `top` (form units) give the icon's place; 0
  // keeps that coordinate where it is.
  void ReadIconPosition();
  // The icon's place stored in the object's `left` and `top` (form units),
  // each when the object has it.
  void WriteIconPosition();

 private:
  void PaintIcon();
  void ForgetFormRowsetOf(IBDispatch &form);

  ISupports *m_object;
  int32_t m_bitmap;
  HBITMAP m_iconBitmap = nullptr;
  SIZE m_iconSize{28, 28};
};

// Installs the maker of companion icons for the data objects' position
// part, and the palette entries of the data objects.
void InstallCompanionIconMaker();
// The palette entries "Query", "StoredProc", "Database" and "Session",
// each with its factory; entered once.
void RegisterCompanionPaletteEntries();
// A new icon for the object in the container (null without one), recorded
// as the icon made last.
COrvikCompanion *CreateCompanionWindow(IControlContainer *container, ISupports *object, int32_t bitmap);
// The icon the maker made last (null once it went, or after a clear), which
// the palette's factories place.
COrvikCompanion *LastCreatedCompanion();
void ClearLastCreatedCompanion();
// While another control of its container stands exactly where it does, the
// control (an icon dropped on another) moves down and right by 10 pixels.
void OffsetOverlappingControl(COrvikPanelObject &control);
