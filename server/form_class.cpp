// The script class "Form": its property rows, methods, events and
// constructor.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "forms/control_font.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/class_descriptor.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "server/form_aggregate.h"
#include "server/form_design_window.h"
#include "server/form_property_ids.h"
#include "server/form_window.h"

namespace {

// Describes the script class to the object system as tables and creates its objects. Each property
// row pairs a script name and a type with an accessor on one interface, and formClass ties the
// rows, methods and events together. A constructor record registered during static initialisation
// leads a script's "new Form" to NewForm, which turns the optional argument into a name id,
// creates the window and returns its script face. NewScriptFace is where a window gets that face,
// built on formClass.
constexpr int kErrorFormNameCount = 59;
constexpr int kErrorBadFormName = 163;

// Op is the accessor member itself, given as a template argument, so each row gets its own
// Accessor instantiation. The interface id is fixed here and has to belong to the interface that
// Op is a member of; an accessor of another interface needs one of the other helpers.
template <auto Op>
constexpr PropertyDescriptor FormRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IFormProps, Accessor<Op>);
}
// The same scheme for the properties that the form keeps behind IFormAggregateProps. A property
// moved between the two interfaces needs its helper changed along with its accessor.
template <auto Op>
constexpr PropertyDescriptor AggregateRow(uint32_t id, const char *name, int32_t type, uint32_t flags = 0) {
  return PlainPropertyRow(id, name, type, flags, IID_IFormAggregateProps, Accessor<Op>);
}
// Takes no flags, so a row made here can be neither read-only nor kept out of streaming.
template <auto Op>
constexpr PropertyDescriptor HtmlRow(uint32_t id, const char *name, int32_t type) {
  return PlainPropertyRow(id, name, type, 0, IID_IHTMLProps, Accessor<Op>);
}

// Defining a row does not publish it: it becomes a property of the class only through its entry in
// formProperties below.
PropertyDescriptor moveableRow = FormRow<&IFormProps::Moveable>(kPropIdFormMoveable, "Moveable", kPropTypeLogical);
PropertyDescriptor sizeableRow = FormRow<&IFormProps::Sizeable>(kPropIdFormSizeable, "Sizeable", kPropTypeLogical);
PropertyDescriptor sysMenuRow = FormRow<&IFormProps::SysMenu>(kPropIdFormSysMenu, "SysMenu", kPropTypeLogical);
PropertyDescriptor visibleRow = FormRow<&IFormProps::Visible>(kPropIdFormVisible, "visible", kPropTypeLogical);
PropertyDescriptor windowStateRow =
    FormRow<&IFormProps::WindowState>(kPropIdFormWindowState, "windowState", kPropTypeInteger);
PropertyDescriptor statusMessageRow =
    FormRow<&IFormProps::StatusMessage>(kPropIdFormStatusMessage, "StatusMessage", kPropTypeText);
PropertyDescriptor titleRow = FormRow<&IFormProps::Title>(kPropIdFormTitle, "title", kPropTypeText);
// Position and size are numbers, not integers like windowState, so their type leaves room for
// fractions.
PropertyDescriptor leftRow = FormRow<&IFormProps::Left>(kPropIdFormLeft, "left", kPropTypeNumber);
PropertyDescriptor topRow = FormRow<&IFormProps::Top>(kPropIdFormTop, "top", kPropTypeNumber);
PropertyDescriptor widthRow = FormRow<&IFormProps::Width>(kPropIdFormWidth, "width", kPropTypeNumber);
PropertyDescriptor heightRow = FormRow<&IFormProps::Height>(kPropIdFormHeight, "height", kPropTypeNumber);
PropertyDescriptor colorRow = FormRow<&IFormProps::Color>(kPropIdFormColor, "color", kPropTypeText);
PropertyDescriptor escExitRow = FormRow<&IFormProps::EscExit>(kPropIdFormEscExit, "EscExit", kPropTypeLogical);
PropertyDescriptor viewRow = FormRow<&IFormProps::View>(kPropIdFormView, "View", kPropTypeValue);
PropertyDescriptor designViewRow =
    FormRow<&IFormProps::DesignView>(kPropIdFormDesignView, "DesignView", kPropTypeValue);
PropertyDescriptor mousePointerRow =
    FormRow<&IFormProps::MousePointer>(kPropIdFormMousePointer, "MousePointer", kPropTypeInteger);
