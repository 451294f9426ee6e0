// The private folder a fuzz target writes its inputs' files into: made under
// $TMPDIR (the system's temporary folder when that is unset) and removed with
// all it holds when the run ends, so that long runs on a shared machine leave
// nothing behind.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline const std::string &FuzzScratchFolder(const char *prefix) {
  static const std::string folder = [prefix] {
    const char *temp = std::getenv("TMPDIR");
    const std::string under = temp && *temp ? temp : "/tmp";
    std::string name = under + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(name.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    return name;
  }();
  static const bool removeAtExit = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return true;
  }();
  (void)removeAtExit;
  return folder;
}
