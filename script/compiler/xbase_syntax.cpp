// The rows of the xBase command grammar and the matching of command words.
// The head of xbase_syntax.h says what each handler receives.
#include "script/compiler/xbase_syntax.h"

#include <strings.h>

#include <cstring>

namespace {

using A = XbaseArgument;

// Rows with an argument carry flag 0 and pass a value; rows of kind kNone pass nothing but their
// bit. Moving an argument row therefore shifts the values the USE handler receives, while moving a
// flag row does not. EXCLUSIVE and SHARED name each other's bit as excluded, so the clash shows
// whichever is written first. EXCLUSIVE NOUPDATE gives 1 + 4 = 5.
constexpr XbaseClause kUseClauses[] = {
    {"IN", A::kName, 0},
    {"ALIAS", A::kName, 0},
    {"EXCLUSIVE", A::kNone, 1, 2},
    {"SHARED", A::kNone, 2, 1},
    {"NOUPDATE", A::kNone, 4},
    {"AGAIN", A::kNone, 8},
    {"INDEX", A::kNameList, 0},
    {"ORDER", A::kName, 0, 0, "TAG"},
    {"OF", A::kName, 0},
};
// No clause here takes an argument, so the CLOSE handler receives the flags alone.
constexpr XbaseClause kCloseClauses[] = {
    {"ALL", A::kNone, 1},
    {"DATABASES", A::kNone, 2},
};
constexpr XbaseClause kAlternateClauses[] = {
    {"TO", A::kName, 0},
    {"ADDITIVE", A::kNone, 1},
};
constexpr XbaseClause kFieldsClauses[] = {{"TO", A::kFieldList, 0}};
// TO is a clause here, not the noise word it is for SET DECIMALS, so it can stand without an
// argument and still count as given. PATH, EDITOR, VIEW and SKIP below work the same way.
constexpr XbaseClause kFilterClauses[] = {{"TO", A::kCondition, 0}};
// TAG is noise: SET ORDER TO TAG name and SET ORDER TO name pass the same value, and the handler
// cannot tell them apart.
constexpr XbaseClause kOrderClauses[] = {
    {"TO", A::kName, 0, 0, "TAG"},
    {"OF", A::kName, 0},
};
constexpr XbaseClause kIndexClauses[] = {
    {"TO", A::kNameList, 0},
    {"ADDITIVE", A::kNone, 1},
};
// The bits are separate powers of two, so they add up: ADDITIVE INTEGRITY CASCADE gives 1 + 4 + 8
// = 13. CASCADE and RESTRICT exclude each other through bits 16 and 8.
constexpr XbaseClause kRelationClauses[] = {
    {"TO", A::kCondition, 0},
    {"INTO", A::kName, 0},
    {"ADDITIVE", A::kNone, 1},
    {"CONSTRAIN", A::kNone, 2},
    {"INTEGRITY", A::kNone, 4},
    {"CASCADE", A::kNone, 8, 16},
    {"RESTRICT", A::kNone, 16, 8},
};
// There is no TO row: for SET KEY the word is noise before the leading argument, so the key's
// values come first and RANGE's follow.
constexpr XbaseClause kKeyClauses[] = {
    {"RANGE", A::kKeyValues, 0}, {"EXCLUDE", A::kNone, 1}, {"IN", A::kName, 0}};
constexpr XbaseClause kPathClauses[] = {{"TO", A::kNameList, 0}};
constexpr XbaseClause kEditorClauses[] = {{"TO", A::kName, 0}};
constexpr XbaseClause kViewClauses[] = {{"TO", A::kName, 0}};
constexpr XbaseClause kSkipClauses[] = {{"TO", A::kNameList, 0}};
constexpr XbaseClause kGoClauses[] = {
    {"TOP", A::kNone, 1, 2},
    {"BOTTOM", A::kNone, 2, 1},
};
// The APPEND row sets clauseRequired, and BLANK is its one clause, so APPEND alone is not a
// complete command. The FROM and MEMO forms have rows of their own.
constexpr XbaseClause kAppendClauses[] = {{"BLANK", A::kNone, 1}};
constexpr XbaseClause kInsertClauses[] = {
    {"BLANK", A::kNone, 1},
    {"BEFORE", A::kNone, 2},
};
constexpr XbaseClause kCreateClauses[] = {{"FROM", A::kName, 0}};
// The scope's rows are spliced into several arrays, at different places, which a macro can do
// inside an initialiser. They add four values, in the order NEXT, RECORD, FOR, WHILE, and use bits
// 1 and 2, so a table that includes them must start its own flags at 4.
#define SCOPE_CLAUSES                                                                              \
  {"ALL", A::kNone, 1, 2}, {"NEXT", A::kExpression, 0}, {"RECORD", A::kExpression, 0},             \
      {"REST", A::kNone, 2, 1}, {"FOR", A::kCondition, 0}, {"WHILE", A::kCondition, 0}
constexpr XbaseClause kScopeClauses[] = {SCOPE_CLAUSES};
// TO stands after the scope, so the variable's name is the fifth value, behind the scope's four.
constexpr XbaseClause kCountClauses[] = {SCOPE_CLAUSES, {"TO", A::kName, 0}};
// SDF and DELIMITED take 4 and 8 because the scope holds 1 and 2: ALL DELIMITED gives 1 + 8 = 9.
// FIELDS and WITH follow the scope's four values.
constexpr XbaseClause kCopyClauses[] = {
    SCOPE_CLAUSES, {"FIELDS", A::kNameList, 0}, {"SDF", A::kNone, 4, 8}, {"DELIMITED", A::kNone, 8, 4},
    {"WITH", A::kName, 0}};
// ON and TO come after the scope here although the command is usually written with ON first; the
// handler's order follows these rows, not the script's text.
constexpr XbaseClause kTotalClauses[] = {
    SCOPE_CLAUSES, {"ON", A::kCondition, 0}, {"TO", A::kName, 0}, {"FIELDS", A::kNameList, 0}};
// FIELDS stands before the scope here, unlike in COPY and TOTAL, so the field list precedes the
// scope's four values.
constexpr XbaseClause kReplaceArrayClauses[] = {{"FIELDS", A::kNameList, 0}, SCOPE_CLAUSES, {"REINDEX", A::kNone, 4}};
// Seven values result: tag, two file names and the scope's four. UNIQUE DESCENDING gives 4 + 8 =
// 12, clear of the scope's bits.
constexpr XbaseClause kIndexOnClauses[] = {
    {"TAG", A::kName, 0}, {"TO", A::kName, 0},          {"OF", A::kName, 0},
    SCOPE_CLAUSES,        {"UNIQUE", A::kNone, 4},      {"DESCENDING", A::kNone, 8},
};
#undef SCOPE_CLAUSES
// REINDEX is bit 1 here, where no scope is included, but bit 4 for REPLACE FROM ARRAY and for
// APPEND FROM a file. A handler cannot share one constant among them.
constexpr XbaseClause kAppendArrayClauses[] = {
    {"FIELDS", A::kNameList, 0}, {"FOR", A::kCondition, 0}, {"REINDEX", A::kNone, 1}};
// ARRAY is a noise word before the expression, so it leaves no trace in what the handler receives.
constexpr XbaseClause kReplaceMemoClauses[] = {{"FROM", A::kExpression, 0, 0, "ARRAY"}, {"ADDITIVE", A::kNone, 1}};
constexpr XbaseClause kAppendMemoClauses[] = {{"FROM", A::kName, 0}, {"OVERWRITE", A::kNone, 1}};
constexpr XbaseClause kReplaceBinaryClauses[] = {{"FROM", A::kName, 0}, {"TYPE", A::kExpression, 0}};
constexpr XbaseClause kReplaceOleClauses[] = {{"FROM", A::kName, 0}};
// DISPLAY and LIST share these rows and both require at least one clause.
constexpr XbaseClause kListingClauses[] = {{"STRUCTURE", A::kNone, 1}, {"TO", A::kListingTarget, 0}};
constexpr XbaseClause kUnlockClauses[] = {{"ALL", A::kNone, 1}};
// SDF and DELIMITED are 1 and 2 here but 4 and 8 for COPY TO, since this command takes no scope.
constexpr XbaseClause kAppendFromClauses[] = {
    {"FOR", A::kCondition, 0}, {"SDF", A::kNone, 1, 2}, {"DELIMITED", A::kNone, 2, 1}, {"WITH", A::kName, 0},
    {"REINDEX", A::kNone, 4}};
constexpr XbaseClause kCopyStructureClauses[] = {
    {"FIELDS", A::kNameList, 0}, {"WITH", A::kName, 0}, {"EXTENDED", A::kNone, 1}};
constexpr XbaseClause kCopyIndexesClauses[] = {{"TO", A::kName, 0}};
constexpr XbaseClause kCopyTagClauses[] = {
    {"OF", A::kName, 0},
    {"TO", A::kName, 0},
};
// SORT has no leading argument: the keys arrive through ON, ahead of the target. With neither
// direction given the flags are 0, which differs from an explicit ASCENDING.
constexpr XbaseClause kSortClauses[] = {
    {"ON", A::kNameList, 0}, {"TO", A::kName, 0}, {"ASCENDING", A::kNone, 1, 2}, {"DESCENDING", A::kNone, 2, 1}};
constexpr XbaseClause kJoinClauses[] = {
    {"WITH", A::kName, 0}, {"TO", A::kName, 0}, {"FOR", A::kCondition, 0}, {"FIELDS", A::kNameList, 0}};
constexpr XbaseClause kDeleteTagClauses[] = {{"OF", A::kName, 0}};

// A SET switch: ON or OFF and nothing else.
constexpr XbaseSyntax Switch(XbaseCommand command, const char *words, const char *handler) {
  // The argument is marked as required, so SET TALK without ON or OFF is incomplete.
  return {command, words, A::kOnOff, true, nullptr, {}, false, handler};
}
// A SET value: TO and one argument.
constexpr XbaseSyntax Value(XbaseCommand command, const char *words, A argument, const char *noise,
                            const char *handler) {
  // The noise word may be left out but the argument may not: SET DATE name and SET DATE TO name
  // mean the same.
  return {command, words, argument, true, noise, {}, false, handler};
}
// A SET with clauses after an optional ON or OFF (or none).
constexpr XbaseSyntax Clauses(XbaseCommand command, const char *words, A leading,
                              std::span<const XbaseClause> clauses, const char *handler) {
  // Neither the leading argument nor a clause is marked as required. The row keeps only a view of
  // the clauses, so they must be an array that lives as long as the grammar, as the constants
  // above do.
  return {command, words, leading, false, nullptr, clauses, false, handler};
}

using C = XbaseCommand;
// Rows that share their first word stand together; the order is XbaseCommand's.
constexpr XbaseSyntax kGrammar[] = {
    {C::kUse, "USE", A::kName, false, nullptr, kUseClauses, false, "xbase:USE"},
    {C::kSelect, "SELECT", A::kName, true, nullptr, {}, false, "xbase:SELECT"},
    {C::kClose, "CLOSE", A::kNone, false, nullptr, kCloseClauses, true, "xbase:CLOSE"},
    Switch(C::kSetTalk, "SET TALK", "xbase:SET TALK"),
    Switch(C::kSetExact, "SET EXACT", "xbase:SET EXACT"),
    Switch(C::kSetNear, "SET NEAR", "xbase:SET NEAR"),
    Switch(C::kSetDeleted, "SET DELETED", "xbase:SET DELETED"),
    Switch(C::kSetSafety, "SET SAFETY", "xbase:SET SAFETY"),
    Switch(C::kSetCarry, "SET CARRY", "xbase:SET CARRY"),
    Switch(C::kSetLock, "SET LOCK", "xbase:SET LOCK"),
    Switch(C::kSetCentury, "SET CENTURY", "xbase:SET CENTURY"),
    Switch(C::kSetConsole, "SET CONSOLE", "xbase:SET CONSOLE"),
    Switch(C::kSetPrinter, "SET PRINTER", "xbase:SET PRINTER"),
    Switch(C::kSetFullPath, "SET FULLPATH", "xbase:SET FULLPATH"),
    Switch(C::kSetAutoSave, "SET AUTOSAVE", "xbase:SET AUTOSAVE"),
    Switch(C::kSetEscape, "SET ESCAPE", "xbase:SET ESCAPE"),
    Value(C::kSetDecimals, "SET DECIMALS", A::kExpression, "TO", "xbase:SET DECIMALS"),
    Value(C::kSetReprocess, "SET REPROCESS", A::kExpression, "TO", "xbase:SET REPROCESS"),
    Value(C::kSetDate, "SET DATE", A::kName, "TO", "xbase:SET DATE"),
    Clauses(C::kSetAlternate, "SET ALTERNATE", A::kOnOff, kAlternateClauses, "xbase:SET ALTERNATE"),
    Clauses(C::kSetFields, "SET FIELDS", A::kOnOff, kFieldsClauses, "xbase:SET FIELDS"),
    Clauses(C::kSetFilter, "SET FILTER", A::kNone, kFilterClauses, "xbase:SET FILTER"),
    Clauses(C::kSetOrder, "SET ORDER", A::kNone, kOrderClauses, "xbase:SET ORDER"),
    Clauses(C::kSetIndex, "SET INDEX", A::kNone, kIndexClauses, "xbase:SET INDEX"),
    Clauses(C::kSetRelation, "SET RELATION", A::kNone, kRelationClauses, "xbase:SET RELATION"),
    {C::kSetKey, "SET KEY", A::kKeyValues, false, "TO", kKeyClauses, false, "xbase:SET KEY"},
    Clauses(C::kSetPath, "SET PATH", A::kNone, kPathClauses, "xbase:SET PATH"),
    Clauses(C::kSetEditor, "SET EDITOR", A::kNone, kEditorClauses, "xbase:SET EDITOR"),
    Clauses(C::kSetView, "SET VIEW", A::kNone, kViewClauses, "xbase:SET VIEW"),
    Clauses(C::kSetSkip, "SET SKIP", A::kNone, kSkipClauses, "xbase:SET SKIP"),
    Value(C::kSetMemoWidth, "SET MEMOWIDTH", A::kExpression, "TO", "xbase:SET MEMOWIDTH"),
    {C::kGo, "GO", A::kExpression, false, nullptr, kGoClauses, false, "xbase:GO"},
    {C::kSkip, "SKIP", A::kExpression, false, nullptr, {}, false, "xbase:SKIP"},
    {C::kAppend, "APPEND", A::kNone, false, nullptr, kAppendClauses, true, "xbase:APPEND"},
    {C::kAppendFrom, "APPEND FROM", A::kName, true, nullptr, kAppendFromClauses, false, "xbase:APPEND FROM"},
    {C::kAppendFromArray, "APPEND FROM", A::kExpression, true, "ARRAY", kAppendArrayClauses, false,
     "xbase:APPEND FROM ARRAY"},
    {C::kAppendMemo, "APPEND MEMO", A::kName, true, nullptr, kAppendMemoClauses, false, "xbase:APPEND MEMO"},
    {C::kInsert, "INSERT", A::kNone, false, nullptr, kInsertClauses, false, "xbase:INSERT"},
    {C::kDelete, "DELETE", A::kNone, false, nullptr, kScopeClauses, false, "xbase:DELETE"},
    {C::kDeleteTag, "DELETE TAG", A::kNameList, true, nullptr, kDeleteTagClauses, false, "xbase:DELETE TAG"},
    {C::kRecall, "RECALL", A::kNone, false, nullptr, kScopeClauses, false, "xbase:RECALL"},
    {C::kReplace, "REPLACE", A::kReplaceList, true, nullptr, kScopeClauses, false, "xbase:REPLACE"},
    {C::kReplaceFromArray, "REPLACE FROM", A::kExpression, true, "ARRAY", kReplaceArrayClauses, false,
     "xbase:REPLACE FROM ARRAY"},
    {C::kReplaceMemo, "REPLACE MEMO", A::kName, true, nullptr, kReplaceMemoClauses, false, "xbase:REPLACE MEMO"},
    {C::kReplaceBinary, "REPLACE BINARY", A::kName, true, nullptr, kReplaceBinaryClauses, false,
     "xbase:REPLACE BINARY"},
    {C::kReplaceOle, "REPLACE OLE", A::kName, true, nullptr, kReplaceOleClauses, false, "xbase:REPLACE OLE"},
    {C::kLocate, "LOCATE", A::kNone, false, nullptr, kScopeClauses, false, "xbase:LOCATE"},
    {C::kContinue, "CONTINUE", A::kNone, false, nullptr, {}, false, "xbase:CONTINUE"},
    {C::kCountRecords, "COUNT", A::kNone, false, nullptr, kCountClauses, false, "xbase:COUNT"},
    {C::kUnlock, "UNLOCK", A::kNone, false, nullptr, kUnlockClauses, false, "xbase:UNLOCK"},
    {C::kIndexOn, "INDEX", A::kCondition, true, "ON", kIndexOnClauses, false, "xbase:INDEX"},
    {C::kSeek, "SEEK", A::kExpression, true, nullptr, {}, false, "xbase:SEEK"},
    {C::kCopyTo, "COPY", A::kName, true, "TO", kCopyClauses, false, "xbase:COPY"},
    {C::kCopyStructure, "COPY STRUCTURE", A::kName, true, "TO", kCopyStructureClauses, false, "xbase:COPY STRUCTURE"},
    {C::kCopyIndexes, "COPY INDEXES", A::kNameList, true, nullptr, kCopyIndexesClauses, false, "xbase:COPY INDEXES"},
    {C::kCopyTag, "COPY TAG", A::kName, true, nullptr, kCopyTagClauses, false, "xbase:COPY TAG"},
    {C::kSort, "SORT", A::kNone, false, nullptr, kSortClauses, false, "xbase:SORT"},
    {C::kTotal, "TOTAL", A::kNone, false, nullptr, kTotalClauses, false, "xbase:TOTAL"},
    {C::kJoin, "JOIN", A::kNone, false, nullptr, kJoinClauses, false, "xbase:JOIN"},
    {C::kBeginTransaction, "BEGIN TRANSACTION", A::kName, false, nullptr, {}, false, "xbase:BEGIN TRANSACTION"},
    {C::kCommit, "COMMIT", A::kName, false, nullptr, {}, false, "xbase:COMMIT"},
    {C::kRollback, "ROLLBACK", A::kName, false, nullptr, {}, false, "xbase:ROLLBACK"},
    {C::kZap, "ZAP", A::kNone, false, nullptr, {}, false, "xbase:ZAP"},
    {C::kPack, "PACK", A::kNone, false, nullptr, {}, false, "xbase:PACK"},
    {C::kReindex, "REINDEX", A::kNone, false, nullptr, {}, false, "xbase:REINDEX"},
    {C::kGenerate, "GENERATE", A::kExpression, true, nullptr, {}, false, "xbase:GENERATE"},
    {C::kDisplay, "DISPLAY", A::kNone, false, nullptr, kListingClauses, true, "xbase:DISPLAY"},
    {C::kList, "LIST", A::kNone, false, nullptr, kListingClauses, true, "xbase:LIST"},
    {C::kCreateFrom, "CREATE", A::kName, true, nullptr, kCreateClauses, true, "xbase:CREATE"},
};
// This catches a command added without its row, or a row without its command, but not two rows in
// the wrong order. XbaseSyntaxOf relies on the order too, so a swap would compile and return the
// wrong row.
static_assert(std::size(kGrammar) == kXbaseCommandCount);

// The result is a view into the row's own text, with nothing copied: "SET TALK" gives "SET", and
// "USE", which has no blank, gives the whole word.
std::string_view FirstWord(const char *words) {
  const char *blank = std::strchr(words, ' ');
  return blank ? std::string_view(words, static_cast<size_t>(blank - words)) : std::string_view(words);
}

}  // namespace

