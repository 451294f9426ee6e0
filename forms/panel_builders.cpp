// The builders of the properties every control shares, which the property
// inspector runs: the colour builders on `color` and `ColorHighLight` and
// the field pickers on `dataLink`.
#include <string>
#include <vector>

#include "data/engine/work_area_context.h"
#include "forms/builder_services.h"
#include "forms/control_container.h"
#include "forms/panel_object.h"
#include "forms/shared_control_rows.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "objects/child_objects.h"
#include "objects/wrapper_parts.h"
#include "platform/win32/user/focus.h"

namespace {

constexpr UINT kIdColorBuilderTitle = 30064;

// The inspected object's session is current while a picker runs, and the
// one before it again afterwards.
class PickerSession {
 public:
  explicit PickerSession(ISupports *inspected) {
    if (auto *context = GetInterfaceAs<IContext>(inspected, IID_IContext)) {
      m_previous = context->ActivateContext();
      m_switched = true;
    }
  }
  ~PickerSession() {
    if (m_switched) SwitchSession(m_previous);
  }
  PickerSession(const PickerSession &) = delete;
  PickerSession &operator=(const PickerSession &) = delete;

 private:
  int32_t m_previous = 0;
  bool m_switched = false;
};

}  // namespace

int COrvikPanelObject::ColorBuilder(ISupports *inspected) {
  std::string text = Color(nullptr, 0);
  const std::string title = LoadResourceText(kIdColorBuilderTitle, 255);
  if (!PropertyBuilderServices().RunColorBuilder(title.c_str(), text, GetActiveWindow())) return 0;
  Color(text.c_str(), 1);
  MarkBuilderChanges(inspected, {kPropIdControlColor});
  return 1;
}

int COrvikPanelObject::ColorHighLightBuilder(ISupports *inspected) {
  std::string text = ColorHighLight(nullptr, 0);
  const std::string title = LoadResourceText(kIdColorBuilderTitle, 255);
  if (!PropertyBuilderServices().RunColorBuilder(title.c_str(), text, GetActiveWindow())) return 0;
  ColorHighLight(text.c_str(), 1);
  MarkBuilderChanges(inspected, {kPropIdControlColorHighLight});
  return 1;
}

int COrvikPanelObject::DataLinkBuilder(ISupports *inspected) {
  ScopedCell link;
  DataLink(*link, 0);
  const char *linkText = CVar::IsStringTag(link->tag) ? CVar::GetText(*link) : nullptr;
  if (linkText && *linkText) {
    std::string text = linkText;
    bool picked = false;
    {
      PickerSession session(inspected);
      picked = PropertyBuilderServices().RunFieldPicker(text, inspected);
    }
    if (!picked) return 0;
    CVar::SetCString(*link, text.c_str());
  } else {
    // The field objects come from the queries of a designed form; a form
    // that is not designed offers none.
    if (!GetInterface(IID_IDesignSurface) || !m_container) return 0;
    const std::vector<ISupports *> queries = CollectChildObjectsByClass(m_container->GetTopObject(), "Query");
    ISupports *picked = nullptr;
    if (!PropertyBuilderServices().RunFieldObjectPicker(inspected, queries, m_boundFieldBag, picked) || !picked)
      return 0;
    CVar::SetObject(*link, picked);
  }
  DataLink(*link, 1);
  MarkBuilderChanges(inspected, {kPropIdControlDataLink});
  return 1;
}
