// velmo-kernel-run FILE [SCRIPT]: loads FILE into an edit kernel, runs the
// lines of SCRIPT, prints the text, cursor, block and undo depth, and writes
// the text back to FILE when the commands changed it.
//
// A line beginning with [ is a command string, records written as the
// kernel's bytes: [47 0 0x61][1 0]. In a record a number is one byte unless
// it carries a width (5:2 is an int16, 10:4 an int32, little-endian); "text"
// is a NUL-terminated string (for opcode 46; \r \n \t \\ \" escapes).
// Records whose operands are pointers are refused: the tool does its own
// loading and writing. Any other line holds keys as the editor's key maps
// send them: named editor commands with their argument (CursorDown,
// SetMark(3), InsertText("x")), key codes for the default key handler
// (key(0x61)) and typed text ("abc"); a ';' ends one key's macro. What the
// commands ask of the windows is printed as it happens. Search lines
// (search, again, replace, replace-all, count, release) search and replace
// the text; search_lines.h has their form.
//
// Syntaxes 1 (C and C++) and 4 (script) are registered; when the commands
// select one ([77 0 4], SyntaxHighlight(4)) each line's colour runs are
// printed after the text as class:last-column pairs.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ide/editor/kernel/edit_kernel.h"
#include "ide/editor/kernel/kernel_opcodes.h"
#include "ide/editor/kernel/testing/key_macros.h"
#include "tools/velmo-kernel-run/search_lines.h"

using namespace edit_kernel;

