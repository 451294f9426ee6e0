// The preprocessor. Before a program file is compiled, CPreProcessor copies
// it line by line into a temporary file: comments are removed, directives
// (#define, #undef, #ifdef, #ifndef, #if, #else, #endif, #line, #include,
// #pragma) are carried out, macros are expanded and included files are
// inserted, and every output line is followed by a line-number marker so
// that the compiler reports errors at the source's own line numbers. The
// compiler then reads the temporary file through a source-mode text stream.
//
// The environment switches: "PREDEBUG" shows a running count of the lines
// done, "PRENOLINE" writes no line-number markers, "PREKEEP" keeps the
// temporary files; "INCLUDE" names one more folder that #include searches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/mfc/string.h"
#include "platform/win32/types.h"

class ITextFileStream;

// Where #include finds a file: by its name as given; without an extension
// also with ".h"; without a directory also in the home directory's
// "include" folder and in the folder of "INCLUDE". True with the first
// existing file's name in `found`.
bool FindIncludeFile(const std::string &name, std::string &found);

class CPreProcessor {
 public:
  // Takes the coverage setting as it is; the coverage pragma changes it for
  // this compile only.
  CPreProcessor();
  // Restores the coverage setting and deletes the temporary file unless
  // "PREKEEP" is set.
  ~CPreProcessor();
  CPreProcessor(const CPreProcessor &) = delete;
  CPreProcessor &operator=(const CPreProcessor &) = delete;

  // Preprocesses the source file into a new temporary file and returns that
  // file's name, valid while the preprocessor lives. `definitions` (may be
  // null) are further macros, each a name, a blank and its text, defined
  // after the predefined "__velmora__" (text "1").
  const char *PreprocessFile(const char *sourceName, const std::vector<std::string> *definitions);

  // The longest name of this compile, which the compile hands to its
  // parser: 32 characters, or as the last maxid pragma said (maxid(on) 32,
  // maxid(off) 10).
  int MaxNameLength() const { return m_maxNameLength; }

 private:
  // One macro found in the tables: its record's offset.
  struct Macro {
    uint32_t record;
    const char *Name(const CPreProcessor &pp) const;
    const char *Text(const CPreProcessor &pp) const;
  };

  // ---- Tables ----
  void PrepareTables(const std::vector<std::string> *definitions);
  // The macro named by the first `length` bytes of `name`, or false.
  bool Lookup(const char *name, size_t length, Macro &found) const;
  // "#define" with the rest of its line.
  void Define(const char *text);
  void Undefine(const char *name);

  // ---- Lines ----
  // Runs the line loop over a source file into a new temporary file.
  void PreprocessInto(const char *sourceName, CString &tempName);
  void ProcessStream(ITextFileStream &source, ITextFileStream &output);
  // Removes comments; a block comment that goes on reads the source on.
  void RemoveComments(std::string &line, ITextFileStream &source);
  // Carries out a directive line: true when the line was one. `lineDelta`
  // is the current line's output number less its source number; #line sets
  // `nextDelta`, the same for the lines after it.
  bool Directive(const std::string &line, ITextFileStream &source, ITextFileStream &output, LONG lineDelta,
                 LONG &nextDelta);
  void Include(const char *text, ITextFileStream &output, LONG line);
  void Pragma(const char *text);
  bool EvaluateIf(const char *text);
  // The conditional stack.
  bool Active() const { return m_level < 0 || m_conditions[m_level] == 1; }
  void PushCondition(bool value);

  // ---- Expansion ----
  // Expands the text until a pass changes nothing, at most 21 passes.
  void Expand(std::string &text) const;
  // One pass; true when it changed the text.
  bool ExpandPass(std::string &text) const;
  // The macro's text with the arguments put in place of its parameters.
  std::string Substitute(const Macro &macro, const std::vector<std::string> &arguments) const;

  // ---- Output ----
  void WriteLineEnd(ITextFileStream &output, LONG line) const;
  [[noreturn]] void Error(int number, const char *text = "") const;
  void Message(const char *text) const;
  void ShowCount() const;

  // The definitions area (records: the name as written, NUL-terminated; a
  // 32-bit link to the next record of its chain; a 32-bit offset of the
  // replacement text) and the replacement area, of equal size.
  std::unique_ptr<char[]> m_definitions, m_replacements;
  uint32_t m_areaSize = 0x10000;
  uint32_t m_definitionsUsed = 0, m_replacementsUsed = 0;
  uint16_t m_hash[113];
  bool m_expand = false;

  // The conditional stack: 1 active, 0 inactive, 2 inactive because the
  // enclosing level is; level -1 when none is open.
  uint8_t m_conditions[100];
  int m_level = -1;
  int m_includeDepth = 0;  // included files being read

  bool m_debug = false, m_noLines = false, m_keep = false;
  long m_linesDone = 0;

  int m_maxNameLength;
  bool m_savedCoverage;

  CString m_tempName;
};
