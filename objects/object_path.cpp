// Walking up "parent" links for an object's path, and down contained objects
// and event members with the member enumerator.
#include "objects/object_path.h"

#include "objects/auto_dispatch.h"
#include "objects/class_descriptor.h"
#include "foundation/dispatch.h"
#include "objects/dispatch_helpers.h"
#include "objects/enum_props.h"
#include "foundation/interface_ids.h"
#include "objects/member_helpers.h"
#include "objects/wrapper_parts.h"
#include "foundation/var.h"

#include <strings.h>

#include <algorithm>
#include <memory>

namespace {
// A counted hold on an object for the length of a walk step.
class Held {
 public:
  // Constructor and destructor pair one AddRef with one Release, and copying is deleted because a
  // copied hold would release twice.
  explicit Held(ISupports *object) : m_object(object) { m_object->AddRef(); }
  ~Held() { m_object->Release(); }
  Held(const Held &) = delete;
  Held &operator=(const Held &) = delete;
  ISupports *get() const { return m_object; }

 private:
  ISupports *m_object;
};

// Reads the member into a scratch cell and drops the value, so a member of any type counts as
// present.
bool HasMember(ISupports *object, const char *name) {
  ScopedCell cell;
  return GetMemberByName(object, name, *cell);
}

// The object's own part of its path.
std::string Segment(ISupports *object) {
  // The tests run from specific to general: an object with IName names itself, and the "name"
  // member is read only when none of the interfaces below matches.
  if (auto *named = GetInterfaceAs<IName>(object, IID_IName)) return named->GetObjectName();
  if (object->GetInterface(IID_CDefWind)) {
    if (HasMember(object, "form")) return "form";
    return HasMember(object, "parent") ? "parent" : "form";
  }
  if (object->GetInterface(IID_IReport)) {
    const char *className = GetIBDispatch(object)->GetClassName();
    return strcasecmp(className, "Session") == 0 || strcasecmp(className, "Database") == 0 ? "parent" : "form";
  }
  // With an empty segment from the starting object the path stays empty, so the next container's
  // segment becomes the whole path.
  if (object->GetInterface(IID_IEnumUnion)) return "";
  IBDispatch *dispatch = GetIBDispatch(object);
  ScopedCell name;
  // Cleared before the read, so that a flag found set afterwards comes from this read and not from
  // an earlier one.
  ProtectedReadFlag() = 0;
  {
    PrivilegedScope privileged(dispatch);
    GetMemberByName(object, "name", *name);
  }
  if (ProtectedReadFlag()) return "(name protected)";
  return CVar::IsStringTag(name->tag) ? CVar::GetText(*name) : "";
}

// The enumerator of an object's members, held while it is walked.
class MemberWalk {
 public:
  explicit MemberWalk(ISupports *object) : m_face(GetIBDispatch(object)->NewEnumerator()) {
    // The cursor is another interface of the enumerator in m_face and gets no Release of its own;
    // it must not be used after the walk ends.
    m_cursor = GetInterfaceAs<IEnumProps>(m_face, IID_IEnumProps);
    m_cursor->GoFirst();
  }
  ~MemberWalk() { m_face->Release(); }
  MemberWalk(const MemberWalk &) = delete;
  MemberWalk &operator=(const MemberWalk &) = delete;
  IEnumProps *operator->() { return m_cursor; }

 private:
  ISupports *m_face;
  IEnumProps *m_cursor;
};
}  // namespace

// Builds the path from the inside out, putting each container's segment in front. For "ok" inside
// "panel" on a form, path goes from "ok" to "panel.ok" to "form.panel.ok".
std::string BuildObjectPath(ISupports *object) {
  std::string path;
  auto current = std::make_unique<Held>(object);
  for (;;) {
    ISupports *at = current->get();
    const std::string segment = Segment(at);
    if (path.empty())
      path = segment;
    else if (at->GetInterface(IID_IObjectArray))
      path = segment + "[\"" + path + "\"]";
    else
      path = segment + "." + path;
    if (at->GetInterface(IID_CDefWind)) break;  // the form is the root
    ScopedCell parent;
    if (!GetMemberByName(at, "parent", *parent) || parent->tag != TAG_OBJECT) break;
    // The parent is held while its cell is still in scope and before the assignment drops the
    // child, so it cannot vanish between two steps.
    current = std::make_unique<Held>(parent->w0.object);
  }
  return path;
}

// Appends to both vectors in step, container before contents, so equal indexes belong together.
// The objects vector doubles as the record of visited objects and takes no references on its
// entries.
void CollectObjectPaths(ISupports *object, std::vector<std::string> &texts, std::vector<ISupports *> &objects) {
  // A contained object that holds its container inline again would lead the
  // walk round in a circle.
  if (std::find(objects.begin(), objects.end(), object) != objects.end()) return;
  texts.push_back(BuildObjectPath(object));
  objects.push_back(object);
  // A true answer from ListChildren ends the listing for this object; otherwise its members are
  // walked below.
  if (auto *named = GetInterfaceAs<IName>(object, IID_IName))
    if (named->ListChildren(texts, objects)) return;
  MemberWalk members(object);
  for (; !members->AtEnd(); members->Skip(1)) {
    if (!members->IsInlineChild()) continue;
    // The cell stays in scope during the recursive call, which works on the object it contains.
    ScopedCell value;
    members->GetValue(*value);
    if (value->tag == TAG_OBJECT) CollectObjectPaths(value->w0.object, texts, objects);
  }
}

// Passing null for kinds lists the names alone and skips reading the values.
void ListEventHandlers(ISupports *object, std::vector<std::string> &names, std::vector<int16_t> *kinds) {
  MemberWalk members(object);
  for (; !members->AtEnd(); members->Skip(1)) {
    if (members->GetType() != kPropTypeEvent) continue;
    char name[34];
    members->GetName(name, sizeof name);
    names.push_back(name);
    if (!kinds) continue;
    ScopedCell value;
    members->GetValue(*value);
    switch (value->tag) {
      // An event without a handler still has its name listed.
      case TAG_LOGICAL: case TAG_BLANK_FUNCTION: kinds->push_back(kHandlerNone); break;
      case TAG_CODEBLOCK: kinds->push_back(kHandlerCodeBlock); break;
      case TAG_FUNCTION: {
        auto *owner = GetInterfaceAs<IGetFormObj>(object, IID_IGetFormObj);
        ISupports *form = owner ? owner->GetFormObject() : nullptr;
        auto *procedures = GetInterfaceAs<IProcedureManager>(form, IID_IProcedureManager);
        // A function is foreign only if a procedure manager was found and does not know its
        // symbol; without a manager it counts as an ordinary function.
        const bool foreign = procedures && !procedures->FindProcedureBySymbol(CVar::GetFunctionIndex(*value));
        kinds->push_back(foreign ? kHandlerForeignFunction : kHandlerFunction);
        break;
      }
      default: break;  // any other value adds no kind
    }
  }
}
