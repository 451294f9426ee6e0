// Colouring of script source (syntax 4) over the script compiler's line
// tokenizer in comment mode. The state a line starts in (inside a block
// comment, a continued string, a directive or a line comment) is encoded
// into the first bytes of the scanned copy so that the tokenizer sees it;
// the stored line is never written.
#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ide/editor/kernel/kernel_api.h"
#include "script/compiler/tokenizer.h"

namespace edit_kernel {

namespace {

constexpr int kScriptTokenCapacity = 640;
// The tokenizer mode of the alternative scan: without the comment bit, so two
// slashes or slash-star come back as operators.
constexpr int kAlternativeScanMode = 8;
constexpr uint8_t kStateInComment = 0x80;
constexpr uint8_t kStateContinuesInComment = 0x40;
constexpr uint8_t kStateLowBits = 0x3F;
constexpr uint8_t kStateDirective = 5;
constexpr uint8_t kStateUnknownDirective = 6;
constexpr uint8_t kStateLineComment = 7;

const char kOpeners[] = "[{\"'";  // script states 1-4
const char kClosers[] = "]}\"'";

bool IsDirectiveWord(const char *word, int length) {
  static const char *const kDirectives[] = {"define", "dll",    "if",     "else",   "endif",  "line",
                                            "undef",  "ifdef", "ifndef", "pragma", "include"};
  for (const char *directive : kDirectives)
    if (static_cast<int>(std::strlen(directive)) == length && strncasecmp(directive, word, static_cast<size_t>(length)) == 0)
      return true;
  return false;
}

bool IsNumberToken(int32_t token) {
  return token == TK_NUM || token == TK_HNUM || token == TK_ONUM || token == TK_SNUM;
}

bool IsFloatingNumber(const TokenRecord &record) {
  if (record.token == TK_SNUM) return true;
  return record.token == TK_NUM && std::memchr(record.text, '.', static_cast<size_t>(record.length)) != nullptr;
}

bool IsTruthWord(const TokenRecord &record) {
  if (record.token == TK_TRUE || record.token == TK_FALSE) return true;
  if (record.token != TK_DOT_ID) return false;
  std::string word(record.text + 1, static_cast<size_t>(record.length - 1));
  return word == "true" || word == "false";
}

bool IsComment(int32_t token) {
  return token == TK_LINE_COMMENT || token == TK_BLOCK_COMMENT || token == TK_OPEN_COMMENT;
}

}  // namespace

uint8_t ScanScriptLine(uint8_t *classes, int16_t length, const char *text, uint8_t entry, bool alternativeScan) {
  if (length <= 0) return (entry & (kStateInComment | kStateContinuesInComment)) ? entry : 0;
  // The scan works on a copy with tabs as blanks (a tab is one byte, as a blank).
  std::string copy(text, static_cast<size_t>(length));
  for (char &c : copy)
    if (c == '\t' || c == 0) c = ' ';
  auto mark = [&](int from, int to, uint8_t cls) {
    if (!classes) return;
    for (int i = from < 0 ? 0 : from; i < to && i < length; ++i) classes[i] = cls;
  };

  int scanStart = 0;
  uint8_t defaultClass = kColourIdentifier;
  uint8_t outState = 0;
  uint8_t entered = 0;  // the state the encoding of the entry state leaves
  bool returnState = false;
  bool continuation = true;  // further entry-state rules apply
  if (entry & kStateInComment) {
    copy[0] = ' ';
    if (length == 1) {
      mark(0, 1, kColourComment);
      return entry;
    }
    size_t close = std::string_view(text, static_cast<size_t>(length)).find("*/");
    if (close == 0 || close == 1) {
      mark(0, static_cast<int>(close) + 2, kColourComment);
      scanStart = static_cast<int>(close) + 2;
    } else {
      copy[0] = '/';
      copy[1] = '*';
    }
    if (entry & kStateContinuesInComment) {
      defaultClass = kColourComment;
      outState = entry & kStateLowBits;
      entered = outState;
      returnState = true;
      continuation = false;
    }
  }
  uint8_t low = entry & kStateLowBits;
  if (continuation && low != 0) {
    switch (low) {
      case kStateDirective: defaultClass = kColourPreprocessor; outState = entered = low; break;
      case kStateUnknownDirective: defaultClass = kColourIllegal; outState = entered = low; break;
      case kStateLineComment: defaultClass = kColourComment; outState = entered = low; break;
      case 1: case 2: case 3: case 4:
        if (scanStart < length && copy[static_cast<size_t>(scanStart)] == kClosers[low - 1]) {
          copy[static_cast<size_t>(scanStart)] = ' ';
          mark(scanStart, scanStart + 1, kColourString);
          ++scanStart;
        } else if (scanStart < length) {
          copy[static_cast<size_t>(scanStart)] = kOpeners[low - 1];
        }
        break;
      default: break;
    }
  }

  // One token array serves every scan (the tokenizer writes what it reads).
  thread_local std::vector<TokenRecord> tokens(kScriptTokenCapacity);
  const char *cursor = copy.c_str() + scanStart;
  TokenRecord *out = tokens.data();
  Tokenize(cursor, out, kScriptTokenCapacity,
           (alternativeScan ? kAlternativeScanMode : kTokenizeComments) | (entry == 0 ? 1 : 0));
  size_t count = static_cast<size_t>(out - tokens.data());
  auto offsetOf = [&](const char *p) { return static_cast<int>(p - copy.c_str()); };

  if (!alternativeScan && entry == 0 && count >= 3 && tokens[0].text[0] == '#' && tokens[0].token != TK_ID &&
      !(tokens[0].token < TK_EOL)) {
    const TokenRecord &next = tokens[1];
    bool word = next.token == TK_ID || next.token < TK_EOL;
    if (word && IsDirectiveWord(next.text, next.length)) {
      defaultClass = kColourPreprocessor;
      outState = kStateDirective;
    } else {
      defaultClass = kColourIllegal;
      outState = kStateUnknownDirective;
    }
  }

  mark(scanStart, length, defaultClass);
  if (count == 0 || tokens[0].token == TK_EOL) {
    mark(scanStart, length, kColourComment);
  } else {
    for (size_t i = 0; i < count && tokens[i].token != TK_EOL; ++i) {
      const TokenRecord &record = tokens[i];
      int from = offsetOf(GetTokenText(record)), to = offsetOf(GetTokenEnd(record));
      bool comment = IsComment(record.token);
      auto write = [&](int a, int b, uint8_t cls) {
        if (cls != defaultClass && (defaultClass == kColourIdentifier || comment)) mark(a, b, cls);
      };
      if (record.token == TK_LINE_COMMENT) {
        // The rest of the line is comment; an open block comment in it
        // still carries over to the next line.
        write(from, length, kColourComment);
        outState = kStateLineComment;
        for (size_t j = i + 1; j < count; ++j)
          if (tokens[j].token == TK_OPEN_COMMENT) {
            outState |= kStateContinuesInComment | kStateInComment;
            returnState = true;
          }
        break;
      }
      if (record.token == TK_OPEN_COMMENT) {
        write(from, length, kColourComment);
        outState |= kStateInComment;
        returnState = true;
        break;
      }
      if (record.token == TK_ARB_STR) {
        // The tokenizer's unterminated string runs from its opening quote
        // to the line's end.
        const char *opener = std::strchr(kOpeners, record.text[-1]);
        uint8_t stringState = opener ? static_cast<uint8_t>(opener - kOpeners + 1) : kStateUnknownDirective;
        outState = static_cast<uint8_t>((outState & (kStateInComment | kStateContinuesInComment)) | stringState);
        bool beforeOpenComment = i + 1 < count && tokens[i + 1].token == TK_OPEN_COMMENT;
        write(from - 1, length, beforeOpenComment ? kColourString : kColourIllegal);
        if (beforeOpenComment) returnState = true;
        continue;
      }
      if (record.token == TK_BLOCK_COMMENT) write(from, to, kColourComment);
      else if (record.token == TK_STR || record.token == TK_ESC_STR) write(from, to, kColourString);
      else if (IsTruthWord(record)) write(from, to, kColourString);
      else if (record.token < TK_EOL) write(from, to, kColourReserved);
      else if (IsNumberToken(record.token)) write(from, to, IsFloatingNumber(record) ? kColourFloat : kColourInteger);
      else write(from, to, kColourIdentifier);
    }
  }
  if (alternativeScan) {
    // What the tokenizer did not read (its record limit) is shown as comment.
    if (count > 0 && tokens[count - 1].token == TK_EOL) mark(offsetOf(tokens[count - 1].text), length, kColourComment);
    return 0;
  }
  if (!returnState) return 0;
  if (entered != 0) return static_cast<uint8_t>(entered | (outState & (kStateInComment | kStateContinuesInComment)));
  return outState;
}

namespace {

void ScanScriptClasses(uint8_t *classes, int16_t length, const char *text, uint8_t entryState, SyntaxSlot *,
                       uint8_t alternativeScan) {
  ScanScriptLine(classes, length, text, entryState, alternativeScan != 0);
}

uint8_t ScriptLineState(int16_t length, const char *text, uint8_t entryState) {
  return ScanScriptLine(nullptr, length, text, entryState);
}

// Syntax 4's group: the script compiler's words and the end-of-line entry,
// upper-cased, in a table the host builds and releasing frees.
void ReleaseScriptSyntax(SyntaxSlot *slot) {
  if (!slot->groups) return;
  slot->api->free(const_cast<char *>(slot->groups[0].entries[slot->groups[0].count].word));
  slot->api->free(slot->groups[0].entries);
  slot->api->free(slot->groups);
}

}  // namespace

bool RegisterScriptSyntax(IDEEditAPI *api) {
  std::vector<std::string> words;
  for (int32_t token = 0; token < kHashedKeywords; ++token) {
    std::string word = KeywordText(token);
    if (word.empty()) continue;
    for (char &c : word) c = static_cast<char>(api->toUpper(static_cast<unsigned char>(c)));
    words.push_back(word);
  }
  size_t textBytes = 0;
  for (const std::string &word : words) textBytes += word.size() + 1;
  auto *groups = static_cast<WordGroup *>(api->allocate(sizeof(WordGroup)));
  auto *entries = static_cast<WordEntry *>(api->allocate(static_cast<uint32_t>(sizeof(WordEntry) * (words.size() + 1))));
  auto *block = static_cast<char *>(api->allocate(static_cast<uint32_t>(textBytes)));
  if (!groups || !entries || !block) {
    if (groups) api->free(groups);
    if (entries) api->free(entries);
    if (block) api->free(block);
    return false;
  }
  char *at = block;
  for (size_t i = 0; i < words.size(); ++i) {
    std::memcpy(at, words[i].c_str(), words[i].size() + 1);
    entries[i] = WordEntry{-1, 0, at};
    at += words[i].size() + 1;
  }
  entries[words.size()] = WordEntry{-1, 0, block};
  groups[0] = WordGroup{entries, static_cast<uint16_t>(words.size()), 100, 0, 0, kColourReserved};
  if (!RegisterSyntaxEntry(ReleaseScriptSyntax, ScriptLineState, ScanScriptClasses, groups, 1, kSyntaxScript, api)) {
    SyntaxSlot unregistered{kSyntaxScript, 1, groups, nullptr, nullptr, nullptr, nullptr, api};
    ReleaseScriptSyntax(&unregistered);
    return false;
  }
  return true;
}

}  // namespace edit_kernel
