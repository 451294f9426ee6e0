// The pass over a report container's controls. Every length is in twips;
// the lists of a pass keep each control's designed top beside the bottom it
// reached, both measured from the container's top, so a control below one
// that grew or moved lands below where that one really ended.
#include "forms/report_container_core.h"

#include <algorithm>

#include "forms/control_container.h"
#include "forms/html_text_control.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/report_interface.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/supports.h"

namespace {

IReportElementRenderer *installedElementRenderer = nullptr;

constexpr int32_t kReportOutputHtmlFileCode = 5;

}  // namespace

IReportElementRenderer *SetReportElementRenderer(IReportElementRenderer *renderer) {
  IReportElementRenderer *previous = installedElementRenderer;
  installedElementRenderer = renderer;
  return previous;
}

IReportElementRenderer *GetReportElementRenderer() { return installedElementRenderer; }

int32_t CRepContainerCore::Expandable(int32_t value, int set) {
  if (set) m_expandable = value != 0;
  return m_expandable;
}

int32_t CRepContainerCore::LowestGrownAbove(int32_t top) const {
  int32_t lowest = -1;
  for (const PlacedSpan &placed : m_placed)
    if (placed.grewOrMoved && placed.top < top) lowest = std::max(lowest, placed.bottom);
  return lowest;
}

int32_t CRepContainerCore::EmptyHeightAbove(const RECT &design) const {
  int32_t height = 0;
  for (const EmptySpan &span : m_empty) {
    int32_t end = span.bottom;
    // A placed control reaching into the span fills it from its top down.
    for (const PlacedSpan &placed : m_placed)
      if (placed.bottom > span.top && placed.top < end) end = placed.top;
    // Only the room above the control counts: a control never rises over
    // the one drawn above the empty span.
    if (span.top < end && span.top < design.top) height += std::min(end, design.top) - span.top;
  }
  return height;
}

void CRepContainerCore::AddEmptySpan(int32_t top, int32_t bottom) {
  for (EmptySpan &span : m_empty) {
    if (top <= span.bottom && bottom >= span.top) {
      span.top = std::min(span.top, top);
      span.bottom = std::max(span.bottom, bottom);
      return;
    }
  }
  m_empty.push_back({top, bottom});
}

bool CRepContainerCore::RenderChildren(HDC dc, RECT &area, int32_t height, int32_t flags, RenderInfoList *hits) {
  IReportElementRenderer *renderer = installedElementRenderer;
  if (!renderer) return false;
  m_neededHeight = height;
  const bool continuing = m_continuing;
  m_continuing = false;
  m_placed.clear();
  m_empty.clear();
  const bool designing = !m_owner.IsContainerRunning();
  auto *report = GetInterfaceAs<IReport>(m_owner.GetTopObject(), IID_IReport);
  const bool htmlFile = report && report->Output(0, 0) == kReportOutputHtmlFileCode;
  ISupports *view = m_owner.GetObjectOfView();
  bool frameSeen = false;
  int32_t passFlags = flags;

  for (int32_t i = 0, count = m_owner.GetControlCount(); i < count; ++i) {
    COrvikPanelObject *control = m_owner.GetControl(i);
    if (!control) continue;
    auto *render = GetInterfaceAs<IRender>(control, IID_IRender);
    if (!render) continue;
    if (continuing && !render->HasMoreOutput()) continue;
    // HTML files carry no pictures.
    if (htmlFile && control->GetInterface(IID_IImageProps)) continue;

    RECT design{};
    render->RenderRect(design, 0);
    const int32_t designHeight = design.bottom - design.top;
    // How far the control lands below its designed place.
    int32_t shift = 0;
    bool moved = false;
    const int32_t grownAbove = LowestGrownAbove(design.top);
    const bool fixed = render->Fixed(0, 0) != 0;
    if (!fixed || continuing) {
      if (continuing) {
        // The rest of a control goes on at the top, or below what grew
        // above it.
        shift = grownAbove == -1 ? -design.top : grownAbove + 1 - design.top;
        moved = true;
      } else if (design.top < grownAbove) {
        shift = grownAbove + 1 - design.top;
        moved = true;
      }
    }
    if (!fixed) shift -= EmptyHeightAbove(design);
    if (moved) passFlags |= kRenderFlagMovedDown;

    RECT drawing = area;
    if (!m_expandable) drawing.bottom = area.top + height;
    drawing.top = area.top + shift;
    renderer->RenderElement(dc, *render, drawing, *control, passFlags, hits, designing);
    if (!m_expandable) render->ResetRender();

    bool suppressed = false;
    if (render->IsBlank()) {
      auto *text = GetInterfaceAs<ITextElement>(control, IID_ITextElement);
      suppressed = text && text->SuppressIfBlank(0, 0);
    }
    const int32_t elementTop = area.top + shift + design.top;
    RECT rendered{area.left + design.left, elementTop, area.left + design.right, elementTop + designHeight};
    bool grewOrMoved = false;
    int32_t reached = shift + design.bottom;  // from the container's top
    if (render->VariableHeight(0, 0)) {
      const int32_t bottom = std::max(drawing.bottom, elementTop + designHeight);
      if (m_expandable) m_neededHeight = std::max<long double>(m_neededHeight, bottom - area.top);
      if (bottom - elementTop > designHeight || continuing) {
        grewOrMoved = true;
        reached = bottom - area.top;
        rendered.bottom = bottom;
      }
    }
    if (!grewOrMoved && moved) {
      if (m_expandable) m_neededHeight = std::max<long double>(m_neededHeight, reached);
      grewOrMoved = true;
    } else if (!grewOrMoved && m_expandable) {
      m_neededHeight = std::max<long double>(m_neededHeight, design.bottom);
    }
    if (suppressed && !grewOrMoved) AddEmptySpan(design.top, design.bottom);
    else m_placed.push_back({design.top, reached, grewOrMoved});

    if (hits) {
      // Each stream frame after the first of the pass keeps its records in
      // a list of its own.
      const bool frame = control->GetInterface(IID_IStreamFrame) != nullptr;
      ISupports *face = control->ScriptFace() ? control->ScriptFace() : control;
      renderer->AddHit(hits, face, view, rendered, frame && frameSeen);
      frameSeen = frameSeen || frame;
    }
    if (render->HasMoreOutput()) {
      if (m_expandable) m_continuing = true;
      else render->ResetRender();
    }
  }
  area.top += static_cast<int32_t>(m_neededHeight);
  return true;
}
