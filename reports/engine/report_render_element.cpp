// Drawing one report element with its events, and the renderer that the
// container layout of the controls' floor calls.
#include "reports/engine/report_render.h"

#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "forms/report_container_core.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "objects/events.h"
#include "reports/engine/report_hits.h"

namespace {

constexpr int kEventOnRender = 81;
constexpr int kEventCanRender = 82;

bool reportEventsEnabled = true;
RenderInfoList *renderingHits = nullptr;

// The element's script object, which carries its event handlers.
ISupports *ElementFace(COrvikPanelObject &element) {
  return element.ScriptFace() ? element.ScriptFace() : static_cast<ISupports *>(&element);
}

class CReportElementRenderer final : public IReportElementRenderer {
 public:
  void RenderElement(HDC dc, IRender &render, RECT &area, COrvikPanelObject &element, int32_t flags,
                     RenderInfoList *hits, bool design) override {
    RenderReportElement(dc, render, area, element, flags, hits, design);
  }
  void AddHit(RenderInfoList *hits, ISupports *object, ISupports *parent, const RECT &rect, bool newList) override {
    if (hits) hits->AddHit(object, parent, rect, newList);
  }
  RenderInfoList *CurrentHits() override { return renderingHits; }
};

}  // namespace

RenderInfoList *RenderingHits() { return renderingHits; }
void SetReportEventsEnabled(bool enabled) { reportEventsEnabled = enabled; }

void RenderReportElement(HDC dc, IRender &render, RECT &area, COrvikPanelObject &element, int32_t flags,
                         RenderInfoList *hits, bool design) {
  bool drawn = element.Aggregate().Visible(0, 0) != 0;
  if (!drawn) area.bottom = area.top;
  try {
    if (drawn && reportEventsEnabled) {
      const TaskResult verdict = FireEvent(kEventCanRender, ElementFace(element));
      // Only a logical answer decides; a number or nothing leaves it drawn.
      if (verdict && (*verdict)->tag == TAG_LOGICAL) drawn = (*verdict)->w0.n != 0;
    }
    if (!drawn) return;
    RenderInfoList *outer = renderingHits;
    renderingHits = hits;
    struct HitsBack {
      RenderInfoList *outer;
      ~HitsBack() { renderingHits = outer; }
    } back{outer};
    render.Render(dc, area, flags, hits ? 1 : 0);
    if (reportEventsEnabled) FireEvent(kEventOnRender, ElementFace(element));
  } catch (CEndApplicationException &) {
    throw;
  } catch (CUserException &) {
    // The error was shown when it was raised; a designer keeps going.
    if (!design) throw;
    reportEventsEnabled = false;
  }
}

void InstallReportElementRenderer() {
  static CReportElementRenderer renderer;
  SetReportElementRenderer(&renderer);
}
