// The compile file list of a COMPILE command: the files its arguments name
// (wildcards walked one match at a time) and, when the command follows
// references, the functions the compiled programs declare and call, each a
// possible program file of its own name. The list hands out one file after
// another and remembers what became of each entry, so that no file is
// compiled twice in one command.
#pragma once

#include "foundation/find_file.h"

#include <cstdint>
#include <string>
#include <vector>

// The name with the program source's extension when it has none.
std::string WithSourceExtension(const std::string &name);

// Entry flags.
constexpr uint16_t kCompFileCompiled = 1;
constexpr uint16_t kCompFileSkipped = 2;    // the user declined (to overwrite its object file)
constexpr uint16_t kCompFileDeclared = 4;   // declared as a function (or an external function)
constexpr uint16_t kCompFileCalled = 8;     // called as a function
constexpr uint16_t kCompFileNotFound = 16;
constexpr uint16_t kCompFileFound = 32;     // found as a file

struct CCompFileItem {
  std::string name;  // upper-cased: a file's path, or a function's name
  uint16_t flags = 0;
};

class CCompFileInfo {
 public:
  // `follow`: the names the compiler reports become entries.
  explicit CCompFileInfo(bool follow);
  ~CCompFileInfo();
  CCompFileInfo(const CCompFileInfo &) = delete;
  CCompFileInfo &operator=(const CCompFileInfo &) = delete;

  // Starts on a command argument: a file name (with its extension) or a
  // pattern. Returns the first file it names that is not compiled yet, or
  // empty; NotFound() then tells whether it named no file at all.
  std::string AddCompileArgument(const std::string &argument);
  // The next file to compile: the argument's further matches, then the
  // entries not examined yet, each turned into a path (its own directory or
  // the argument's, the program source's extension when it has none). An
  // entry whose file was listed before is dropped, one whose file does not
  // exist is marked not found; a declared function is neither. Empty at the
  // end.
  std::string NextCompileFile();
  // Adds an entry, or ORs the flags into the entry of that name.
  void AddReference(const std::string &name, uint16_t flags);
  void MarkCompileFile(const std::string &name, uint16_t flags);
  // Removes the entry (a file that turned out to be an object file).
  void DropCompileFile(const std::string &name);

  bool NotFound() const { return m_notFound; }
  bool Follows() const { return m_follow; }
  const std::vector<CCompFileItem> &Items() const { return m_items; }

 private:
  CCompFileItem *Find(const std::string &upperName);
  bool IsCompiled(const std::string &upperName);
  // The argument's next match not compiled yet; empty at its end.
  std::string NextMatch(bool first);

  CFindFile m_find;
  std::string m_directory;  // of the current argument, with its separator
  bool m_wildcard = false;  // a pattern's matches are being walked
  std::vector<CCompFileItem> m_items;
  size_t m_next = 0;  // the entry NextCompileFile examines next
  bool m_follow;
  bool m_notFound = false;
};

// The list the running COMPILE command follows references for; the
// compiler reports the names of its functions, its external functions and
// the functions it calls to it. Null while none does.
void SetFollowingCompileList(CCompFileInfo *list);
// Reports a name to the list that follows references, if any.
void ReportCompileReference(const std::string &name, uint16_t flags);
