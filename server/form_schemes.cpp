// A form window's visual schemes and the placing of a new control: the
// scheme's colours and fonts given to the form, its titles and its labels,
// a title's text set large in a heading, and a control made on a form that
// already has controls put in its place in the current scheme.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "forms/control_container.h"
#include "forms/control_font.h"
#include "forms/designer_services.h"
#include "forms/html_text_control.h"
#include "forms/panel_object.h"
#include "foundation/interface_ids.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/missing_service.h"
#include "foundation/name_table.h"
#include "foundation/prompts.h"
#include "foundation/scoped_cell.h"
#include "foundation/text_helpers.h"
#include "foundation/var.h"
#include "foundation/dispatch.h"
#include "platform/mfc/supports.h"
#include "server/form_aggregate.h"
#include "server/form_design_window.h"

namespace {

enum class SchemeRole { kNone, kTitle, kLabel };

constexpr UINT kSchemeErrorTextLength = 256;

// The kinds that show a caption as labels do: check boxes, radio buttons
// and the two other caption kinds, 12 and 29.
constexpr int32_t kSchemeLabelKinds[] = {kControlCheckBox, kControlRadio, 12, 29};

bool IsSchemeTitleName(const char *name) {
  constexpr std::string_view kTitle = "TITLE";
  if (!name || std::strlen(name) != kTitle.size()) return false;
  for (size_t index = 0; index < kTitle.size(); ++index)
    if (std::toupper(static_cast<unsigned char>(name[index])) != kTitle[index]) return false;
  return true;
}

SchemeRole SchemeRoleOf(COrvikPanelObject &control) {
  if (control.Kind() == kControlHtml)
    return IsSchemeTitleName(NameText(control.NameId())) ? SchemeRole::kTitle : SchemeRole::kLabel;
  for (int32_t kind : kSchemeLabelKinds)
    if (control.Kind() == kind) return SchemeRole::kLabel;
  return SchemeRole::kNone;
}

// A title's text with each word's first letter enlarged, in a heading; a
// text holding markup or a backslash is left as it is.
void SetTitleText(COrvikText &title) {
  ScopedCell value;
  title.TextValue(*value, 0);
  if (value->tag != TAG_STRING) return;
  const std::string text = CVar::GetText(*value);
  if (text.find_first_of("<>\\") != std::string::npos) return;
  ScopedCell heading;
  const std::string rewritten = "<H1>" + EnlargeInitialLetters(text.c_str(), "\"+4\"") + "</H1>";
  CVar::SetString(*heading, rewritten.c_str(), static_cast<int32_t>(rewritten.size()));
  title.TextValue(*heading, 1);
}

// The form window floor places what the palettes make: on the workspace
// form that shows the control. A control on anything else (a report page)
// is not placed here.
class WorkspaceFormPlacement final : public IControlPlacementServices {
 public:
  void PlaceNewControl(COrvikPanelObject &control, const RECT &rect, POINT point) override {
    IControlContainer *container = control.Container();
    auto *form = container ? GetInterfaceAs<CDefFormWind>(container->GetTopObject(), IID_CDefFormWind) : nullptr;
    if (!form) FailMissingService(kErrorServiceMissing);
    form->PlaceNewControl(rect, point, control);
  }
};

}  // namespace

void InstallWorkspaceFormPlacement() {
  static WorkspaceFormPlacement placement;
  SetControlPlacementServices(&placement);
}

void CDefFormWind::ApplySchemeToControl(COrvikPanelObject &control, const CScheme &scheme) {
  const SchemeRole role = SchemeRoleOf(control);
  if (role == SchemeRole::kNone) return;
  ISupports *face = control.ScriptFace();
  auto *props = face ? GetInterfaceAs<COrvikPanelObject>(face, IID_IControlProps2) : nullptr;
  if (!props) return;
  const std::string &color = role == SchemeRole::kTitle ? scheme.titleColor : scheme.labelColor;
  const std::string &font = role == SchemeRole::kTitle ? scheme.titleFont : scheme.labelFont;
  if (!color.empty()) props->Color(color.c_str(), 1);
  if (!font.empty())
    if (auto *fontProps = GetInterfaceAs<IFontProps>(face, IID_IFontProps)) fontProps->SetFontText(font.c_str());
  if (role == SchemeRole::kTitle) SetTitleText(static_cast<COrvikText &>(control));
}

void CDefFormWind::ApplySchemeToForm(const CScheme &scheme) {
  Color(scheme.formColor.c_str(), 1);
  const std::string image = FormDesignerServices().SchemeImage(scheme.formImage);
  Aggregate().Background(image.c_str(), 1);
}

void CDefFormWind::ApplySchemeToAll(const CScheme &scheme) {
  ApplySchemeToForm(scheme);
  for (int32_t index = 0; index < GetControlCount(); ++index)
    if (COrvikPanelObject *control = GetControl(index)) ApplySchemeToControl(*control, scheme);
  SetModified();
  ISupports *selection = m_overlay ? m_overlay->SelectionObject() : nullptr;
  auto *bag = selection ? GetInterfaceAs<IBDispatch>(selection, IID_IBDispatch) : nullptr;
  if (!bag) return;
  try {
    bag->NotifyChanged();
  } catch (const CEndApplicationException &) {
    throw;
  } catch (const CException &error) {
    // A listener's failure is shown; the scheme stays applied.
    char text[kSchemeErrorTextLength] = "";
    error.GetErrorMessage(text, sizeof text);
    ShowErrorBox(text, m_hWnd);
  }
}

void CDefFormWind::PlaceNewControl(const RECT &rectangle, POINT reference, COrvikPanelObject &control) {
  if (GetControlCount() > 0) {
    control.SetFlag(kControlWidthSet, true);
    control.RegisterInForm();
    ApplySchemeToControl(control, FormDesignerServices().CurrentScheme());
    control.SetInitialRect(rectangle, reference.x, reference.y);
    // A form without its window yet builds the control's with its own.
    if (HasWindow()) control.CreateControlWindow();
  }
  if (m_overlay) m_overlay->FitToForm();
}
