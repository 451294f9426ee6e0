// Companion icons and their maker.
#include "forms/companion.h"

#include "data/access/companion_position.h"
#include "forms/companion_bitmap.h"
#include "forms/control_container.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/scoped_cell.h"
#include "objects/object_path.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/window.h"

namespace {

// Creates the icons that stand on a form for its non-visual objects, takes them out again and
// keeps them from covering each other. The maker and the palette both go through
// CreateCompanionWindow, which records the new icon here. This pointer owns nothing: the
// destructor clears it when that icon ends, so it does not dangle. An icon holds a reference to
// its object, while removal by script also deletes the form's member and any rowset link to the
// object.
COrvikCompanion *lastCreatedCompanion = nullptr;

class CompanionIconMaker final : public ICompanionIconMaker {
 public:
  bool HasCompanionIcon(ISupports *owner, ISupports *object) override {
    auto *container = GetInterfaceAs<IControlContainer>(owner, IID_IControlContainer);
    if (!container) return false;
    for (int32_t i = 0; i < container->GetControlCount(); ++i) {
      COrvikPanelObject *control = container->GetControl(i);
      // The kind is tested before the cast, which is valid for companions alone. Objects are
      // matched by pointer, not by name.
      if (control->Kind() == kControlCompanion && static_cast<COrvikCompanion *>(control)->Object() == object)
        return true;
    }
    return false;
  }
  void MakeCompanionIcon(ISupports *owner, ISupports *object, int32_t bitmap) override {
    CreateCompanionWindow(GetInterfaceAs<IControlContainer>(owner, IID_IControlContainer), object, bitmap);
  }
};

}  // namespace

// The reference is taken before the object becomes the script face. If the bitmap does not load,
// the size stays 28 by 28; an icon at (40, 20) then reaches to (68, 48).
COrvikCompanion::COrvikCompanion(IControlContainer *container, ISupports *object, int32_t bitmap)
    : COrvikPanelObject(container, kControlCompanion, 0), m_object(object), m_bitmap(bitmap) {
  if (m_object) m_object->AddRef();
  SetScriptFace(m_object);
  SetStyle(WS_CLIPSIBLINGS | WS_GROUP);
  MarkAsMostRecent();
  SIZE size{};
  m_iconBitmap = LoadCompanionBitmap(m_bitmap, size);
  if (m_iconBitmap) m_iconSize = size;
  const RECT &place = PixelRect();
  SetRect(place.left, place.top, place.left + m_iconSize.cx, place.top + m_iconSize.cy);
}

COrvikCompanion::~COrvikCompanion() {
  if (lastCreatedCompanion == this) lastCreatedCompanion = nullptr;
  // The window goes before the bitmap it paints.
  DestroyControlWindow();
  if (m_iconBitmap) DeleteObject(m_iconBitmap);
  // The script face is this same object, so it is taken off before the reference that keeps the
  // object alive is given up.
  SetScriptFace(nullptr);
  if (m_object) m_object->Release();
}

// The member goes first, because finding the form needs the container that DetachFromContainer
// then cuts off. Release comes last, as it may delete this icon; nothing of it is touched
// afterwards.
int32_t COrvikCompanion::ReleaseByScript() {
  RemoveCompanionMember();
  if (IControlContainer *container = Container()) {
    if (const int32_t index = container->FindControlIndex(this); index >= 0) container->RemoveEntryAt(index);
    DetachFromContainer();
  }
  Release();
  return 0;
}

void COrvikCompanion::RemoveCompanionMember() {
  auto *name = GetInterfaceAs<IName>(m_object, IID_IName);
  const char *text = name ? name->GetObjectName() : nullptr;
  const int16_t id = text && *text ? InternNameCopy(text) : int16_t{-1};
  // An object without a name, which gets -1 above, has no member to look for, and without a
  // container there is no form to search.
  if (id <= 0 || !Container()) return;
  ISupports *view = Container()->GetObjectOfView();
  auto *bag = GetInterfaceAs<IBDispatch>(view, IID_IBDispatch);
  auto *members = GetInterfaceAs<IBDispatchBag>(view, IID_IBDispatchBag);
  if (!bag || bag->IsReleased()) return;
  // Done before the member is deleted, and even when the view offers no way to delete members.
  ForgetFormRowsetOf(*bag);
  uint32_t handle = 0;
  if (members && bag->FindMember(id, &handle, 0)) members->DeleteMember(handle);
}

// Clears the form's rowset in two cases: it is this object itself, or it is the rowset this object
// holds. Any other rowset, or a value that is no object, is left alone.
void COrvikCompanion::ForgetFormRowsetOf(IBDispatch &form) {
  uint32_t rowsetHandle = 0;
  if (!form.FindMember(LookupName("rowset"), &rowsetHandle, 0)) return;
  ScopedCell rowset;
  form.GetValue(rowsetHandle, *rowset);
  if (rowset->tag != TAG_OBJECT) return;
  // The object's own rowset, when it is a query.
  ISupports *ownRowset = nullptr;
  auto *object = GetInterfaceAs<IBDispatch>(m_object, IID_IBDispatch);
  uint32_t ownHandle = 0;
  // Declared outside the block below so that the cell lives on until the pointer taken from it has
  // been compared.
  ScopedCell own;
  if (object && object->FindMember(LookupName("rowset"), &ownHandle, 0)) {
    object->GetValue(ownHandle, *own);
    if (own->tag == TAG_OBJECT) ownRowset = CVar::GetObject(*own);
  }
  ISupports *formRowset = CVar::GetObject(*rowset);
  if (formRowset != m_object && formRowset != ownRowset) return;
  ScopedCell none;
  CVar::SetTag(*none, TAG_NULL);
  form.PutValue(rowsetHandle, *none);
}

void InstallCompanionIconMaker() {
  // Static, because the registered address must stay valid after this function returns.
  static CompanionIconMaker maker;
  SetCompanionIconMaker(&maker);
  RegisterCompanionPaletteEntries();
}

COrvikCompanion *CreateCompanionWindow(IControlContainer *container, ISupports *object, int32_t bitmap) {
  if (!container) return nullptr;
  lastCreatedCompanion = new COrvikCompanion(container, object, bitmap);
  return lastCreatedCompanion;
}

COrvikCompanion *LastCreatedCompanion() { return lastCreatedCompanion; }

void ClearLastCreatedCompanion() { lastCreatedCompanion = nullptr; }

// Only an equal left and top count as a clash; partly covered icons stay. With others at (50, 50)
// and (60, 60), a control at (50, 50) moves twice and ends at (70, 70).
void OffsetOverlappingControl(COrvikPanelObject &control) {
  constexpr int32_t kOverlapStep = 10;
  IControlContainer *container = control.Container();
  if (!container) return;
  auto standsOnAnother = [&] {
    const RECT &place = control.PixelRect();
    for (int32_t i = 0; i < container->GetControlCount(); ++i) {
      COrvikPanelObject *other = container->GetControl(i);
      if (other != &control && other->PixelRect().left == place.left && other->PixelRect().top == place.top)
        return true;
    }
    return false;
  };
  // Each step leaves a place taken; the controls are finitely many.
  while (standsOnAnother()) {
    RECT place = control.PixelRect();
    OffsetRect(&place, kOverlapStep, kOverlapStep);
    OffsetRect(&place, -container->GetScrollX(), -container->GetScrollY());
    control.NormalizeRect(place);
  }
}
