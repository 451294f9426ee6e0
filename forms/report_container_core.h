// The layout of a container's controls on a report page: which controls
// are drawn on this pass, where each lands once the controls above it grew,
// moved or were suppressed as blank, how much height the container needed,
// and which controls go on in the next page. Report page element lists and
// panes share it. Drawing one control and recording where it landed belong
// to the report renderer, which the report engine installs.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"

class COrvikPanelObject;
class IControlContainer;
class IRender;
class ISupports;
// The report renderer's hit records: where each object landed on the page.
class RenderInfoList;

// Interface 49.
class IRepContainerCore {
 public:
  // Whether the container grows with its controls and lets unfinished ones
  // go on in the next page.
  virtual int32_t Expandable(int32_t value, int set) = 0;

 protected:
  ~IRepContainerCore() = default;
};

// What the layout asks of the report renderer.
class IReportElementRenderer {
 public:
  // Draws one element with its events into `area`; the element may set the
  // area's bottom to how far it reached.
  virtual void RenderElement(HDC dc, IRender &render, RECT &area, COrvikPanelObject &element, int32_t flags,
                             RenderInfoList *hits, bool design) = 0;
  // Records where `object` landed under `parent`; `newList` starts the next
  // list of records first.
  virtual void AddHit(RenderInfoList *hits, ISupports *object, ISupports *parent, const RECT &rect, bool newList) = 0;
  // The hit records of the element being drawn (null when none are kept),
  // for elements that lay out children of their own.
  virtual RenderInfoList *CurrentHits() = 0;

 protected:
  ~IReportElementRenderer() = default;
};

// The renderer the report engine installs when it starts; answers the one
// it replaces.
IReportElementRenderer *SetReportElementRenderer(IReportElementRenderer *renderer);
IReportElementRenderer *GetReportElementRenderer();

// Render flag bit 0: the element may stop at the area's bottom (set from
// the first control that moved down on).
constexpr int32_t kRenderFlagMovedDown = 1;

class CRepContainerCore : public IRepContainerCore {
 public:
  explicit CRepContainerCore(IControlContainer &owner) : m_owner(owner) {}

  int32_t Expandable(int32_t value, int set) override;

  // One pass over the owner's controls into `area` (twips) with `height` as
  // the designed height; the area's top then advances by the height the
  // controls needed. False, with nothing drawn, when no renderer is
  // installed.
  bool RenderChildren(HDC dc, RECT &area, int32_t height, int32_t flags, RenderInfoList *hits);

  // The last pass left controls with output for the next one.
  bool IsContinuing() const { return m_continuing; }
  void ClearContinuing() { m_continuing = false; }
  long double NeededHeight() const { return m_neededHeight; }

 private:
  // One placed control of a pass: its designed top and the bottom it
  // reached, both from the container's top, and whether it grew or moved.
  struct PlacedSpan {
    int32_t top;
    int32_t bottom;
    bool grewOrMoved;
  };
  // A vertical span left empty by a blank control that suppresses itself.
  struct EmptySpan {
    int32_t top;
    int32_t bottom;
  };
  // The bottom of the lowest control above `top` that grew or moved; -1
  // when none did.
  int32_t LowestGrownAbove(int32_t top) const;
  // The height of the empty spans above a control that no placed control
  // fills.
  int32_t EmptyHeightAbove(const RECT &design) const;
  void AddEmptySpan(int32_t top, int32_t bottom);

  IControlContainer &m_owner;
  long double m_neededHeight = 0;
  bool m_expandable = true;
  bool m_continuing = false;
  std::vector<PlacedSpan> m_placed;
  std::vector<EmptySpan> m_empty;
};
