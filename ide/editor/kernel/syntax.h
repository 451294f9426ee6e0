// Syntax colouring: the syntaxes registered with a kernel interface (a
// scanner that gives each byte of a line a colour class, a state function
// for the colouring state after a line, word groups looked up by hash), the
// display request through which a window asks for a line's text and colour
// runs, and the two syntaxes every host registers: 1 for C and C++ source,
// 4 for the script language (over the script compiler's tokenizer).
#pragma once

#include <cstdint>

#include "ide/editor/kernel/kernel_types.h"

namespace edit_kernel {

struct IDEEditAPI;
struct KernelView;
struct SyntaxSlot;

// Colour classes (one byte per text byte; the host maps them to colours).
enum ColourClass : uint8_t {
  kColourBlank = 0,
  kColourComment = 1,
  kColourReserved = 2,
  kColourIdentifier = 3,
  kColourOperator = 4,
  kColourString = 5,
  kColourInteger = 6,
  kColourFloat = 7,
  kColourOctal = 8,
  kColourHex = 9,
  kColourCharacter = 10,
  kColourPreprocessor = 11,
  kColourIllegal = 12,
  kColourPlain = 14,  // the one run of a line that is not coloured
};

// A word of a group: the entry table is also the hash table (home slot =
// HashText of the word); next chains entries of one home (-1 none), length
// is 0 until registration places the entry.
struct WordEntry {
  int16_t next;
  int16_t length;
  const char *word;
};

struct WordGroup {
  WordEntry *entries;
  uint16_t count;
  int16_t shortest;
  int16_t longest;
  uint8_t caseSensitive;  // otherwise the words are upper case and looked-up words are upper-cased
  uint8_t colourClass;
};

// alternativeScan is the drawing view's flag (KernelView::alternativeScan).
using SyntaxScanner = void (*)(uint8_t *classes, int16_t length, const char *text, uint8_t entryState,
                               SyntaxSlot *slot, uint8_t alternativeScan);
using SyntaxStateFunction = uint8_t (*)(int16_t length, const char *text, uint8_t entryState);
using SyntaxRelease = void (*)(SyntaxSlot *slot);
using KeywordLookup = uint8_t (*)(SyntaxSlot *slot, const char *word, int16_t length);

struct SyntaxSlot {
  uint8_t number = 0;  // 0: free
  uint8_t groupCount = 0;
  WordGroup *groups = nullptr;
  KeywordLookup lookup = nullptr;
  SyntaxScanner scanner = nullptr;
  SyntaxStateFunction state = nullptr;
  SyntaxRelease release = nullptr;
  IDEEditAPI *api = nullptr;
};

struct SyntaxNode {
  SyntaxNode *next;
  SyntaxSlot slot;
};

constexpr int kBuiltInSyntaxSlots = 5;
constexpr uint8_t kSyntaxC = 1;
constexpr uint8_t kSyntaxScript = 4;

// One stretch of display columns with one class and one highlight (0 none,
// 1 block, 2 search match), up to and including lastColumn.
struct ColourRun {
  uint8_t highlight;
  uint8_t colourClass;
  int16_t lastColumn;
};

// Filled by GetDisplayLine (the host owns the buffers) and GetBlockInfo.
struct DisplayRequest {
  char *text;
  int16_t textCapacity;
  int16_t runCount;
  ColourRun *runs;
  int16_t runCapacity;
  int16_t displayLength;
  int16_t byteLength;
  uint32_t userValue;
  const char *lineText;
  uint8_t syntax;
  uint8_t blockShown;
  TextPos blockStart;  // display columns
  TextPos blockEnd;
  uint8_t selector;
};

// Entry points of the interface record (kernel_api.h holds their pointers).
SyntaxSlot *RegisterSyntaxEntry(SyntaxRelease release, SyntaxStateFunction state, SyntaxScanner scanner,
                                WordGroup *groups, uint8_t groupCount, uint8_t number, IDEEditAPI *api);
uint8_t IsSyntaxRegisteredEntry(uint8_t number, IDEEditAPI *api);
uint8_t NewSyntaxIdEntry(IDEEditAPI *api);
void EnumSyntaxesEntry(void *user, int (*function)(void *user, SyntaxSlot *slot), IDEEditAPI *api);
bool LoadWordListsEntry(WordGroup **groups, uint8_t *groupCount, uint8_t caseSensitive, const uint8_t *classes,
                        const char *const *sectionNames, int sectionCount, void *user, TextReader reader,
                        IDEEditAPI *api);
void FreeWordListsEntry(uint8_t groupCount, WordGroup *groups, IDEEditAPI *api);
bool GetBlockInfoEntry(uint8_t selector, DisplayRequest *request, KernelView *view);
bool GetDisplayLineEntry(DisplayRequest *request, int32_t line, KernelView *view);

// The slot of a registered number, or null.
SyntaxSlot *FindSyntax(IDEEditAPI *api, uint8_t number);
// Releases every registered syntax and frees the list nodes: the host calls
// it before it frees the interface record.
void ReleaseSyntaxes(IDEEditAPI *api);
// The kernel's keyword lookup: the class of the first group holding the word, else 3.
uint8_t LookupKeyword(SyntaxSlot *slot, const char *word, int16_t length);
// The sum of the bytes as signed values, kept as 16 bits, modulo modulus.
uint16_t HashText(const char *bytes, int length, uint16_t modulus);

// The host's two syntaxes. Syntax 1 takes the built-in C and C++ word group
// when no reader is given, else the groups a word-list text holds (its
// section names and classes given); syntax 4 takes the script compiler's
// keyword table.
bool RegisterCSyntax(IDEEditAPI *api, TextReader reader = nullptr, void *user = nullptr,
                     const char *const *sectionNames = nullptr, const uint8_t *classes = nullptr,
                     int sectionCount = 0);
bool RegisterScriptSyntax(IDEEditAPI *api);

// The scanners and state functions themselves.
// The C scanner colours alike for every view.
void ScanCLine(uint8_t *classes, int16_t length, const char *text, uint8_t entryState, SyntaxSlot *slot,
               uint8_t alternativeScan);
uint8_t CLineState(int16_t length, const char *text, uint8_t entryState);
// With classes null it only answers the state (the script syntax's state function).
// The alternative scan sees no comments and no directives, colours what the
// tokenizer left unread as comment and answers no state.
uint8_t ScanScriptLine(uint8_t *classes, int16_t length, const char *text, uint8_t entryState,
                       bool alternativeScan = false);

}  // namespace edit_kernel
