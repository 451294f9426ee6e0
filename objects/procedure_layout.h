// The procedure layout of a class source file, read without compiling it:
// the header lines before the class, the methods after the constructor body
// and the trailer after the class. Served pages take their client scripts
// from it (one method by name, or every method marked for export), and the
// designers' procedure manager builds on the same reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One procedure: its name and its lines, stored without the class
// indentation and without line ends; for the designer also its symbol
// ("Class::name" interned, -1 for the header and trailer) and where its
// editor's cursor stood.
struct CProcedure {
  std::string name;
  std::vector<std::string> lines;
  int16_t symbol = -1;
  int32_t positionFlag = 1;
  int32_t cursorLine = 1;
  int32_t cursorColumn = 0;
};

// The marker that ends the header section, and the one that exports a
// method when it begins the method's third line (both compared over their
// first 11 characters, without regard to case).
constexpr std::string_view kEndHeaderMarker = "// {End Header}";
constexpr std::string_view kExportMarker = "// {Export}";

class CProcedureLayout {
 public:
  // Index 0 is the header, 1 the trailer, the methods follow.
  static constexpr size_t kHeader = 0;
  static constexpr size_t kTrailer = 1;
  static constexpr size_t kFirstMethod = 2;

  CProcedureLayout();

  // Reads the file's header, the methods of its class (the first class, or
  // the one named, compared without regard to case) and its trailer. False
  // when the file does not exist; a file that cannot be opened raises the
  // run-time error of the cause with its name. Without the header's marker
  // the header is every line before the class but the banner and command
  // lines the source writer writes again.
  bool LoadClassSource(const char *fileName, const char *className);
  // Whether the class's closing brace was found. A body that never closes
  // leaves the last method holding the rest of the file: callers that write
  // the file again must refuse it.
  bool BodyClosed() const { return m_bodyClosed; }

  // An empty line, then every method of that name (without regard to case)
  // with the class indentation and an empty line after it.
  void WriteMethodByName(std::string &out, std::string_view name) const;
  // Every method whose third line begins with the export marker, as
  // WriteMethodByName writes one.
  void CollectExportedMethods(std::string &out) const;
  bool HasMethod(std::string_view name) const;

  const std::string &ClassName() const { return m_className; }
  size_t GetProcedureCount() const { return m_procedures.size(); }
  const CProcedure &Procedure(size_t index) const { return m_procedures[index]; }
  CProcedure &Procedure(size_t index) { return m_procedures[index]; }
  // The procedures as a list the designer's manager edits: it appends and
  // removes methods (index 2 and up).
  std::vector<CProcedure> &Procedures() { return m_procedures; }

 private:
  void ReadBody(const std::vector<std::string> &lines, size_t first);
  void DropRegeneratedLines(std::vector<std::string> &lines) const;

  std::string m_className;
  std::vector<CProcedure> m_procedures;
  bool m_bodyClosed = false;
};

// Writes the procedure's lines, each ended by CR LF: with `indent` after
// three blanks; with `pad` an empty line follows when the last line written
// is not blank.
void CopyProcedureText(const CProcedure &procedure, std::string &out, bool indent, bool pad);
