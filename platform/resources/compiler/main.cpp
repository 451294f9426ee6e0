// velmo-rc, the resource compiler run by the build: reads one resource source
// file and writes the C++ source of its resource image, which the build
// compiles into the resource library of that language.
//
//   velmo-rc [--built DIR] --language 0009 velm0009.vrc velm0009_image.cpp
//
// --built names the folder of files the build made (compiled key maps),
// searched for a file the source names that is not beside the source.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/resources/compiler/resource_image_writer.h"
#include "platform/resources/compiler/resource_source.h"

int main(int argc, char **argv) {
  std::string built;
  if (argc == 7 && std::string(argv[1]) == "--built") {
    built = argv[2];
    argc -= 2;
    argv += 2;
  }
  if (argc != 5 || std::string(argv[1]) != "--language") {
    std::fprintf(stderr, "usage: velmo-rc [--built DIR] --language HHHH source.vrc output.cpp\n");
    return 2;
  }
  char *end = nullptr;
  unsigned long language = std::strtoul(argv[2], &end, 16);
  if (*end != '\0' || language > 0xFFFF) {
    std::fprintf(stderr, "velmo-rc: bad language number %s\n", argv[2]);
    return 2;
  }
  std::string sourcePath = argv[3];
  std::ifstream in(sourcePath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "velmo-rc: cannot read %s\n", sourcePath.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  size_t slash = sourcePath.rfind('/');
  std::string directory = slash == std::string::npos ? "." : sourcePath.substr(0, slash);
  std::string name = slash == std::string::npos ? sourcePath : sourcePath.substr(slash + 1);
  try {
    auto image = BuildResourceImage(ParseResourceSource(text.str(), sourcePath, directory, built), uint16_t(language));
    std::ofstream out(argv[4], std::ios::binary);
    out << ResourceImageAsCpp(image, name);
    if (!out) {
      std::fprintf(stderr, "velmo-rc: cannot write %s\n", argv[4]);
      return 1;
    }
  } catch (const ResourceSourceError &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
