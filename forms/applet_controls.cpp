// The Java applet and the ActiveX object: their texts and parameters, the
// placeholder picture they show on a form, the elements they file for a
// served page, and their script classes.
#include "forms/applet_controls.h"

#include <cstdarg>
#include <string>

#include "forms/control_container.h"
#include "forms/control_script_object.h"
#include "forms/edit_control_values.h"
#include "forms/html_filing.h"
#include "forms/panel_aggregate.h"
#include "forms/shared_control_rows.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "objects/associative_array.h"
#include "objects/auto_dispatch.h"
#include "objects/builtin_registry.h"
#include "objects/control_registry.h"
#include "objects/extern_function.h"
#include "objects/method_arguments.h"
#include "objects/property_rows.h"
#include "objects/wrapper_parts.h"
#include "script/vm/conversions.h"

namespace {

// Puts Java applets and ActiveX objects on a form as an image control showing a placeholder
// bitmap, and files the real element when the form is rendered as HTML. Start-up registration
// makes the two constructors known to scripts; a constructor call reads the container and name,
// creates the control and wraps it in a script object of its class. The ActiveX control derives
// from the applet and shares its texts, its parameter array and its size calculation. Parameters
// live in an associative array that scripts fill and that is read out only at rendering.
constexpr int32_t kAppletPaletteOffset = 480;
constexpr int32_t kActiveXPaletteOffset = 560;
// The placeholder bitmaps of the program's resource library.
constexpr int kAppletPlaceholderBitmap = 1075;
constexpr int kActiveXPlaceholderBitmap = 1076;
constexpr int32_t kAppletAlignment = 3;

// The ids run on from the first, so kPropIdAppletClassId is 0x46A1 and kPropIdAppletParams 0x46A4.
// An entry inserted in the middle would renumber those after it.
enum AppletPropertyId : uint32_t {
  kPropIdAppletCode = 0x46A0,
  kPropIdAppletClassId,
  kPropIdAppletCodeBase,
  kPropIdAppletAlt,
  kPropIdAppletParams,
};

// Undoes the casts of GetInterface step by step: the void pointer was made from a
// COrvikPanelObject and must become one again before the downcast. Going straight to the applet
// type could give a wrong address.
COrvikJavaApplet &AppletOf(void *part) {
  return *static_cast<COrvikJavaApplet *>(static_cast<COrvikPanelObject *>(part));
}

// One accessor serves both directions: `set` decides whether Code stores the incoming text, and
// its return value goes back into the property value either way.
void AppletCodeAccessor(void *part, PropertyValue &value, int set) { value.text = AppletOf(part).Code(value.text, set); }
void AppletCodeBaseAccessor(void *part, PropertyValue &value, int set) {
  value.text = AppletOf(part).CodeBase(value.text, set);
}
void AppletAltAccessor(void *part, PropertyValue &value, int set) { value.text = AppletOf(part).Alt(value.text, set); }
// Ignores `set`, because the array itself cannot be exchanged; scripts change the entries of the
// array they get.
void AppletParamsAccessor(void *part, PropertyValue &value, int) { value.object = AppletOf(part).Params(); }

PropertyDescriptor appletCodeRow =
    PlainPropertyRow(kPropIdAppletCode, "code", kPropTypeText, 0, IID_IJavaAppletProps, AppletCodeAccessor);
// Uses the accessor of the code property, so classId on an ActiveX object and code on an applet
// are the same stored text under two names.
PropertyDescriptor appletClassIdRow =
    PlainPropertyRow(kPropIdAppletClassId, "classId", kPropTypeText, 0, IID_IJavaAppletProps, AppletCodeAccessor);
PropertyDescriptor appletCodeBaseRow = PlainPropertyRow(kPropIdAppletCodeBase, "codeBase", kPropTypeText, 0,
                                                        IID_IJavaAppletProps, AppletCodeBaseAccessor);
PropertyDescriptor appletAltRow =
    PlainPropertyRow(kPropIdAppletAlt, "alt", kPropTypeText, 0, IID_IJavaAppletProps, AppletAltAccessor);
PropertyDescriptor appletParamsRow =
    PlainPropertyRow(kPropIdAppletParams, "params", kPropTypeObject, kPropReadOnly | kPropNeverStreamed,
                     IID_IJavaAppletProps, AppletParamsAccessor);

PropertyDescriptor *const appletProperties[] = {
    &ClassNameRow,   &ControlHeightRow, &ControlLeftRow,    &ControlTopRow, &ControlWidthRow,
    &ControlParentRow, &ControlFormRow, &ControlNameRow,    &ControlPageNoRow, &appletCodeRow,
    &appletCodeBaseRow, &appletAltRow,  &appletParamsRow,   nullptr};
// Matches the applet's list except that classId stands in the place of code. The closing null ends
// the list and has to stay last.
PropertyDescriptor *const activeXProperties[] = {
    &ClassNameRow,   &ControlHeightRow, &ControlLeftRow,    &ControlTopRow, &ControlWidthRow,
    &ControlParentRow, &ControlFormRow, &ControlNameRow,    &ControlPageNoRow, &appletClassIdRow,
    &appletCodeBaseRow, &appletAltRow,  &appletParamsRow,   nullptr};
constexpr int32_t appletEvents[] = {kEditEventServerLoad, kEditEventDesignLoad, kEndOfEvents};
const ClassDescriptor appletClass = {"JavaApplet", appletProperties, ControlReleaseMethods, appletEvents};
const ClassDescriptor activeXClass = {"ActiveX", activeXProperties, ControlReleaseMethods, appletEvents};

constexpr int32_t appletConstructorTypes[] = {kTypeObject};
// Declares one argument of object type and lets more follow, which is why the native constructor
// takes a count and a variable list.
const BuiltinDescriptor appletConstructorRecord = {"JavaApplet::JavaApplet", NativeEntryOf(&NewJavaApplet),
                                                   1 | kBuiltinVarArgs, appletConstructorTypes};
const BuiltinDescriptor activeXConstructorRecord = {"ActiveX::ActiveX", NativeEntryOf(&NewActiveX),
                                                    1 | kBuiltinVarArgs, appletConstructorTypes};

bool RegisterAppletClasses() {
  RegisterControlEntry("JavaApplet", kAppletPaletteOffset);
  RegisterControlEntry("ActiveX", kActiveXPaletteOffset);
  const bool applet = RegisterBuiltinDescriptor(appletConstructorRecord);
  // The second registration is called before `applet` is tested, so a failure of the first does
  // not keep ActiveX from being registered.
  return RegisterBuiltinDescriptor(activeXConstructorRecord) && applet;
}

// Makes the control of the constructor's arguments; null after an error
// that let the run go on.
template <typename Control>
Control *MakeAppletControl(const char *classWord, int32_t count, va_list list) {
  CMethodArguments arguments(count, list);
  const ControlPlace place = ReadControlArguments(classWord, arguments);
  // Without a container no control is made, and the null tells the constructors below to skip the
  // script object.
  return place.container ? new Control(place.container, place.nameId) : nullptr;
}

}  // namespace

