// The member handles that instructions finding a member by name were given,
// kept per instruction so that running it again skips the look-up. An entry
// holds only while the object's member table is in the state it was found
// in (its version), or, for a member its class declares, for objects of that
// class (the class's version), and for the same name under the same name
// table; anything else is a miss and the full look-up runs. Memory only:
// code and object files carry nothing of it. A method found so is made the
// function value a call takes here too, where the object shows it.
#pragma once

#include "foundation/dispatch.h"
#include "foundation/name_table.h"
#include "foundation/var.h"

#include <cstdint>

struct MemberSite {
  uint64_t version = 0;  // 0: empty (no object with answers kept has it)
  uint32_t nameTable = 0;
  int16_t name = 0;
  bool byClass = false;  // `version` is a class's: the handle serves every object of it
  uint32_t handle = 0;
};

// Instructions share entries by their address; a shared entry is only
// overwritten, never wrong, as it names everything its answer depends on.
constexpr uintptr_t kMemberSiteCount = 1024;
[[gnu::visibility("hidden")]] extern MemberSite theMemberSites[kMemberSiteCount];  // hidden: only the program links it

inline MemberSite &MemberSiteAt(const uint16_t *instruction) {
  return theMemberSites[(reinterpret_cast<uintptr_t>(instruction) >> 1) & (kMemberSiteCount - 1)];
}

// The handle the site holds for member `name` of `object`; 0 when it holds
// none (no member handle is 0).
inline uint32_t SiteMember(const MemberSite &site, IBDispatch *object, int16_t name) {
  const uint64_t version = site.byClass ? object->ClassMembersVersion() : object->MemberTableVersion();
  return site.version == version && site.name == name && site.nameTable == CFixedName::tablesMade ? site.handle
                                                                                                  : 0;
}

// Finds the member as `FindMember` does, through the site when it holds it
// and keeping what it found there otherwise; 0 when there is no such member.
inline uint32_t FindMemberAt(MemberSite &site, IBDispatch *object, int16_t name, uint32_t flags) {
  if (uint32_t handle = SiteMember(site, object, name)) return handle;
  uint32_t handle = 0;
  if (!object->FindMember(name, &handle, flags)) return 0;
  // A class's member serves every object of the class (a string's or date's
  // object is made for each value); else the version after the look-up: one
  // that made the member changed it.
  if (uint64_t version = object->ClassMembersVersion(); version && handle < kHandleClassMemberEnd)
    site = MemberSite{version, CFixedName::tablesMade, name, true, handle};
  else if (uint64_t version = object->MemberTableVersion())
    site = MemberSite{version, CFixedName::tablesMade, name, false, handle};
  return handle;
}

// Whether the object's member cell `slot` (in range) holds a function that
// binds no object and that the fetch reads as it lies (unprotected).
inline bool HoldsUnboundFunction(const MemberCells &cells, uint32_t slot) {
  const CVar &value = cells.values[slot];
  return !(cells.flags[slot] & kSlotProtected) && value.tag == TAG_FUNCTION && !value.w12.bound.object;
}

// The function value that fetching method `handle` of `object` (an object
// cell, not a member reference) makes, made here where the object shows the
// method: a function in one of its own member cells that binds no object (a
// script class's method, a member assigned a function), or a function its
// class declares (a built-in class's method). `function` takes the value,
// bound to the object, without a reference of its own (the caller gives it
// one or moves the cell's). False, having written nothing, for any other
// member: the fetch asks the object.
inline bool ShownMethod(const CVar &object, uint32_t handle, CVar &function) {
  IBDispatch *dispatch = object.w12.obj.dispatch;
  if (const MemberCells *cells = dispatch->OwnMemberCells()) {
    const uint32_t slot = handle - kHandleBagSlot;
    if (slot < static_cast<uint32_t>(cells->count)) {
      if (!HoldsUnboundFunction(*cells, slot)) return false;
      const CVar &value = cells->values[slot];
      function = value;  // as CVar::Assign copies it into the fetch's cleared cell
      function.marks = 0;
      function.readOnly = 0;
      function.w12.bound.object = object.w0.object;
      function.w12.bound.dispatch = dispatch;
      return true;
    }
  }
  const ClassFunctions *functions = dispatch->OwnClassFunctions();
  if (!functions || functions->object != object.w0.object) return false;
  const uint32_t index = handle - kHandleMethodBit;
  if (index >= static_cast<uint32_t>(functions->count)) return false;
  const int32_t name = functions->ids[index];
  if (name <= 0 || name > INT16_MAX) return false;
  function = CVar{};  // as CVar::SetFunctionRef makes it in the fetch's cell
  function.tag = TAG_FUNCTION;
  function.w0.n = name;
  function.w12.bound.object = object.w0.object;
  function.w12.bound.dispatch = dispatch;
  function.reserved = object.reserved;
  return true;
}
