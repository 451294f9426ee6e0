// The object model answering the value cells and the variable area: it makes
// String, Date and Math objects and reads the records of the first two.
#include "objects/object_services.h"

#include "foundation/interface_ids.h"
#include "foundation/value_objects.h"
#include "objects/date_object.h"
#include "objects/event_firing.h"
#include "objects/math_class.h"
#include "objects/object_path.h"
#include "objects/string_object.h"
#include "platform/mfc/window_hooks.h"
#include "script/compiler/builtin_objects.h"

namespace {

// The script wrapper of a new String or Date object: the wrapper keeps the
// object, and its one reference goes to the caller.
template <class Object>
ISupports *ScriptWrapperOf(Object *object) {
  ISupports *script = object->GetScriptObject();
  object->Release();
  return script;
}

class CValueObjects : public IValueObjects {
 public:
  ISupports *NewStringObject(TextRecord pair, TextRecord **record) override {
    auto *string = new CStringObject(pair);
    *record = string->GetStringPair();
    return ScriptWrapperOf(string);
  }
  ISupports *NewDateObject(DatePair pair, DatePair **record) override {
    auto *date = new CDateObject(pair);
    *record = date->GetDatePair();
    return ScriptWrapperOf(date);
  }
  TextRecord *StringRecordOf(ISupports *object) override {
    auto *string = GetInterfaceAs<IStringObject>(object, IID_IStringObject);
    return string ? string->GetStringPair() : nullptr;
  }
  void SetStringLength(ISupports *object, int32_t n) override {
    if (auto *string = GetInterfaceAs<IStringObject>(object, IID_IStringObject)) string->SetStringLength(n);
  }
  bool TextReplaceableInPlace(ISupports *object, int32_t holders) override {
    auto *string = GetInterfaceAs<IStringObject>(object, IID_IStringObject);
    // Every object answering the String interface is a CStringObject.
    return string && static_cast<CStringObject *>(string)->TextReplaceableInPlace(object, holders);
  }
  DatePair *DateRecordOf(ISupports *object) override {
    auto *date = GetInterfaceAs<IDateObject>(object, IID_IDateObject);
    return date ? date->GetDatePair() : nullptr;
  }
  std::string ObjectPathOf(ISupports *object) override { return BuildObjectPath(object); }
};

class CBuiltinObjects : public IBuiltinObjects {
 public:
  ISupports *NewMathObject() override { return ::NewMathObject(); }
};

void FireBlurAt(ISupports *scriptObject) { FireOnBlur(scriptObject); }
void FireFocusAt(ISupports *scriptObject) { FireOnFocus(scriptObject); }
void FireSelectAt(ISupports *scriptObject) { FireOnSelect(scriptObject); }

}  // namespace

void InstallObjectServices() {
  static CValueObjects values;
  static CBuiltinObjects builtins;
  SetValueObjects(&values);
  SetBuiltinObjects(&builtins);
  CWndObjectHooks hooks = AfxWindowObjectHooks();
  hooks.fireBlur = &FireBlurAt;
  hooks.fireFocus = &FireFocusAt;
  hooks.fireSelect = &FireSelectAt;
  AfxSetWindowObjectHooks(hooks);
}