// A const at namespace scope would be private to its source file; this declaration gives it
// external linkage so that other files can refer to it.
extern const bool appletClassesRegistered;
// Initialising this variable performs the registration. It must stay below the descriptors, since
// variables of one file are initialised from top to bottom.
const bool appletClassesRegistered = RegisterAppletClasses();

COrvikJavaApplet::COrvikJavaApplet(IControlContainer *container, int16_t nameId)
    : COrvikImage(container, nameId) {
  SetRegistryName("JavaApplet");
  // The cell needs a valid tag before anything else uses it: Params tests the tag, and the
  // destructor releases the cell even when no array could be created.
  CVar::SetTag(m_params, TAG_RAW);
  ShowPlaceholder(kAppletPlaceholderBitmap);
  Alignment(kAppletAlignment, 1);
  ISupports *params = CreateAssocArrayObject();
  if (params) {
    CVar::SetObject(m_params, params);
    // Gives up the reference that came with creation; from here the cell keeps the array alive
    // until the destructor releases it.
    params->Release();
  }
  SetFlag(kControlEnabled, false);
}

COrvikJavaApplet::~COrvikJavaApplet() { CVar::Release(m_params); }

ISupports *COrvikJavaApplet::NewScriptFace() {
  // One map is shared by all controls of this class. NewActiveXFace has its own static, so the two
  // classes' maps never mix.
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, appletClass, classMap);
}

void *COrvikJavaApplet::GetInterface(int id) {
  // The pointer must leave as a COrvikPanelObject, because AppletOf casts it back from exactly
  // that type.
  if (id == IID_IJavaAppletProps) return static_cast<COrvikPanelObject *>(this);
  return COrvikImage::GetInterface(id);
}

void COrvikJavaApplet::ShowPlaceholder(int bitmap) {
  // The picture is set through the image's data source as text, for example "resource 1075" for
  // the applet.
  DataSource(("resource " + std::to_string(bitmap)).c_str(), 1);
}

ISupports *COrvikJavaApplet::Params() { return m_params.tag == TAG_OBJECT ? CVar::GetObject(m_params) : nullptr; }