// For DELIMITED, "deli" and "delimit" match, while "del" is too short and "delimits" differs in
// its last letter. USE has three letters and must be written in full. The length checks come first
// because the views need not end in a null: once text is no longer than word, the comparison stays
// inside both. Empty text matches none of the grammar's words.
bool MatchesXbaseWord(std::string_view text, std::string_view word) {
  const size_t length = word.size();
  const size_t shortest = length > 4 ? 4 : length;
  return text.size() >= shortest && text.size() <= length && strncasecmp(text.data(), word.data(), text.size()) == 0;
}

// Finds the one unbroken run of rows whose first word fits, so "appe" gives the four APPEND rows.
// Choosing among them is left to the caller, and the words alone do not always decide: two of
// those rows both read APPEND FROM and differ in the ARRAY before the argument.
std::span<const XbaseSyntax> XbaseCommandsOf(std::string_view word) {
  const XbaseSyntax *first = nullptr, *last = nullptr;
  for (const XbaseSyntax &row : kGrammar) {
    const std::string_view rowWord = FirstWord(row.words);
    if (!MatchesXbaseWord(word, rowWord)) {
      // The run has ended. Rows with the same first word placed further down would never be found,
      // which is why they must stand together.
      if (first) break;
      continue;
    }
    if (!first) first = &row;
    last = &row;
  }
  // The span's end is exclusive, hence one past the last match; both pointers lie in kGrammar, so
  // the range is contiguous.
  return first ? std::span<const XbaseSyntax>(first, last + 1) : std::span<const XbaseSyntax>();
}

// The table is constant and lives as long as the program, so callers may keep the span, or
// pointers to its rows.
std::span<const XbaseSyntax> XbaseGrammar() { return kGrammar; }

// The enum value is used directly as the index, with no search and no range check. The command
// must be a real one: kCount is a count, and would index one past the last row.
const XbaseSyntax &XbaseSyntaxOf(XbaseCommand command) { return kGrammar[static_cast<size_t>(command)]; }
