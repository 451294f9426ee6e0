// A served form's page: the render walk that fills the page writer's header
// fields from the form's properties and has each shown control file its
// fragment, then writes the body laid out as one table.
#include <string>

#include "forms/html_filing.h"
#include "forms/panel_object.h"
#include "foundation/html_writer.h"
#include "foundation/startup_switches.h"
#include "foundation/dispatch.h"
#include "objects/child_objects.h"
#include "objects/dispatch_helpers.h"
#include "objects/event_firing.h"
#include "objects/handler_source.h"
#include "objects/procedure_layout.h"
#include "script/vm/color_names.h"
#include "server/form_aggregate.h"
#include "server/form_window.h"
#include "server/html_writer.h"
#include "server/posted_data.h"

namespace {

constexpr int kFormOnLoadEvent = 85;

// The form's colour text as the page's background colour; none when empty.
int32_t FormPageColor(const std::string &text) {
  if (text.empty()) return kNoHtmlColor;
  COLORREF foreground = 0, background = 0;
  ParseColorText(text.c_str(), &foreground, &background);
  return static_cast<int32_t>(background);
}

// The methods of the form's class marked for export, read from the source
// file the class was compiled from.
void AppendExportedFormMethods(ISupports *form, std::string &script) {
  IBDispatch *dispatch = GetIBDispatch(form);
  const char *file = dispatch ? dispatch->GetClassFile() : nullptr;
  const char *className = dispatch ? dispatch->GetClassName() : nullptr;
  if (!file || !className) return;
  CProcedureLayout layout;
  if (layout.LoadClassSource(file, className)) layout.CollectExportedMethods(script);
}

}  // namespace

void CDefWind::RenderHtmlPage() {
  FirePreRender(ScriptObject());
  if (!IsServerAgent() || !GetHtmlWriter().IsServingRequest()) return;
  // The request handler made this form current and put its handle into the
  // page's session fields before asking for the page.
  CHTML &writer = GetPageWriter();

  const int32_t color = FormPageColor(m_color);
  const std::string background = m_aggregate->Background(nullptr, 0);
  const int32_t backgroundImage =
      background.empty() ? kNoBackgroundImage : GetHtmlImages().ImageHandle(ScriptObject());

  // The controls go by the members that hold them before anything names
  // them: the client scripts bind their handlers to the page's element names.
  RelinkChildObjects(ScriptObject());
  std::string clientScript;
  AppendExportedFormMethods(ScriptObject(), clientScript);
  for (int32_t i = 0; i < GetControlCount(); ++i)
    if (COrvikPanelObject *control = GetControl(i)) control->GetClientEventScript(clientScript);
  // The trailer calls onLoad only when the page carries its function.
  std::string onLoadName;
  if (!GetEventHandlerSource(ScriptObject(), kFormOnLoadEvent, clientScript, onLoadName)) onLoadName.clear();

  writer.BeginBody();
  // A control may go while another renders: the list is read afresh.
  for (int32_t i = 0; i < GetControlCount(); ++i)
    if (COrvikPanelObject *control = GetControl(i); control && control->ShouldShow())
      control->RenderHtml(control->PixelRect());

  writer.WriteHeaderFields(color, backgroundImage, m_title.c_str(), m_aggregate->HeadTag(nullptr, 0),
                           m_aggregate->LinkColor(nullptr, 0), m_aggregate->VlinkColor(nullptr, 0),
                           m_aggregate->BodyTag(nullptr, 0), clientScript.c_str());
  const std::string trailer = onLoadName.empty() ? "" : "<script = javascript>" + onLoadName + "();</script>";
  writer.WriteBody(m_aggregate->GridLineWidth(0, 0), trailer);
  writer.EndPage();
}

void CDefWind::SubmitPostedData(const std::vector<std::string> &entries, const std::string &pressedButton) {
  ::SubmitPostedData(*this, entries, pressedButton);
}