void COrvikJavaApplet::CollectParameters(std::vector<std::string> &names, std::vector<std::string> &values) {
  ISupports *params = Params();
  auto *keys = GetInterfaceAs<IAssociativeArray>(params, IID_IAssociativeArray);
  auto *index = GetInterfaceAs<IIndex>(params, IID_IIndex);
  // Both vectors stay empty in this case, and the element is still filed, only without parameters.
  if (!keys || !index) return;
  ScopedCell key;
  keys->FirstKey(*key, 0);
  // The walk ends as soon as FirstKey or NextKey leaves something other than a string in the cell.
  while (CVar::IsStringTag(key->tag)) {
    // A copy is needed because NextKey writes the following key into the same cell while it still
    // needs the current one to move on from. The explicit length keeps embedded null characters.
    std::string name(CVar::GetText(*key), static_cast<size_t>(ValueLength(*key)));
    uint32_t position = 0;
    ScopedCell value;
    // The key is first turned into a position, with 0 meaning not found; the element is then
    // fetched by that position.
    if (index->LinearIndex(1, &*key, &position, 0) && position) index->GetElement(position, *value);
    // Name and value are appended in the same pass, so equal indexes in the two vectors belong
    // together.
    names.push_back(name);
    values.push_back(CVar::IsStringTag(value->tag)
                         ? std::string(CVar::GetText(*value), static_cast<size_t>(ValueLength(*value)))
                         : FormatValueToText(*value, false));
    keys->NextKey(&*key, name.data());
  }
}

// The control's own width and height are in form units that only the container can convert to
// pixels; without a container the pixel rectangle supplies the size.
void COrvikJavaApplet::ElementSize(int32_t &width, int32_t &height) {
  IControlContainer *container = Container();
  width = container ? container->UnitsToPixelsX(Width(0, 0)) : PixelRect().right - PixelRect().left;
  height = container ? container->UnitsToPixelsY(Height(0, 0)) : PixelRect().bottom - PixelRect().top;
}

void COrvikJavaApplet::RenderHtml(const RECT &rect) {
  int32_t width = 0, height = 0;
  ElementSize(width, height);
  std::vector<std::string> names, values;
  CollectParameters(names, values);
  // The rectangle gives the item's place and extent on the page, while width and height give the
  // size of the element itself. The calls with a null text and 0 only read the properties.
  GetHtmlFiling().AddAppletItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top, Code(nullptr, 0),
                                CodeBase(nullptr, 0), width, height, Alt(nullptr, 0), Aggregate().Name(nullptr, 0),
                                Align(nullptr, 0), names, values);
}

// The applet constructor has already run in full, creating the parameter array and setting its own
// registry name and bitmap; those last two are replaced here.
COrvikActiveX::COrvikActiveX(IControlContainer *container, int16_t nameId) : COrvikJavaApplet(container, nameId) {
  SetRegistryName("ActiveX");
  ShowPlaceholder(kActiveXPlaceholderBitmap);
}

// Not an override of NewScriptFace but a separate method, so whoever creates an ActiveX control
// has to call this one to get the ActiveX property list.
ISupports *COrvikActiveX::NewActiveXFace() {
  static CDispatchMap *classMap = nullptr;
  return WrapperOf(this, m_wrapper, activeXClass, classMap);
}

void COrvikActiveX::RenderHtml(const RECT &rect) {
  int32_t width = 0, height = 0;
  ElementSize(width, height);
  std::vector<std::string> names, values;
  CollectParameters(names, values);
  // Code supplies the class id here, and no alignment is passed, unlike for an applet.
  GetHtmlFiling().AddActiveXItem(rect.top, rect.left, rect.right - rect.left, rect.bottom - rect.top,
                                 Code(nullptr, 0), CodeBase(nullptr, 0), width, height, Alt(nullptr, 0),
                                 Aggregate().Name(nullptr, 0), names, values);
}

ISupports *NewJavaApplet(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  auto *control = MakeAppletControl<COrvikJavaApplet>("javaapplet", count, list);
  // The arguments have been read by the time the control exists, so the list can be closed before
  // the script object is made, on the null path as well.
  va_end(list);
  return control ? AdoptControlScriptObject(*control, control->NewScriptFace()) : nullptr;
}

ISupports *NewActiveX(int32_t count, ...) {
  va_list list;
  va_start(list, count);
  // The class word passed here goes to ReadControlArguments, while the template argument decides
  // which control is built; the two have to agree.
  auto *control = MakeAppletControl<COrvikActiveX>("activex", count, list);
  va_end(list);
  return control ? AdoptControlScriptObject(*control, control->NewActiveXFace()) : nullptr;
}
