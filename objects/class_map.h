// Class maps: what the run time makes of a class descriptor on the class's
// first use. The map takes a member's name id to its handle (properties 1 up,
// methods 0x8000 OR index, events after the methods) and keeps the per-class
// tables that the wrapper needs: which interface serves each property, and
// the native functions declared for the methods. A map lives until exit.
#pragma once

#include "foundation/dispatch.h"
#include "objects/class_descriptor.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CAutoDispatch;

struct CDispatchMap {
  std::unordered_map<int32_t, uint32_t> members;  // member name id to handle
  // The map's own number among member tables: its members are fixed for
  // its life (see IBDispatch::ClassMembersVersion).
  uint64_t version = NewMemberVersion();
  const ClassDescriptor *descriptor = nullptr;
  int16_t propertyCount = 0;
  int16_t methodCount = 0;
  int16_t eventCount = 0;
  std::vector<int32_t> methodFunctionIds;  // the native function declared for each method
  int16_t classId = -1;
  std::vector<int16_t> propertyInterfaceIndex;  // per property: its place in `interfaces`
  std::vector<int16_t> interfaces;              // each interface number once, in first-use order
  std::vector<int32_t> memberNameIds;           // events, then properties, then methods

  const PropertyDescriptor &Property(int32_t position) const { return *descriptor->properties[position]; }
  const MethodDescriptor &Method(int32_t position) const { return descriptor->methods[position]; }
  // The event number of the class's j-th event.
  int32_t EventNumber(int32_t j) const { return descriptor->events[j]; }
};

// Builds a class map, declaring the class's methods as native functions and
// registering the class (without base) with the class manager, and lists it
// for `FreeClassMaps`. `classSlot` is the class's own pointer to its map,
// cleared when the maps are freed.
CDispatchMap *MakeClassMap(const ClassDescriptor &descriptor, CDispatchMap **classSlot);
// 1 and the handle when the class declares the name.
int LookupClassMember(const CDispatchMap &map, int32_t nameId, uint32_t *handle);
// The descriptor of property handle `handle` and its interface index.
void DescribeProperty(const CDispatchMap &map, uint32_t handle, const PropertyDescriptor **descriptor,
                      int16_t *interfaceIndex);
// 1 + the position of the property with the identifier, or -1.
int FindPropertyById(const CDispatchMap &map, uint32_t identifier);

// The class's map, made on first use and kept in `classSlot`.
CDispatchMap *ClassMapOf(const ClassDescriptor &descriptor, CDispatchMap *&classSlot);
// A class factory: a new wrapper over the native object with the class's map,
// with one reference for the caller.
CAutoDispatch *NewClassWrapper(ISupports *native, const ClassDescriptor &descriptor, CDispatchMap *&classSlot);

// Destroys every class map (the run time's final clean-up); each class's own
// pointer is cleared, so a later first use makes the map again.
void FreeClassMaps();
