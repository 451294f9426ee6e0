// The companion position of the data objects and its two script
// properties.
#include "data/access/companion_position.h"

#include "data/access/data_property_ids.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "objects/class_descriptor.h"
#include "objects/object_path.h"

namespace {

constexpr int kNotAvailableError = 16;

// One maker serves all companion objects. It is only pointed to here, so whoever installs it must
// take it out again before it goes away.
ICompanionIconMaker *companionIconMaker = nullptr;

}  // namespace

ICompanionIconMaker *SetCompanionIconMaker(ICompanionIconMaker *maker) {
  ICompanionIconMaker *previous = companionIconMaker;
  companionIconMaker = maker;
  return previous;
}

long double CCompanionPositionObject::Left(long double value, int set) {
  // Reading and writing share this one method: a nonzero set stores the value first, so either way
  // the answer is the current position.
  if (set) m_left = value;
  return m_left;
}

long double CCompanionPositionObject::Top(long double value, int set) {
  if (set) m_top = value;
  return m_top;
}

// The icon is the companion control of the owner's control container; the
// object is shown there once. Without windows there is nothing to show.
void CCompanionPositionObject::CreateCompanionIcon(int, ISupports *owner, ISupports *scriptObject) {
  if (!companionIconMaker) RaiseError(kNotAvailableError);
  // Asking first keeps a second call from making a second icon for the same object.
  if (!companionIconMaker->HasCompanionIcon(owner, scriptObject))
    companionIconMaker->MakeCompanionIcon(owner, scriptObject, m_bitmap);
}

// Ids from 1 up name a member; the starting value of -1, like 0, gives the empty text.
const char *CCompanionPositionObject::MemberName() const { return m_memberId > 0 ? NameText(m_memberId) : ""; }

void CCompanionPositionObject::RemoveFromOwner(ISupports *dataObject, ISupports *ownerBag) {
  // The member is found by the object's own name and not by m_memberId: name to id, id to the
  // bag's handle, handle to the deletion. A link missing on this way, or a bag already released,
  // ends the work without an error.
  auto *name = dataObject ? GetInterfaceAs<IName>(dataObject, IID_IName) : nullptr;
  const char *text = name ? name->GetObjectName() : nullptr;
  if (!text || !*text || !ownerBag) return;
  const int16_t id = LookupName(text);
  auto *bag = GetInterfaceAs<IBDispatch>(ownerBag, IID_IBDispatch);
  auto *members = GetInterfaceAs<IBDispatchBag>(ownerBag, IID_IBDispatchBag);
  if (id <= 0 || !bag || !members || bag->IsReleased()) return;
  uint32_t handle = 0;
  if (bag->FindMember(id, &handle, 0)) members->DeleteMember(handle);
}

PropertyDescriptor CompanionLeftRow =
    PlainPropertyRow(kPropIdCompanionLeft, "left", kPropTypeNumber, 0, IID_CCompanionPositionObject,
                     Accessor<&ICompanionPositionObject::Left>);
PropertyDescriptor CompanionTopRow =
    PlainPropertyRow(kPropIdCompanionTop, "top", kPropTypeNumber, 0, IID_CCompanionPositionObject,
                     Accessor<&ICompanionPositionObject::Top>);
