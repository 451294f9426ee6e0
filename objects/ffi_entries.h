// libffi's entries as native calls use them: the library loads when a call
// is first described to it (floating values, arguments written back,
// variable arguments or more than ten words; calls in words and direct forms
// never need it), so a run that makes none does not load it. A native call that cannot have
// it raises "Library cannot be loaded" naming what is missing.
#pragma once

#include <ffi.h>

#include <string>

#include "platform/win32/kernel/on_demand_library.h"

namespace ffi {

OnDemandLibrary &Library();
// The failure of every on-demand library a native call needs: error 305
// with the reason ("<file> cannot be loaded." or "<file> lacks <entry>.").
[[noreturn]] void FailNativeCall(const char *file, const std::string &why);

VELMORA_ON_DEMAND_ENTRY(Library, ffi_call)
VELMORA_ON_DEMAND_ENTRY(Library, ffi_prep_cif)
VELMORA_ON_DEMAND_ENTRY(Library, ffi_prep_cif_var)

// The descriptions of the basic types are the library's data, not functions:
// each is found once, as an entry is.
#define VELMORA_FFI_TYPE(name)                                                          \
  inline ffi_type *name() {                                                             \
    static ffi_type *const type = static_cast<ffi_type *>(Library().Entry(#name));      \
    return type;                                                                        \
  }
VELMORA_FFI_TYPE(ffi_type_void)
VELMORA_FFI_TYPE(ffi_type_pointer)
VELMORA_FFI_TYPE(ffi_type_sint8)
VELMORA_FFI_TYPE(ffi_type_uint8)
VELMORA_FFI_TYPE(ffi_type_sint16)
VELMORA_FFI_TYPE(ffi_type_uint16)
VELMORA_FFI_TYPE(ffi_type_sint32)
VELMORA_FFI_TYPE(ffi_type_uint32)
VELMORA_FFI_TYPE(ffi_type_float)
VELMORA_FFI_TYPE(ffi_type_double)
VELMORA_FFI_TYPE(ffi_type_longdouble)
#undef VELMORA_FFI_TYPE

}  // namespace ffi
