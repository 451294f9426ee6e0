// The constructor arguments every control reads: its form, its name, and
// the first free default name.
#include "forms/control_args.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "forms/control_container.h"
#include "forms/panel_aggregate.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"

namespace {

// Turns the arguments of a control's constructor into a container and a name id. An object is
// asked for its container interface, while text goes through the finder set with
// SetFormByNameFinder, so text finds no form until one is set. Bad input raises a runtime error
// and then gives null or -1.
constexpr int kErrorControlArgsMissing = 58;
constexpr int kErrorControlArgsExtra = 59;
constexpr int kErrorControlFormMissing = 293;
constexpr size_t kLongestControlFormName = 33;

FormByNameFinder formByNameFinder = nullptr;

}  // namespace

void SetFormByNameFinder(FormByNameFinder finder) { formByNameFinder = finder; }

IControlContainer *GetFormFromArgument(const CVar &argument) {
  if (argument.tag == TAG_OBJECT) {
    if (auto *container = GetInterfaceAs<IControlContainer>(CVar::GetObject(argument), IID_IControlContainer))
      return container;
    RaiseErrorText(kErrorControlFormMissing, "");
    return nullptr;
  }
  std::string name = (CVar::Flags(argument) & TF_CHARACTER) ? CVar::GetText(argument) : "";
  // Leading blanks go first so that they do not use up the 33 characters. For a text of blanks
  // only, the search gives npos, which min turns into the whole length, leaving an empty name.
  name.erase(0, std::min(name.find_first_not_of(' '), name.size()));
  name = name.substr(0, kLongestControlFormName);
  name.erase(name.find_last_not_of(' ') + 1);
  IControlContainer *form = !name.empty() && formByNameFinder ? formByNameFinder(name.c_str()) : nullptr;
  if (!form) RaiseErrorText(kErrorControlFormMissing, name.c_str());
  return form;
}

int16_t ControlNameFromArgs(const char *classWord, int32_t count, IControlContainer &container,
                            const CVar *nameArgument) {
  if (count < 1) {
    RaiseErrorText(kErrorControlArgsMissing, "1");
    return -1;
  }
  if (count > 2) {
    RaiseErrorText(kErrorControlArgsExtra, "2");
    return -1;
  }
  std::string name;
  if (count == 2 && nameArgument && (CVar::Flags(*nameArgument) & TF_CHARACTER)) {
    const std::string given = CVar::GetText(*nameArgument);
    const int16_t id = InternCString(given);
    // A name equal to the class word, by id or in any case, counts as none: "BUTTON" for the class
    // word "button" goes on to the default.
    if (id != InternNameCopy(classWord) && strcasecmp(given.c_str(), classWord) != 0) return id;
  }
  return MakeUniqueControlName(classWord, container, name);
}
