// Making class maps from descriptors, looking members up in them, and the
// program-wide list that frees them at exit.
#include "objects/class_map.h"

#include "objects/auto_dispatch.h"
#include "objects/class_manager.h"
#include "objects/event_table.h"
#include "objects/extern_function.h"
#include "foundation/name_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {
// Every map made, with the class's own pointer to it.
std::vector<std::pair<std::unique_ptr<CDispatchMap>, CDispatchMap **>> &ClassMaps() {
  // Each map is held by pointer, so its address stays valid when the vector grows.
  static std::vector<std::pair<std::unique_ptr<CDispatchMap>, CDispatchMap **>> maps;
  return maps;
}

// Writes the measured length back into the descriptor, so a name is measured once even if the map
// is made again.
int16_t InternDescriptorName(int16_t &nameLength, const char *name) {
  if (nameLength < 0) nameLength = static_cast<int16_t>(std::strlen(name));
  return InternName(name, static_cast<size_t>(nameLength));
}
}  // namespace

// Numbers the members and fills the tables in matching order. With 2 events, 3 properties and 4
// methods, properties get handles 1 to 3, methods 0x8000 to 0x8003 and events 0x8004 and 0x8005,
// while `memberNameIds` holds events at 0, properties from 2 and methods from 5. The caller stores
// the result in the class's slot; here the slot's address is just listed.
CDispatchMap *MakeClassMap(const ClassDescriptor &descriptor, CDispatchMap **classSlot) {
  auto map = std::make_unique<CDispatchMap>();
  // Kept by pointer, so the descriptor must outlive the map.
  map->descriptor = &descriptor;

  int16_t events = 0;
  while (descriptor.events[events] != kEndOfEvents) ++events;
  map->eventCount = events;
  // Reserves the events' places at the front, so the appends below land after them.
  map->memberNameIds.assign(events, 0);

  int16_t properties = 0;
  for (; descriptor.properties[properties]; ++properties) {
    PropertyDescriptor &property = *descriptor.properties[properties];
    // Properties on interfaces 24, 25, 24 give `interfaces` {24, 25} and indexes 0, 1, 0.
    auto known = std::find(map->interfaces.begin(), map->interfaces.end(), property.interfaceId);
    if (known == map->interfaces.end()) known = map->interfaces.insert(known, static_cast<int16_t>(property.interfaceId));
    map->propertyInterfaceIndex.push_back(static_cast<int16_t>(known - map->interfaces.begin()));
    const int16_t nameId = InternDescriptorName(property.nameLength, property.name);
    map->members[nameId] = static_cast<uint32_t>(properties + 1);
    map->memberNameIds.push_back(nameId);
  }
  map->propertyCount = properties;

  int16_t methods = 0;
  while (descriptor.methods[methods].nameLength != 0) ++methods;
  map->methodCount = methods;
  for (int16_t i = 0; i < methods; ++i) {
    MethodDescriptor &method = descriptor.methods[i];
    const std::string qualified = std::string(descriptor.className) + "::" + method.name;
    const uint32_t word = method.signature->word;
    // A word of 0x8003 means variable arguments and three type codes, the result's included.
    const int32_t varArgs = (word & kSignatureVarArgs) ? 1 : 0;
    map->methodFunctionIds.push_back(DeclareNativeFunction(qualified.c_str(), varArgs ? kCallRightToLeft : kCallLeftToRight,
                                                           method.entry, static_cast<int32_t>(word & ~kSignatureVarArgs),
                                                           method.signature->types, method.interfaceId, varArgs));
    const int16_t nameId = InternDescriptorName(method.nameLength, method.name);
    map->members[nameId] = kHandleMethodBit | static_cast<uint32_t>(i);
    map->memberNameIds.push_back(nameId);
  }

  // Events come last, so an event sharing a name with a property or method takes over that name's
  // handle.
  for (int16_t j = 0; j < events; ++j) {
    const int16_t nameId = EventNameId(descriptor.events[j]);
    map->members[nameId] = kHandleMethodBit | static_cast<uint32_t>(methods + j);
    map->memberNameIds[j] = nameId;
  }

  map->classId = InternNameCopy(descriptor.className);
  RegisterClassBase(map->classId, -1);
  // Taken before the move empties `map`; the object itself stays where it is.
  CDispatchMap *made = map.get();
  ClassMaps().emplace_back(std::move(map), classSlot);
  return made;
}

// On a miss `handle` is left untouched.
int LookupClassMember(const CDispatchMap &map, int32_t nameId, uint32_t *handle) {
  auto found = map.members.find(nameId);
  if (found == map.members.end()) return 0;
  *handle = found->second;
  return 1;
}

// Takes property handles only, with no range check: handle 3 reads position 2, while 0 would wrap
// around.
void DescribeProperty(const CDispatchMap &map, uint32_t handle, const PropertyDescriptor **descriptor,
                      int16_t *interfaceIndex) {
  const uint32_t position = (handle & kHandleIndexMask) - 1;
  *descriptor = &map.Property(static_cast<int32_t>(position));
  *interfaceIndex = map.propertyInterfaceIndex[position];
}

// The result equals the property's handle, so it can go straight to `DescribeProperty`.
int FindPropertyById(const CDispatchMap &map, uint32_t identifier) {
  for (int32_t i = 0; i < map.propertyCount; ++i)
    if (map.Property(i).identifier == identifier) return i + 1;
  return -1;
}

// The slot's address stays listed until the maps are freed, so the slot must live at least that
// long.
CDispatchMap *ClassMapOf(const ClassDescriptor &descriptor, CDispatchMap *&classSlot) {
  if (!classSlot) classSlot = MakeClassMap(descriptor, &classSlot);
  return classSlot;
}

CAutoDispatch *NewClassWrapper(ISupports *native, const ClassDescriptor &descriptor, CDispatchMap *&classSlot) {
  return new CAutoDispatch(native, *ClassMapOf(descriptor, classSlot));
}

void FreeClassMaps() {
  // Slots are cleared while the maps still exist, and only where the slot still points to the
  // listed map.
  for (auto &[map, slot] : ClassMaps())
    if (slot && *slot == map.get()) *slot = nullptr;
  ClassMaps().clear();
}