namespace {

constexpr int16_t kHostLineBufferHint = 32000;

struct ScriptError {
  std::string message;
};

void AppendNumber(std::vector<uint8_t> &bytes, const std::string &token) {
  std::string digits = token;
  int width = 1;
  if (size_t colon = token.find(':'); colon != std::string::npos) {
    digits = token.substr(0, colon);
    width = std::atoi(token.c_str() + colon + 1);
    if (width != 1 && width != 2 && width != 4) throw ScriptError{"width must be 1, 2 or 4: " + token};
  }
  errno = 0;
  char *end = nullptr;
  long long value = std::strtoll(digits.c_str(), &end, 0);
  if (digits.empty() || *end || errno) throw ScriptError{"not a number: " + token};
  long long low = width == 4 ? INT32_MIN : -(1LL << (8 * width - 1));
  long long high = width == 4 ? UINT32_MAX : (1LL << (8 * width)) - 1;
  if (value < low || value > high) throw ScriptError{"does not fit in " + std::to_string(width) + " bytes: " + token};
  for (int i = 0; i < width; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void AppendString(std::vector<uint8_t> &bytes, const std::string &line, size_t &at) {
  for (++at; at < line.size() && line[at] != '"'; ++at) {
    char c = line[at];
    if (c == '\\' && at + 1 < line.size()) {
      char e = line[++at];
      c = e == 'r' ? '\r' : e == 'n' ? '\n' : e == 't' ? '\t' : e;
    }
    if (c == 0) throw ScriptError{"a string may not hold NUL"};
    bytes.push_back(static_cast<uint8_t>(c));
  }
  if (at >= line.size()) throw ScriptError{"unterminated string"};
  ++at;
  bytes.push_back(0);
}

// One script line into a command string.
std::vector<uint8_t> ParseCommandString(const std::string &line) {
  std::vector<uint8_t> bytes;
  size_t at = 0;
  while (true) {
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at >= line.size()) break;
    if (line[at] != '[') throw ScriptError{"a record begins with ["};
    ++at;
    size_t start = bytes.size();
    while (true) {
      while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
      if (at >= line.size()) throw ScriptError{"a record ends with ]"};
      if (line[at] == ']') {
        ++at;
        break;
      }
      if (line[at] == '"') {
        AppendString(bytes, line, at);
        continue;
      }
      size_t end = line.find_first_of(" \t]", at);
      AppendNumber(bytes, line.substr(at, end - at));
      at = end;
    }
    size_t size = bytes.size() - start;
    if (size < 2) throw ScriptError{"a record holds an opcode and a status byte"};
    uint8_t opcode = bytes[start];
    if (opcode > kLastOpcode) continue;  // the kernel answers 1 and stops there
    const OpcodeInfo &info = kOpcodeInfo[opcode];
    if (info.pointers) throw ScriptError{std::string(info.name) + " takes pointer operands; the tool cannot pass them"};
    if (opcode == kOpInsertInline ? (size < 3 || bytes.back() != 0) : size != info.size)
      throw ScriptError{std::string(info.name) + " records are " + std::to_string(info.size) + " bytes, not " +
                        std::to_string(size)};
  }
  if (bytes.empty()) throw ScriptError{"an empty command string"};
  uint8_t last = 0;
  for (size_t at2 = 0; at2 < bytes.size(); at2 = static_cast<size_t>(NextKernelRecord(&bytes[at2]) - bytes.data()))
    last = bytes[at2];
  if (last != kOpEndCommand && last != kOpReturn && last <= kLastOpcode)
    throw ScriptError{"a command string ends with [1 0] or [35 0]"};
  return bytes;
}

int16_t ReadFile(int16_t max, char *buffer, void *user) {
  auto *file = static_cast<std::FILE *>(user);
  size_t count = std::fread(buffer, 1, static_cast<size_t>(max), file);
  return std::ferror(file) ? -1 : static_cast<int16_t>(count);
}

int16_t WriteFile(int16_t count, const char *buffer, void *user) {
  auto *file = static_cast<std::FILE *>(user);
  return std::fwrite(buffer, 1, static_cast<size_t>(count), file) == static_cast<size_t>(count) ? count : -1;
}

// The listing's text goes straight to standard output; the last byte tells
// whether a line end must follow it.
struct ListingOutput {
  char last = '\n';
};
int16_t ListText(int16_t count, const char *buffer, void *user) {
  std::cout.write(buffer, count);
  if (count > 0) static_cast<ListingOutput *>(user)->last = buffer[count - 1];
  return std::cout ? count : -1;
}

template <typename T>
void Put(std::vector<uint8_t> &bytes, T value) {
  auto *p = reinterpret_cast<const uint8_t *>(&value);
  bytes.insert(bytes.end(), p, p + sizeof value);
}

std::vector<uint8_t> StreamRecord(uint8_t opcode, const void *callback, void *user, bool withKeep) {
  std::vector<uint8_t> bytes{opcode, 0};
  Put(bytes, callback);
  Put(bytes, user);
  if (withKeep) bytes.push_back(1);
  bytes.push_back(kOpReturn);
  bytes.push_back(0);
  return bytes;
}

// Each line's runs up to the end of its text (the run after it, reaching the
// longest line the kernel keeps, is left out).
void PrintColourRuns(IDEEditAPI &api, KernelView &view, int32_t lines) {
  std::cout << "-- colours\n";
  std::vector<char> text(4096);
  std::vector<ColourRun> runs(2048);
  for (int32_t line = 1; line <= lines; ++line) {
    DisplayRequest request{};
    request.text = text.data();
    request.textCapacity = static_cast<int16_t>(text.size());
    request.runs = runs.data();
    request.runCapacity = static_cast<int16_t>(runs.size());
    api.GetBlockInfo(0, &request, &view);
    std::cout << line << ":";
    if (!api.GetDisplayLine(&request, line, &view)) {
      std::cout << " (not drawn)\n";
      continue;
    }
    int first = 1;
    for (int i = 0; i < request.runCount && first <= request.displayLength; ++i) {
      std::cout << " " << int(runs[i].colourClass) << ":" << runs[i].lastColumn;
      if (runs[i].highlight) std::cout << "/" << int(runs[i].highlight);
      first = runs[i].lastColumn + 1;
    }
    std::cout << "\n";
  }
}

int Usage() {
  std::cerr << "usage: velmo-kernel-run FILE [SCRIPT]\n";
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) return Usage();
  std::string path = argv[1];
  // A script line: a command string, or keys (bytes empty, keys set), or a
  // search line (verb set).
  struct ScriptLine {
    std::vector<uint8_t> bytes;
    std::string keys;
    velmo_kernel_run::SearchLine search;
  };
  std::vector<ScriptLine> strings;
  if (argc == 3) {
    std::ifstream script(argv[2]);
    if (!script) {
      std::cerr << "velmo-kernel-run: cannot read the script " << argv[2] << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    std::string line;
    for (int number = 1; std::getline(script, line); ++number) {
      size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos || line[first] == '#') continue;
      try {
        if (line[first] == '[') {
          strings.push_back({ParseCommandString(line), {}, {}});
        } else if (velmo_kernel_run::IsSearchLine(line)) {
          strings.push_back({{}, {}, velmo_kernel_run::ParseSearchLine(line)});
        } else {
          RecordingCommandHost check(nullptr, nullptr);  // no editor: only names and arguments are read
          RunMacroLine(line, check);
          strings.push_back({{}, line, {}});
        }
      } catch (const ScriptError &error) {
        std::cerr << argv[2] << ":" << number << ": " << error.message << "\n";
        return 1;
      } catch (const velmo_kernel_run::SearchLineError &error) {
        std::cerr << argv[2] << ":" << number << ": " << error.what() << "\n";
        return 1;
      } catch (const MacroLineError &error) {
        std::cerr << argv[2] << ":" << number << ": " << error.what() << "\n";
        return 1;
      }
    }
  }

  std::FILE *input = std::fopen(path.c_str(), "rb");
  if (!input) {
    std::cerr << "velmo-kernel-run: cannot open " << path << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  IDEEditAPI *api = GetStandardEditKernelApi();
  KernelView view(25, 80);
  if (!api->CreateKernelInstance(kHostLineBufferHint, &view, api)) {
    std::cerr << "velmo-kernel-run: no memory for an edit kernel\n";
    return 1;
  }
  EditKernel &kernel = KernelOf(view);
  if (!RegisterCSyntax(api) || !RegisterScriptSyntax(api)) {
    std::cerr << "velmo-kernel-run: no memory for the colouring syntaxes\n";
    ReleaseSyntaxes(api);
    api->DestroyKernelInstance(view.status);
    api->free(api);
    return 1;
  }
  std::vector<uint8_t> load = StreamRecord(kOpLoadText, reinterpret_cast<const void *>(&ReadFile), input, false);
  uint16_t loaded = api->ExecuteKernelCommands(load.data(), &view);
  std::fclose(input);
  // A load that cut a line marks the text changed: its lines could only be
  // written back cut, so the file is refused as it stands.
  const bool cut = loaded == 0 && (kernel.modified & 1);
  if (loaded != 0 || cut) {
    int readError = errno;
    std::cerr << "velmo-kernel-run: " << path
              << (cut ? ": a line is longer than the " + std::to_string(kernel.maxLineLength) +
                            " bytes the editor keeps; the file is left unchanged"
                  : loaded & kResultOutOfMemory ? std::string(": the text is too large for the editor")
                                                : std::string(": reading failed: ") + std::strerror(readError))
              << "\n";
    ReleaseSyntaxes(api);
    api->DestroyKernelInstance(view.status);
    api->free(api);
    return 1;
  }
  kernel.modified = 0;

  int failures = 0;
  RecordingCommandHost host(api, &view);
  velmo_kernel_run::InstallBracketPairs(kernel);
  velmo_kernel_run::ScriptSearch search(api, &view);
  for (size_t i = 0; i < strings.size(); ++i) {
    if (!strings[i].search.verb.empty()) {
      bool failed = false;
      std::cout << "string " << i + 1 << ": " << search.Run(strings[i].search, failed) << "\n";
      if (failed) ++failures;
      continue;
    }
    if (strings[i].bytes.empty()) {
      bool flag = RunMacroLine(strings[i].keys, host);
      for (const std::string &entry : host.log) std::cout << "string " << i + 1 << ": " << entry << "\n";
      host.log.clear();
      if (flag) std::cout << "string " << i + 1 << ": result flag set\n";
      continue;
    }
    uint16_t result = api->ExecuteKernelCommands(strings[i].bytes.data(), &view);
    if (result != 0) std::cout << "string " << i + 1 << ": result 0x" << std::hex << result << std::dec << "\n";
    if (result & (kResultOutOfMemory | kResultOtherError)) ++failures;
  }
  search.Release();

  BlockSpan block = kernel.GetBlockSpan();
  std::cout << "cursor " << view.cursor.column << "," << view.cursor.line << "\n";
  if (kernel.BlockMarked())
    std::cout << "block type " << int(kernel.blockType) << (block.isColumn ? " columns " : " offsets ")
              << block.start.column << "," << block.start.line << " to " << block.end.column << ","
              << block.end.line << "\n";
  else
    std::cout << "block none\n";
  std::cout << "undo depth " << kernel.undoGroups << "\n";
  std::cout << "lines " << kernel.doc.LineCount() << "\n--\n";
  ListingOutput listing;
  std::vector<uint8_t> show = StreamRecord(kOpWriteText, reinterpret_cast<const void *>(&ListText), &listing, true);
  api->ExecuteKernelCommands(show.data(), &view);
  if (listing.last != '\n') std::cout << "\n";
  if (kernel.syntaxId != 0) PrintColourRuns(*api, view, kernel.doc.LineCount());

  int status = failures ? 1 : 0;
  if (kernel.modified & 2) {
    // The new text goes to a scratch file first, so a failed write never
    // leaves the file cut short.
    std::string scratch = path + ".velmo-kernel-run";
    std::FILE *output = std::fopen(scratch.c_str(), "wb");
    uint16_t written = 1;
    if (output) {
      std::vector<uint8_t> write = StreamRecord(kOpWriteText, reinterpret_cast<const void *>(&WriteFile), output, true);
      written = api->ExecuteKernelCommands(write.data(), &view);
      if (std::fclose(output) != 0) written = 1;
    }
    if (written != 0 || std::rename(scratch.c_str(), path.c_str()) != 0) {
      std::remove(scratch.c_str());
      std::cerr << "velmo-kernel-run: cannot write " << path << " back; it is unchanged\n";
      status = 1;
    }
  }
  ReleaseSyntaxes(api);
  api->DestroyKernelInstance(view.status);
  api->free(api);
  return status;
}
