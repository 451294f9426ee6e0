// The xBase command language's grammar: the table of commands the compiler
// recognises, each with the words that start it, the argument after them and
// its clauses, and the name its handler is declared under. A command compiles
// into an ordinary call of that handler (parse_commands.cpp); the floors that
// carry out the commands install the handlers (objects/xbase_handlers.h).
//
// What a handler receives, in order, as value cells (never references):
//   1. the leading argument, when the command has one: its value, or null
//      when it may be left out and was;
//   2. one value per clause that takes an argument, in the clause order of
//      the command's row below: the clause's value, or null when the clause
//      is absent (a clause given without its argument, as in `set filter to;`,
//      also passes null);
//   3. the flags: an integer holding the bits of the flag clauses given.
// Argument kinds: a name is the text as written (`customer`, `data/cust.dbf`,
// `:db:table`), unless it is a literal or a parenthesised expression, whose
// value it then is; a name list is an Array of names; an expression is an
// ordinary script expression in which "=" compares; a condition is such an
// expression as a code block (with its source text); ON and OFF are true and
// false.
//
// The commands (see the README's table for one example each):
//   USE [<name>] [IN <name>] [ALIAS <name>] [EXCLUSIVE | SHARED] [NOUPDATE]
//       [AGAIN] [INDEX <name list>] [ORDER [TAG] <name>] [OF <name>]
//     -> table or null, area, alias, index list, order, order's file, flags
//        (1 EXCLUSIVE, 2 SHARED, 4 NOUPDATE, 8 AGAIN)
//   SELECT <name>                      -> area number or alias, flags 0
//   CLOSE ALL | DATABASES ...          -> flags (1 ALL, 2 DATABASES)
//   SET <switch> ON | OFF              -> true or false, flags 0, for the
//       switches TALK, EXACT, NEAR, DELETED, SAFETY, CARRY, LOCK, CENTURY,
//       CONSOLE, PRINTER, FULLPATH, AUTOSAVE
//   SET DECIMALS TO <expression>, SET REPROCESS TO <expression>
//                                      -> the value, flags 0
//   SET DATE [TO] <name>               -> the format's name, flags 0
//   SET ALTERNATE [ON | OFF] [TO <name>] [ADDITIVE]
//                                      -> switch or null, file or null,
//                                         flags (1 ADDITIVE)
//   SET FIELDS [ON | OFF] [TO <field list>]
//                                      -> switch or null, list or null, 0
//   SET FILTER TO [<condition>]        -> code block or null, flags 0
//   SET ORDER TO [[TAG] <name>] [OF <name>]
//                                      -> order or null, file or null, 0
//   SET INDEX TO [<name list>] [ADDITIVE]
//                                      -> list or null, flags (1 ADDITIVE)
//   SET RELATION TO [<expression>] [INTO <name>] [ADDITIVE] [CONSTRAIN]
//       [INTEGRITY] [CASCADE | RESTRICT]
//                                      -> key block or null, alias or null,
//                                         flags (1 ADDITIVE, 2 CONSTRAIN,
//                                         4 INTEGRITY, 8 CASCADE, 16 RESTRICT)
//   SET KEY [TO] [<key values>] [RANGE <key values>] [EXCLUDE] [IN <name>]
//                                      -> the key's values or null, RANGE's
//                                         low and high values or null, the
//                                         area or null, flags (1 EXCLUDE)
//   SET PATH TO [<name list>]          -> list or null, flags 0
//   SET EDITOR TO [<name>]             -> the command or null, flags 0
//   SET VIEW TO [<name>]               -> the table or null, flags 0
//   SET SKIP TO [<name list>]          -> list or null, flags 0
//   GO [<expression>] [TOP | BOTTOM]   -> record number or null, flags
//                                         (1 TOP, 2 BOTTOM)
//   SKIP [<expression>]                -> count or null, flags 0
//   APPEND BLANK                       -> flags (1 BLANK)
//   INSERT [BLANK] [BEFORE]            -> flags (1 BLANK, 2 BEFORE)
// The record commands take a scope: [ALL] [NEXT <expression>]
// [RECORD <expression>] [REST] [FOR <condition>] [WHILE <condition>]
//                                      -> NEXT count, RECORD number, FOR
//                                         block, WHILE block, each or null;
//                                         flags (1 ALL, 2 REST)
//   DELETE <scope>, RECALL <scope>, LOCATE <scope>
//   DELETE TAG <name list> [OF <name>] -> tags, their file or null, flags 0
//   REPLACE <replace list> <scope>     -> the list first
//   COUNT <scope> [TO <name>]          -> the variable's name after the scope
//   CONTINUE                           -> flags 0 (outside loops: inside one
//                                         it is the loop statement)
//   UNLOCK [ALL]                       -> flags (1 ALL)
//   INDEX ON <condition> [TAG <name>] [TO <name>] [OF <name>] <scope>
//       [UNIQUE] [DESCENDING]
//                                      -> key block (its source is the key
//                                         expression), tag, single-index
//                                         file, multiple-index file, the
//                                         scope's four values (FOR is the
//                                         index's condition), each or null;
//                                         flags (1 ALL, 2 REST, 4 UNIQUE,
//                                         8 DESCENDING)
//   SEEK <expression>                  -> the value, flags 0
//   APPEND FROM <name> [FOR <condition>] [SDF | DELIMITED] [WITH <name>]
//       [REINDEX]                      -> source, FOR block, delimiter, flags
//                                         (1 SDF, 2 DELIMITED, 4 REINDEX)
//   COPY TO <name> <scope> [FIELDS <name list>] [SDF | DELIMITED]
//       [WITH <name>]                  -> target, the scope's four values,
//                                         fields, WITH (the delimiter, or
//                                         PRODUCTION), flags (1 ALL, 2 REST,
//                                         4 SDF, 8 DELIMITED)
//   COPY STRUCTURE TO <name> [FIELDS <name list>] [WITH <name>]
//       [EXTENDED]                     -> target, fields, WITH, flags
//                                         (1 EXTENDED)
//   COPY INDEXES <name list> [TO <name>]
//                                      -> single-index files, the multiple-
//                                         index file or null, flags 0
//   COPY TAG <name> [OF <name>] TO <name>
//                                      -> tag, its file or null, the single-
//                                         index file, flags 0
//   SORT ON <name list> TO <name> [ASCENDING | DESCENDING]
//                                      -> keys (each may end in /A, /D, /C),
//                                         target, flags (1 ASCENDING,
//                                         2 DESCENDING)
//   TOTAL ON <condition> TO <name> <scope> [FIELDS <name list>]
//                                      -> the scope's four values, key block,
//                                         target, fields, flags (1 ALL, 2 REST)
//   JOIN WITH <name> TO <name> FOR <condition> [FIELDS <name list>]
//                                      -> other area, target, FOR block,
//                                         fields, flags 0
//   BEGIN TRANSACTION [<name>], COMMIT [<name>], ROLLBACK [<name>]
//                                      -> the database or null, flags 0
//   SET MEMOWIDTH TO <expression>      -> the width, flags 0
//   APPEND FROM ARRAY <expression> [FIELDS <name list>] [FOR <condition>]
//       [REINDEX]                      -> the array, fields or null, FOR
//                                         block or null, flags (1 REINDEX)
//   REPLACE FROM ARRAY <expression> [FIELDS <name list>] <scope> [REINDEX]
//                                      -> the array, fields or null, the
//                                         scope's four values; flags (1 ALL,
//                                         2 REST, 4 REINDEX)
//   REPLACE MEMO <name> FROM ARRAY <expression> [ADDITIVE]
//                                      -> the field, the array, flags
//                                         (1 ADDITIVE)
//   APPEND MEMO <name> FROM <name> [OVERWRITE]
//                                      -> the field, the file or null,
//                                         flags (1 OVERWRITE)
//   REPLACE BINARY <name> FROM <name> [TYPE <expression>]
//                                      -> the field, the file or null, the
//                                         binary type or null, flags 0
//   REPLACE OLE <name> FROM <name>     -> the field, the file or null,
//                                         flags 0
//   ZAP, PACK, REINDEX                 -> flags 0
//   GENERATE <expression>              -> the record count, flags 0
//   DISPLAY STRUCTURE, LIST STRUCTURE [TO PRINTER | TO FILE <name>]
//                                      -> true for the printer, the file or
//                                         null, flags (1 STRUCTURE)
//   CREATE <name> FROM <name>          -> new table, structure-extended
//                                         table, flags 0
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Every command the grammar knows, one handler each.
enum class XbaseCommand : uint8_t {
  kUse,
  kSelect,
  kClose,
  kSetTalk,
  kSetExact,
  kSetNear,
  kSetDeleted,
  kSetSafety,
  kSetCarry,
  kSetLock,
  kSetCentury,
  kSetConsole,
  kSetPrinter,
  kSetFullPath,
  kSetAutoSave,
  kSetEscape,
  kSetDecimals,
  kSetReprocess,
  kSetDate,
  kSetAlternate,
  kSetFields,
  kSetFilter,
  kSetOrder,
  kSetIndex,
  kSetRelation,
  kSetKey,
  kSetPath,
  kSetEditor,
  kSetView,
  kSetSkip,
  kSetMemoWidth,
  kGo,
  kSkip,
  kAppend,
  kAppendFrom,
  kAppendFromArray,
  kAppendMemo,
  kInsert,
  kDelete,
  kDeleteTag,
  kRecall,
  kReplace,
  kReplaceFromArray,
  kReplaceMemo,
  kReplaceBinary,
  kReplaceOle,
  kLocate,
  kContinue,
  kCountRecords,
  kUnlock,
  kIndexOn,
  kSeek,
  kCopyTo,
  kCopyStructure,
  kCopyIndexes,
  kCopyTag,
  kSort,
  kTotal,
  kJoin,
  kBeginTransaction,
  kCommit,
  kRollback,
  kZap,
  kPack,
  kReindex,
  kGenerate,
  kDisplay,
  kList,
  kCreateFrom,
  kCount
};
constexpr int kXbaseCommandCount = static_cast<int>(XbaseCommand::kCount);

