// SQL statement texts for the servers: the keywords are resource strings
// chosen by statement kind and server type, and the program adds only the
// names and punctuation. Every name is checked and quoted before it joins a
// statement, so no name can change what the statement does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The parts of a statement of kinds 1, 4, 5 and 8 (constraints of a table):
// the table, an optional constraint name, the key columns and, for a
// foreign key (kind 8), the referenced table with its columns. Flag bit 0
// adds the cascade on delete, bit 1 the cascade on update.
struct SqlStatementParts {
  std::string firstName;
  std::string secondName;
  std::vector<std::string> firstList;
  std::string thirdName;
  std::vector<std::string> secondList;
  uint32_t flags = 0;
};

class SQLMessage {
 public:
  SQLMessage(int32_t serverType, int32_t quoteNames) : m_serverType(serverType), m_quoteNames(quoteNames) {}

  // Kinds 1, 4, 5 and 8 take `parts`; the other kinds put `argument` (the
  // caller's text) into the kind's frame. 1 when a text was built; 0 leaves
  // `text` unchanged (no statement of that kind for this server, or a name
  // that cannot be written safely).
  int32_t BuildStatement(int32_t kind, std::string &text, const SqlStatementParts &parts);
  int32_t BuildStatement(int32_t kind, std::string &text, const std::string &argument);
  // The name in double quotes (embedded ones doubled); an owner part before
  // the last "." stays as it is when it is a plain identifier. False for a
  // name that cannot be a name (empty, or holding a control character).
  static bool QuoteName(const std::string &name, std::string &out);
  static int32_t IsStatementSupported(int32_t serverType, int32_t kind);

 private:
  // A name as this server's statements write it.
  bool NameText(const std::string &name, bool quote, std::string &out) const;
  bool ListText(const std::vector<std::string> &names, std::string &out) const;

  int32_t m_serverType;
  int32_t m_quoteNames;
};

// Whether the text is a plain SQL identifier (a letter or "_", then
// letters, digits, "_" or "$"), which any server takes unquoted.
bool IsPlainSqlIdentifier(const std::string &name);
