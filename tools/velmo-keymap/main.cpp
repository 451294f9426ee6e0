// velmo-keymap: compiles a key-map source into the image the editor loads,
// and lists an image the way vobjdump lists an object file.
//
//   velmo-keymap SOURCE.km OUT.kmi
//   velmo-keymap --dump FILE.kmi
//   velmo-keymap --dump [--module FILE] ID     (a BINARY resource, by default of VELM0009.DLL)
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ide/editor/kernel/keymap_compiler.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/kernel/resource.h"

namespace {

// Compiles a key-map source to an image file, or prints the listing of an existing image. main
// picks Compile or Dump from the arguments; Dump takes its image from a file or from a module's
// resource. The exit code is 0 on success, 1 when reading, compiling, writing or listing fails,
// and 2 for wrong arguments.
const char kUsage[] =
    "usage: velmo-keymap SOURCE.km OUT.kmi\n"
    "       velmo-keymap --dump FILE.kmi\n"
    "       velmo-keymap --dump [--module FILE] ID\n";

// An empty file succeeds with empty content: inserting no characters sets the fail bit of text,
// not of in.
bool ReadWhole(const std::string &path, std::string &content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  content = text.str();
  return static_cast<bool>(in) || in.eof();
}

int Compile(const std::string &source, const std::string &output) {
  std::string text;
  if (!ReadWhole(source, text)) {
    std::fprintf(stderr, "velmo-keymap: cannot read %s\n", source.c_str());
    return 1;
  }
  std::vector<uint8_t> image;
  try {
    image = edit_kernel::CompileKeyMapSource(text);
  } catch (const edit_kernel::KeyMapSourceError &e) {
    std::string message = e.what();
    // Cuts the message after its first ": ", because the line number is printed separately from
    // e.line. The exception text must therefore contain such a prefix.
    message = message.substr(message.find(": ") + 2);
    std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), e.line, message.c_str());
    return 1;
  }
  // Written beside the target and renamed, so a failed write leaves no half image.
  std::string scratch = output + ".part";
  {
    std::ofstream out(scratch, std::ios::binary);
    out.write(reinterpret_cast<const char *>(image.data()), static_cast<std::streamsize>(image.size()));
    // Also catches a scratch file that could not be opened, since writing to such a stream leaves
    // it failed. The enclosing block closes the stream before the rename.
    if (!out) {
      std::fprintf(stderr, "velmo-keymap: cannot write %s\n", output.c_str());
      std::remove(scratch.c_str());
      return 1;
    }
  }
  if (std::rename(scratch.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "velmo-keymap: cannot write %s\n", output.c_str());
    std::remove(scratch.c_str());
    return 1;
  }
  return 0;
}

int Dump(int argc, char **argv) {
  std::string module;
  int arg = 2;
  if (arg + 1 < argc && std::string(argv[arg]) == "--module") {
    module = argv[arg + 1];
    arg += 2;
  }
  if (arg + 1 != argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string name = argv[arg];
  std::vector<uint8_t> image;
  char *end = nullptr;
  long id = std::strtol(name.c_str(), &end, 10);
  // A name that is a number all through is a resource: "101" is looked up in the module, while
  // "101.kmi" stops strtol at the dot and is read as a file. With --module the name has to be a
  // number.
  if (!module.empty() || (*end == '\0' && !name.empty())) {
    // MAKEINTRESOURCE carries 16 bits, hence the upper limit. A number too large for strtol comes
    // back as the largest long and is refused here as well.
    if (*end != '\0' || id <= 0 || id > 0xFFFF) {
      std::fprintf(stderr, "velmo-keymap: %s is not a resource number\n", name.c_str());
      return 2;
    }
    if (module.empty()) module = "VELM0009.DLL";
    HMODULE library = LoadLibraryA(module.c_str());
    if (!library) {
      std::fprintf(stderr, "velmo-keymap: cannot load %s\n", module.c_str());
      return 1;
    }
    HRSRC found = FindResourceA(library, MAKEINTRESOURCEA(id), "BINARY");
    // Each step passes a null on, so the single test of bytes covers a failure in finding, loading
    // or locking.
    HGLOBAL loaded = found ? LoadResource(library, found) : nullptr;
    const auto *bytes = static_cast<const uint8_t *>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes) {
      std::fprintf(stderr, "velmo-keymap: %s has no BINARY resource %ld\n", module.c_str(), id);
      return 1;
    }
    image.assign(bytes, bytes + SizeofResource(library, found));
  } else {
    std::string content;
    if (!ReadWhole(name, content)) {
      std::fprintf(stderr, "velmo-keymap: cannot read %s\n", name.c_str());
      return 1;
    }
    image.assign(content.begin(), content.end());
  }
  try {
    // The listing is built in full before printing, so an image that makes it throw prints nothing
    // to stdout.
    std::fputs(edit_kernel::ListKeyMapImage(image).c_str(), stdout);
  } catch (const std::runtime_error &e) {
    std::fprintf(stderr, "velmo-keymap: %s: %s\n", name.c_str(), e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc >= 3 && std::string(argv[1]) == "--dump") return Dump(argc, argv);
  // The dash test keeps a mistyped option from being taken for a source file.
  if (argc == 3 && argv[1][0] != '-') return Compile(argv[1], argv[2]);
  std::fputs(kUsage, stderr);
  return 2;
}
