// Fuzz target: the preprocessor on any source file: directives, conditions,
// macros and their expansion, and includes (of the file itself, too). Every
// scratch file it makes must be gone when it is done.
#include "fuzz/fuzz_runtime.h"
#include "script/compiler/preprocessor.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
int FilesIn(const std::string &folder) {
  int count = 0;
  if (DIR *dir = opendir(folder.c_str())) {
    while (dirent *entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StartFuzzRuntime();
  const std::string path = FuzzFolder() + "/prog.js";
  if (FILE *file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  RunFuzzInput([&] {
    CPreProcessor preprocessor;
    preprocessor.PreprocessFile(path.c_str(), nullptr);
  });
  std::remove(path.c_str());
  if (FilesIn(FuzzFolder()) != 0) {
    std::fprintf(stderr, "scratch files left behind\n");
    std::abort();
  }
  return 0;
}
