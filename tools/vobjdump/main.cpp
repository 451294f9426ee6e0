// vobjdump: prints what an object file holds: its header and block
// directory, each block's fix-ups, code and constants, and its public table.
// A file that is not an object file, or is damaged, is listed up to the
// damage and reported with the run time's warning.
//
//   vobjdump file
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_mode.h"
#include "objects/object_services.h"
#include "platform/win32/kernel/module.h"
#include "foundation/compiler_messages.h"
#include "foundation/name_table.h"
#include "script/compiler/object_file_dump.h"
#include "foundation/runtime_error.h"
#include "foundation/string_heap.h"
#include "foundation/interpreter_exceptions.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vobjdump file\n");
    return 2;
  }
  HMODULE library = LoadLibraryA("velm0009");
  SetResourceModule(library);
  LoadCompilerMessages([](int id) { return std::string(LoadResString(static_cast<UINT>(id))); });
  LoadErrorDecoration();
  InstallObjectServices();
  InitStringHeaps();
  InitNameTable();
  // A file error ends the dump with the error word and text left for the
  // message.
  SetRuntimeReady(true);
  RuntimeModeScope mode;
  mode.flags()[0] |= kModeEndRunOnError;
  int status = 0;
  try {
    std::string dump;
    if (!DumpObjectFile(argv[1], dump)) status = 1;
    std::printf("%s\n%s", argv[1], dump.c_str());
  } catch (const CEndIntExecException &) {
    std::fprintf(stderr, "vobjdump: %s\n", FormatErrorText(GetErrorWord(), GetErrorText().c_str()).c_str());
    status = 1;
  }
  FreeNameTable();
  FreeStringHeaps();
  SetResourceModule(nullptr);
  if (library) FreeLibrary(library);
  return status;
}