enum class XbaseArgument : uint8_t {
  kNone,        // a flag clause, or a command without a leading argument
  kName,
  kNameList,
  kExpression,
  kCondition,
  kOnOff,
  // <name> WITH <expression> [ADDITIVE] {, ...}: an Array of three items a
  // pair: the field's name, the value as a code block, the additive mark.
  kReplaceList,
  // <name> [= <expression>] {, ...}: an Array of two items an entry: the
  // name as written (an "alias->" prefix and a "/R" suffix included) and the
  // calculated entry's expression as a code block, or null for a field.
  kFieldList,
  // [<expression>] {, [<expression>]}: an Array of two items an entry: the
  // entry's source text and its value (both null for an entry left out).
  kKeyValues,
  // PRINTER | FILE <name>: where a listing goes besides the screen; true for
  // the printer, the file's name as a name argument for a file.
  kListingTarget,
};

struct XbaseClause {
  const char *word;
  XbaseArgument argument;
  uint16_t flag;               // kNone: the bit it sets in the flags
  uint16_t excludes = 0;       // flag bits it cannot be given with
  const char *noise = nullptr; // an optional word before the argument (TAG)
};

struct XbaseSyntax {
  XbaseCommand command;
  const char *words;          // one word, or SET and the setting
  XbaseArgument leading;
  bool leadingRequired;
  const char *leadingNoise;   // an optional word before it (TO), or null
  std::span<const XbaseClause> clauses;
  bool clauseRequired;        // at least one clause must be given (CLOSE)
  const char *handlerName;    // "xbase:USE": no script can spell it
};

// Whether `text` names `word`: the whole word, or its first four letters or
// more where the word is longer than four, without regard to case.
bool MatchesXbaseWord(std::string_view text, std::string_view word);
// The first word of a command: the rows it starts, or an empty span.
std::span<const XbaseSyntax> XbaseCommandsOf(std::string_view word);
// Every row of the grammar, in XbaseCommand order.
std::span<const XbaseSyntax> XbaseGrammar();
const XbaseSyntax &XbaseSyntaxOf(XbaseCommand command);