PropertyDescriptor scrollBarRow = FormRow<&IFormProps::ScrollBar>(kPropIdFormScrollBar, "ScrollBar", kPropTypeInteger);
// An object reached by walking the form, not a setting of it: a script cannot assign it, and it is
// left out when the form is streamed.
PropertyDescriptor firstRow =
    FormRow<&IFormProps::First>(kPropIdFormFirst, "First", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
// Lacks the read-only flag that First and NextObj carry, so a script may assign it, yet it is
// still not streamed.
PropertyDescriptor activeControlRow = FormRow<&IFormProps::ActiveControl>(
    kPropIdFormActiveControl, "ActiveControl", kPropTypeObject, kPropNeverStreamed);
PropertyDescriptor nextObjRow =
    FormRow<&IFormProps::NextObj>(kPropIdFormNextObj, "NextObj", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor menuFileRow = FormRow<&IFormProps::MenuFile>(kPropIdFormMenuFile, "MenuFile", kPropTypeText);

// A window handle means something only while that window exists, so it is neither assignable nor
// streamed.
PropertyDescriptor hwndRow = AggregateRow<&IFormAggregateProps::Hwnd>(kPropIdFormHwnd, "hwnd", kPropTypeInteger,
                                                                      kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor topMostRow = AggregateRow<&IFormAggregateProps::TopMost>(kPropIdFormTopMost, "TopMost",
                                                                            kPropTypeLogical);
PropertyDescriptor clientEdgeRow =
    AggregateRow<&IFormAggregateProps::ClientEdge>(kPropIdFormClientEdge, "ClientEdge", kPropTypeLogical);
PropertyDescriptor autoSizeRow =
    AggregateRow<&IFormAggregateProps::AutoSize>(kPropIdFormAutoSize, "AutoSize", kPropTypeLogical);
PropertyDescriptor autoCenterRow =
    AggregateRow<&IFormAggregateProps::AutoCenter>(kPropIdFormAutoCenter, "AutoCenter", kPropTypeLogical);
PropertyDescriptor contextHelpRow =
    AggregateRow<&IFormAggregateProps::ContextHelp>(kPropIdFormContextHelp, "ContextHelp", kPropTypeLogical);
PropertyDescriptor smallCaptionRow =
    AggregateRow<&IFormAggregateProps::SmallCaption>(kPropIdFormSmallCaption, "SmallCaption", kPropTypeLogical);
PropertyDescriptor metricRow = AggregateRow<&IFormAggregateProps::Metric>(kPropIdFormMetric, "metric",
                                                                          kPropTypeInteger);
PropertyDescriptor virtualRootRow =
    AggregateRow<&IFormAggregateProps::VirtualRoot>(kPropIdFormVirtualRoot, "virtualRoot", kPropTypeText);
PropertyDescriptor helpFileRow =
    AggregateRow<&IFormAggregateProps::HelpFile>(kPropIdFormHelpFile, "HelpFile", kPropTypeText);
PropertyDescriptor helpIdRow = AggregateRow<&IFormAggregateProps::HelpId>(kPropIdFormHelpId, "HelpId", kPropTypeText);
PropertyDescriptor pageNoRow = AggregateRow<&IFormAggregateProps::PageNo>(kPropIdFormPageNo, "pageno",
                                                                          kPropTypeInteger);
PropertyDescriptor mdiRow = AggregateRow<&IFormAggregateProps::Mdi>(kPropIdFormMdi, "MDI", kPropTypeLogical);
PropertyDescriptor enabledRow =
    AggregateRow<&IFormAggregateProps::Enabled>(kPropIdFormEnabled, "Enabled", kPropTypeLogical);
PropertyDescriptor maximizeRow =
    AggregateRow<&IFormAggregateProps::Maximize>(kPropIdFormMaximize, "Maximize", kPropTypeLogical);
PropertyDescriptor minimizeRow =
    AggregateRow<&IFormAggregateProps::Minimize>(kPropIdFormMinimize, "Minimize", kPropTypeLogical);
PropertyDescriptor showSpeedTipRow =
    AggregateRow<&IFormAggregateProps::ShowSpeedTip>(kPropIdFormShowSpeedTip, "ShowSpeedTip", kPropTypeLogical);
PropertyDescriptor refreshAlwaysRow =
    AggregateRow<&IFormAggregateProps::RefreshAlways>(kPropIdFormRefreshAlways, "RefreshAlways", kPropTypeLogical);
PropertyDescriptor gridLineWidthRow =
    AggregateRow<&IFormAggregateProps::GridLineWidth>(kPropIdFormGridLineWidth, "gridLineWidth", kPropTypeInteger);
// Read-only without kPropNeverStreamed, unlike the other read-only rows here, which carry both
// flags.
PropertyDescriptor localeRow = AggregateRow<&IFormAggregateProps::Locale>(kPropIdFormLocale, "locale",
                                                                          kPropTypeInteger, kPropReadOnly);
PropertyDescriptor runTableInfoRow =
    AggregateRow<&IFormAggregateProps::RunTableInfo>(kPropIdFormRunTableInfo, "__runTableInfo", kPropTypeText);
PropertyDescriptor serverEchoRow =
    AggregateRow<&IFormAggregateProps::ServerEcho>(kPropIdFormServerEcho, "serverEcho", kPropTypeLogical);
PropertyDescriptor linkColorRow = HtmlRow<&IHTMLProps::LinkColor>(kPropIdFormLinkColor, "linkColor", kPropTypeText);
PropertyDescriptor vlinkColorRow =
    HtmlRow<&IHTMLProps::VlinkColor>(kPropIdFormVlinkColor, "vlinkColor", kPropTypeText);
PropertyDescriptor bodyTagRow = HtmlRow<&IHTMLProps::BodyTag>(kPropIdFormBodyTag, "bodyTag", kPropTypeText);
PropertyDescriptor headTagRow = HtmlRow<&IHTMLProps::HeadTag>(kPropIdFormHeadTag, "headTag", kPropTypeText);
PropertyDescriptor autoCharsetRow =
    HtmlRow<&IHTMLProps::AutoCharset>(kPropIdFormAutoCharset, "autoCharset", kPropTypeLogical);

// The three scaleFont rows are built directly on IFontProps, as no helper above covers that
// interface. Its general accessors appear under the form's own names: FontName answers as
// scaleFontName, FontPointSize as scaleFontSize and FontBold as scaleFontBold.
PropertyDescriptor scaleFontNameRow = PlainPropertyRow(kPropIdFormScaleFontName, "scaleFontName", kPropTypeText, 0,
                                                      IID_IFontProps, Accessor<&IFontProps::FontName>);
PropertyDescriptor scaleFontSizeRow = PlainPropertyRow(kPropIdFormScaleFontSize, "scaleFontSize", kPropTypeNumber,
                                                      0, IID_IFontProps, Accessor<&IFontProps::FontPointSize>);
PropertyDescriptor scaleFontBoldRow = PlainPropertyRow(kPropIdFormScaleFontBold, "scaleFontBold", kPropTypeLogical,
                                                      0, IID_IFontProps, Accessor<&IFontProps::FontBold>);

// Carries no flags, so it can be assigned and streamed, while elements below is an object that
// allows neither.
PropertyDescriptor rowsetRow = AggregateRow<&IFormAggregateProps::Rowset>(kPropIdFormRowset, "rowset", kPropTypeObject);
PropertyDescriptor elementsRow = AggregateRow<&IFormAggregateProps::Elements>(
    kPropIdFormElements, "elements", kPropTypeObject, kPropReadOnly | kPropNeverStreamed);
PropertyDescriptor popupMenuRow =
    AggregateRow<&IFormAggregateProps::PopupMenu>(kPropIdFormPopupMenu, "PopupMenu", kPropTypeObject);
PropertyDescriptor iconRow = AggregateRow<&IFormAggregateProps::Icon>(kPropIdFormIcon, "Icon", kPropTypeText);
PropertyDescriptor backgroundRow =
    AggregateRow<&IFormAggregateProps::Background>(kPropIdFormBackground, "background", kPropTypeText);

// The null pointer at the end marks the end of the list, so new rows go before it. The array holds
// addresses of the rows, not copies, so the rows have to live as long as the class does.
PropertyDescriptor *const formProperties[] = {
    &ClassNameRow,   &moveableRow,      &sizeableRow,     &sysMenuRow,      &visibleRow,     &windowStateRow,
    &statusMessageRow, &titleRow,       &leftRow,         &topRow,          &widthRow,       &heightRow,
    &colorRow,       &escExitRow,       &viewRow,         &designViewRow,   &mousePointerRow, &scrollBarRow,
    &firstRow,       &activeControlRow, &nextObjRow,      &menuFileRow,     &hwndRow,        &topMostRow,
    &clientEdgeRow,  &autoSizeRow,      &autoCenterRow,   &contextHelpRow,  &smallCaptionRow, &metricRow,
    &virtualRootRow, &helpFileRow,      &helpIdRow,       &pageNoRow,       &mdiRow,         &enabledRow,
    &maximizeRow,    &minimizeRow,      &showSpeedTipRow, &refreshAlwaysRow, &gridLineWidthRow, &localeRow,
    &runTableInfoRow, &serverEchoRow,   &linkColorRow,    &vlinkColorRow,   &bodyTagRow,     &headTagRow,
    &autoCharsetRow, &scaleFontNameRow, &scaleFontSizeRow, &scaleFontBoldRow, &rowsetRow,     &elementsRow,
    &popupMenuRow,   &iconRow,          &backgroundRow,   nullptr};

// Puts the member call into the shape of a plain function taking the form and its arguments, which
// VarArgsMethod below accepts as a template argument. The arguments go on to Close uncounted and
// unchecked.
int32_t CloseFormMethod(IFormProps &form, const CMethodArguments &arguments) { return form.Close(arguments); }

// A type list starts with the result type, so a method without arguments still counts one entry.
constexpr int32_t logicalResult[] = {kTypeLogical};
constexpr NativeSignature noArguments = {1, logicalResult};
// The flag shares the number with the count: one typed entry, the result, and any arguments after
// it are left open.
constexpr NativeSignature logicalVarArgs = {1 | kSignatureVarArgs, logicalResult};
// The script name and the member may differ: "release" runs ReleaseForm. Only close takes the
// variable signature; a method's entry and its signature have to agree on that. The row with a
// null name ends the table.
MethodDescriptor formMethods[] = {
    {-1, "open", IID_IFormProps, MethodEntry<&IFormProps::Open>(), &noArguments},
    {-1, "close", IID_IFormProps, VarArgsMethod<IFormProps, int32_t, &CloseFormMethod>(), &logicalVarArgs},
    {-1, "release", IID_IFormProps, MethodEntry<&IFormProps::ReleaseForm>(), &noArguments},
    {0, nullptr, 0, nullptr, nullptr},
};
// onFocus, onBlur, the mouse events, OnSize, OnMove, onServerUnload,
// CanClose, CanNavigate, OnHelp, onServerSubmit, onChange, OnSelection,
// onServerLoad, OnNavigate, OnAppend, preRender. The mouse, size and move
// events come from the form's window, the record events from the work
// areas its controls show.
constexpr int32_t formEvents[] = {2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 14, 15, 16, 17, 22,
                                  25, 26, 28, 33, 34, 37, 41, 50, 51, 80, kEndOfEvents};
// Holds only pointers to the tables above. NewScriptFace and FormClass both use this one object,
// so there is a single descriptor for the class.
const ClassDescriptor formClass = {"Form", formProperties, formMethods, formEvents};

// A form's name: a text as it is, a number as its decimal text.
int16_t FormNameFromValue(const CVar &value) {
  // The text flag is tested before the two number tags. Any value that is none of the three falls
  // through to the error at the end.
  if (CVar::Flags(value) & TF_CHARACTER) return InternCString(CVar::GetText(value));
  if (value.tag == TAG_INT) return InternCString(std::to_string(value.w0.n));
  if (value.tag == TAG_FLOAT) {
    char text[64];
    // Writes at most 15 significant digits and drops trailing zeros: 2.5 gives "2.5" and 3.0 gives
    // "3", the same name as the integer 3. From 1e15 on, the text takes an exponent, as in
    // "1e+15". The L in the format requires a long double argument.
    std::snprintf(text, sizeof text, "%.15Lg", CVar::GetFloat(value));
    return InternCString(text);
  }
  RaiseErrorText(kErrorBadFormName, "");
  // The same id that NewForm uses for a form created without a name.
  return -1;
}

// As with the methods, the single entry is the result: the constructor returns an object.
constexpr int32_t constructorTypes[] = {kTypeObject};
// Declared open to any number of arguments, so the limit of one is enforced inside NewForm and not
// by this record.
const BuiltinDescriptor constructorRecord = {"Form::Form", NativeEntryOf(&NewForm), 1 | kBuiltinVarArgs,
                                             constructorTypes};

}  // namespace

// A const at namespace scope would be local to this file; this declaration gives it external
// linkage.
extern const bool formClassRegistered;
// The registration is a side effect of initialising this constant. constructorRecord is defined
// earlier in the same file, so it is ready by the time this runs.
const bool formClassRegistered = RegisterBuiltinDescriptor(constructorRecord);

// Lets other code reach the descriptor, which is itself private to this file.
const ClassDescriptor &FormClass() { return formClass; }

// The map pointer is static and so shared by every form, whereas m_wrapper belongs to this one
// window. Both are handed to WrapperOf together with the class descriptor.
ISupports *CDefWind::NewScriptFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, formClass, classMap);
}

// The native side of "new Form(...)". The count tells how many script values follow, and the
// result is the script face, not the window.
ISupports *NewForm(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The arguments must be collected here, between va_start and va_end, since the list cannot be
  // read afterwards.
  CMethodArguments arguments(count, list);
  va_end(list);
  if (arguments.Count() > 1) RaiseErrorText(kErrorFormNameCount, "1");
  // "new Form()" passes -1, meaning no name; "new Form(12)" passes the id of the interned text
  // "12". Reading arguments[0] is valid only when the count is not zero.
  const int16_t nameId = arguments.Count() ? FormNameFromValue(arguments[0]) : -1;
  // Every script form is a workspace form window, made in run mode; its
  // script face holds it.
  ISupports *face = CDefFormWind::Create(nameId);
  // The accessors take a value and then a flag that is 1 to set, so this turns ClientEdge off on
  // the new form. It happens before the script receives the object, so a later assignment to the
  // property still wins.
  GetInterfaceAs<CDefWind>(face, IID_CDefWind)->Aggregate().ClientEdge(0, 1);
  return face;
}
