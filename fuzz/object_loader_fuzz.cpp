// Fuzz target: the object-file loader on any file named as a program's
// compiled twin: header, directory, public table, names, and the check of
// every block's code. A file it takes must hold code the interpreter may
// run; one it refuses ends in an error, never in a read outside the file's
// parts.
#include "fuzz/fuzz_runtime.h"
#include "script/compiler/object_file_reader.h"
#include "script/compiler/block_record.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzRuntime();
  const std::string path = FuzzFolder() + "/PROG.JO";
  if (FILE *file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  for (int block : {-1, -2}) {
    ProgramLoadArea area;
    RunFuzzInput([&] { LoadProgramBlock(block, path.c_str(), true, area); });
    for (BlockRecord &record : area.blocks) UnloadBlock(record);
  }
  std::remove(path.c_str());
  return 0;
}
