// Enumeration lists: the choices of a property whose value is one of a fixed
// set, kept as a data resource of the resource library (NUL-terminated texts
// ended by an empty text) numbered by the property's descriptor. Found,
// loaded and locked on demand.
#pragma once

#include <cstdint>

// The list's data, or null when the id is 0 or the library has no such list.
const char *LoadEnumerationList(uint32_t id);
// The number of choices in the list; 0 when there is none.
int CountEnumerationChoices(uint32_t id);
