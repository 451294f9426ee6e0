// Colouring of C and C++ source (syntax 1): a byte scanner that gives each
// byte its class from the state the line starts in, the state function that
// tells the state after a line (block comment, continued string, constant
// or preprocessor line), and the built-in keyword group.
#include <cstring>

#include "ide/editor/kernel/kernel_api.h"

namespace edit_kernel {

namespace {

// Turns one line of text plus the state it starts in into byte classes and the state it ends in,
// so a caller can colour line by line by feeding each line's result into the next. CLineWalk does
// both jobs: ScanCLine gives it a buffer and drops the state, CLineState gives it no buffer and
// keeps the state, so the two cannot disagree. Inside it, Run resumes whatever the previous line
// left open and hands the rest to Plain, which sorts bytes by kind. RegisterCSyntax ties both
// functions and a word group to the syntax slot, and ReleaseCSyntax frees that group.
enum CByteKind : uint8_t {
  kCBlank, kCOperator, kCSlash, kCHash, kCStar, kCSingleQuote, kCDoubleQuote, kCBackslash, kCIdent, kCDigit,
  kCDot, kCOther, kCHigh,
};

// Slash, star, hash, quotes, backslash and dot get kinds of their own because Plain decides on
// them by context; bytes that match no test, such as $ or @, end up as kCOther.
CByteKind KindOfCByte(unsigned char c) {
  if (c >= 128) return kCHigh;
  if (c == ' ' || c == '\t') return kCBlank;
  if (c == '/') return kCSlash;
  if (c == '#') return kCHash;
  if (c == '*') return kCStar;
  if (c == '\'') return kCSingleQuote;
  if (c == '"') return kCDoubleQuote;
  if (c == '\\') return kCBackslash;
  if (c == '.') return kCDot;
  if (c >= '0' && c <= '9') return kCDigit;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') return kCIdent;
  // strchr also finds the terminating zero of its string, so without the test of c a zero byte
  // would count as an operator.
  if (c && std::strchr("!%&()+,-:;<=>?[]^{|}~", c)) return kCOperator;
  return kCOther;
}

// Digits count, so this fits the bytes after a word's first; Plain starts a word only on kCIdent.
bool IsCWordByte(unsigned char c) {
  CByteKind kind = KindOfCByte(c);
  return kind == kCIdent || kind == kCDigit;
}

bool IsHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Walks one line, writing classes when a buffer is given, and answers the
// state after it. Both the scanner and the state function are this walk.
class CLineWalk {
 public:
  // The text is viewed as unsigned bytes so that values above 127 compare as 128 to 255. One
  // object serves one line: at_ starts at 0 and Run does not reset it.
  CLineWalk(uint8_t *classes, int length, const char *text, SyntaxSlot *slot)
      : classes_(classes), length_(length), text_(reinterpret_cast<const unsigned char *>(text)), slot_(slot) {}

  // States are 0 for plain code, 1 for a continued preprocessor line, 2 for a block comment, 3 for
  // a string and 4 for a character constant; an entry above 4 is taken as 0.
  uint8_t Run(uint8_t entry) {
    if (entry > 4) entry = 0;
    // Only a block comment lasts across an empty line. Returning here also means the code below
    // can read the last byte without a check.
    if (length_ == 0) return entry == 2 ? 2 : 0;
    switch (entry) {
      case 2:
        if (!BlockComment(0)) return 2;
        break;
      case 3: case 4:
        // When the literal closes on this line, at_ stands after its quote and Plain goes on from
        // there. Otherwise it stays open only if this line too ends in an escape.
        if (!Literal(0, entry == 3 ? '"' : '\'', entry == 3 ? kColourString : kColourCharacter))
          return EndsInEscape() ? entry : 0;
        break;
      case 1:
        return Preprocessor(0);
      default:
        break;
    }
    return Plain();
  }

 private:
  // Marks the half-open range from..to. Without a buffer it does nothing, while the walk around it
  // takes the same path.
  void Mark(int from, int to, uint8_t cls) {
    if (!classes_) return;
    for (int i = from; i < to && i < length_; ++i) classes_[i] = cls;
  }
  bool EndsInEscape() const {
    int backslashes = 0;
    for (int i = length_ - 1; i >= 0 && text_[i] == '\\'; --i) ++backslashes;
    // Backslashes pair up from the left, so an odd run leaves one to escape the line end: one
    // trailing backslash continues the literal, two are an escaped backslash and do not.
    return backslashes % 2 == 1;
  }
  // From at (the comment's first byte): class 1 through the closing pair;
  // false when the line ends inside the comment.
  bool BlockComment(int from, int searchFrom = -1) {
    for (int i = searchFrom < 0 ? from : searchFrom; i + 1 < length_; ++i) {
      if (text_[i] == '*' && text_[i + 1] == '/') {
        Mark(from, i + 2, kColourComment);
        at_ = i + 2;
        return true;
      }
    }
    Mark(from, length_, kColourComment);
    at_ = length_;
    return false;
  }
  // A string or constant from from (after its opening quote when searchFrom
  // says so) through the closing quote; a backslash takes the byte after it.
  bool Literal(int from, unsigned char quote, uint8_t cls, int searchFrom = -1) {
    int i = searchFrom < 0 ? from : searchFrom;
    while (i < length_) {
      if (text_[i] == '\\') {
        // This may step past the end when the backslash is the last byte; the loop then stops, and
        // the code below uses length_ instead of i.
        i += 2;
        continue;
      }
      if (text_[i] == quote) {
        Mark(from, i + 1, cls);
        at_ = i + 1;
        return true;
      }
      ++i;
    }
    Mark(from, length_, cls);
    at_ = length_;
    return false;
  }
  // The rest of a preprocessor line: class 11 but for comments; quotes are
  // not special. Answers the state after the line.
  uint8_t Preprocessor(int from) {
    int i = from;
    while (i < length_) {
      if (text_[i] == '/' && i + 1 < length_ && text_[i + 1] == '/') {
        Mark(i, length_, kColourComment);
        return 0;
      }
      if (text_[i] == '/' && i + 1 < length_ && text_[i + 1] == '*') {
        if (!BlockComment(i, i + 2)) return 2;
        i = at_;
        continue;
      }
      Mark(i, i + 1, kColourPreprocessor);
      ++i;
    }
    // The last byte exists because Run has already returned for an empty line.
    return text_[length_ - 1] == '\\' ? 1 : 0;
  }
  // Colours the number that starts at i and returns the position after it. The start is a digit,
  // or a dot with a digit behind it, in which case the first digit loop takes nothing.
  int Number(int i) {
    int start = i;
    uint8_t cls = kColourInteger;
    bool floating = false;
    if (text_[i] == '0' && i + 1 < length_ && (text_[i + 1] == 'x' || text_[i + 1] == 'X')) {
      i += 2;
      int digits = i;
      while (i < length_ && IsHexDigit(text_[i])) ++i;
      // A 0x with no hex digit after it is illegal.
      cls = i == digits ? kColourIllegal : kColourHex;
    } else {
      bool octal = text_[i] == '0';
      bool badOctal = false;
      while (i < length_ && text_[i] >= '0' && text_[i] <= '9') {
        if (text_[i] >= '8') badOctal = true;
        ++i;
      }
      if (i < length_ && text_[i] == '.') {
        floating = true;
        ++i;
        while (i < length_ && text_[i] >= '0' && text_[i] <= '9') ++i;
      }
      if (i < length_ && (text_[i] == 'e' || text_[i] == 'E')) {
        floating = true;
        ++i;
        if (i < length_ && (text_[i] == '+' || text_[i] == '-')) ++i;
        while (i < length_ && text_[i] >= '0' && text_[i] <= '9') ++i;
      }
      // A fraction or exponent outranks the leading zero: 09.5 is a float, 017 is octal, 09 is
      // illegal, and a lone 0 counts as octal.
      if (floating) cls = kColourFloat;
      else if (octal) cls = badOctal ? kColourIllegal : kColourOctal;
    }
    // Setting bit 0x20 folds upper case letters to lower; past the end it gives 0, which matches
    // no suffix.
    auto lower = [&](int at) { return at < length_ ? static_cast<char>(text_[at] | 0x20) : 0; };
    if (floating) {
      // A float takes one f or l. Other numbers take one u and one l in either order, so 10UL is
      // consumed whole, while 10uu leaves its second u to the check below.
      if (lower(i) == 'f' || lower(i) == 'l') ++i;
    } else if (cls != kColourIllegal || i > start + 2) {
      char first = lower(i);
      if (first == 'u' || first == 'l') {
        ++i;
        char second = lower(i);
        if ((second == 'u' || second == 'l') && second != first) ++i;
      }
    }
    // A word byte directly behind the number makes it illegal: in 12ab the 12 is marked illegal,
    // and Plain then colours ab as a word of its own.
    if (i < length_ && IsCWordByte(text_[i])) cls = kColourIllegal;
    Mark(start, i, cls);
    return i;
  }
  uint8_t Plain() {
    int i = at_;
    bool seenText = false;
    // Bytes of a comment or literal carried over from the line before count as text, so a hash
    // after them does not start a preprocessor line.
    for (int k = 0; k < i; ++k)
      if (text_[k] != ' ' && text_[k] != '\t') seenText = true;
    while (i < length_) {
      unsigned char c = text_[i];
      CByteKind kind = KindOfCByte(c);
      // At the last byte next is 0, so the two-byte tests below fail there without a bounds check
      // of their own.
      unsigned char next = i + 1 < length_ ? text_[i + 1] : 0;
      if (kind == kCBlank) {
        Mark(i, i + 1, kColourBlank);
        ++i;
        continue;
      }
      bool firstText = !seenText;
      seenText = true;
      // The comment tests come before the operator branch, which would otherwise take the slash by
      // itself.
      if (kind == kCSlash && next == '*') {
        if (!BlockComment(i, i + 2)) return 2;
        i = at_;
      } else if (kind == kCSlash && next == '/') {
        Mark(i, length_, kColourComment);
        return 0;
      } else if (kind == kCSlash || kind == kCOperator || kind == kCStar) {
        Mark(i, i + 1, kColourOperator);
        ++i;
      } else if (kind == kCHash && firstText) {
        return Preprocessor(i);
      } else if (kind == kCDoubleQuote || kind == kCSingleQuote) {
        bool dq = kind == kCDoubleQuote;
        // The search starts behind the opening quote, which would otherwise close the literal at
        // once. An unclosed literal without a trailing escape ends with its line, so a stray quote
        // does not colour the lines below.
        if (!Literal(i, c, dq ? kColourString : kColourCharacter, i + 1)) return EndsInEscape() ? (dq ? 3 : 4) : 0;
        i = at_;
      } else if (kind == kCIdent) {
        int start = i;
        while (i < length_ && IsCWordByte(text_[i])) ++i;
        // A lone L directly before a quote takes the literal's colour; a longer word ending in L,
        // as in XL"a", stays a word.
        if (i - start == 1 && c == 'L' && i < length_ && (text_[i] == '"' || text_[i] == '\'')) {
          bool dq = text_[i] == '"';
          if (!Literal(start, text_[i], dq ? kColourString : kColourCharacter, i + 1))
            return EndsInEscape() ? (dq ? 3 : 4) : 0;
          i = at_;
          continue;
        }
        // Words do not affect the state, so the state function skips the lookup; it has no slot to
        // look in either.
        if (classes_) {
          uint8_t cls = slot_ && slot_->lookup ? slot_->lookup(slot_, reinterpret_cast<const char *>(text_ + start),
                                                              static_cast<int16_t>(i - start))
                                               : static_cast<uint8_t>(kColourIdentifier);
          Mark(start, i, cls);
        }
      } else if (kind == kCDigit || (kind == kCDot && next >= '0' && next <= '9')) {
        i = Number(i);
      } else if (kind == kCDot) {
        Mark(i, i + 1, kColourOperator);
        ++i;
      } else {  // a hash within the line, a backslash, control characters, $ @ ` and bytes above 127
        Mark(i, i + 1, kColourIllegal);
        ++i;
      }
    }
    return 0;
  }

  // Null when only the state is wanted.
  uint8_t *classes_;
  int length_;
  const unsigned char *text_;
  SyntaxSlot *slot_;
  // Where Plain starts or resumes: the position after the last closed comment or literal, or
  // length_ when one ran off the line.
  int at_ = 0;
};

// The built-in words (the list repeats do and class and adds define).
const char *const kCWords[] = {
    "__asm", "__cdecl", "__cs", "__ds", "__es", "__except", "__export", "__far16", "__fastcall", "__fastthis",
    "__finally", "__fortran", "__far", "__huge", "__import", "__interrupt", "__loadds", "__near", "__pascal",
    "__rtti", "__saveregs", "__seg", "__slowthis", "__ss", "__stdcall", "__thread", "__try", "_asm", "_cdecl",
    "_cs", "_ds", "_es", "_export", "_far", "_far16", "_fastcall", "_fortran", "_huge", "_import", "_interrupt",
    "_loadds", "_near", "_pascal", "_saveregs", "_seg", "_ss", "_stdcall", "asm", "auto", "break", "case", "catch",
    "cdecl", "char", "class", "const", "const_cast", "continue", "default", "delete", "do", "double",
    "dynamic_cast", "else", "enum", "extern", "far", "float", "for", "friend", "goto", "huge", "if", "inline", "int",
    "interrupt", "long", "near", "new", "operator", "pascal", "private", "protected", "public", "register",
    "reinterpret_cast", "return", "short", "signed", "sizeof", "static", "static_cast", "struct", "switch",
    "template", "this", "throw", "try", "typedef", "typeid", "union", "unsigned", "virtual", "void", "volatile",
    "wchar_t", "while", "do", "define", "class",
};
constexpr int kCWordCount = static_cast<int>(sizeof kCWords / sizeof kCWords[0]);
// Adding or removing a word means changing this number too.
static_assert(kCWordCount == 110);

// Releasing syntax 1 frees groups loaded from a word list, never the built-in one.
void ReleaseCSyntax(SyntaxSlot *slot) {
  if (slot->groupCount == 0 || !slot->groups) return;
  // This reads the entry one past the last word, which is why the built-in array is allocated one
  // entry longer than its count.
  if (slot->groups[0].entries[slot->groups[0].count].word == nullptr) {  // the built-in group
    // Only the two arrays are freed, since the built-in words point at the literals in kCWords.
    slot->api->free(slot->groups[0].entries);
    slot->api->free(slot->groups);
    return;
  }
  FreeWordListsEntry(slot->groupCount, slot->groups, slot->api);
}

}  // namespace

// The buffer must hold length bytes, and each of them gets a class.
void ScanCLine(uint8_t *classes, int16_t length, const char *text, uint8_t entryState, SyntaxSlot *slot, uint8_t) {
  CLineWalk(classes, length, text, slot).Run(entryState);
}

uint8_t CLineState(int16_t length, const char *text, uint8_t entryState) {
  return CLineWalk(nullptr, length, text, nullptr).Run(entryState);
}

// With a reader the words come from its lists, without one from kCWords. False means that nothing
// was registered.
bool RegisterCSyntax(IDEEditAPI *api, TextReader reader, void *user, const char *const *sectionNames,
                     const uint8_t *classes, int sectionCount) {
  WordGroup *groups = nullptr;
  uint8_t count = 0;
  if (reader) {
    if (!LoadWordListsEntry(&groups, &count, 1, classes, sectionNames, sectionCount, user, reader, api)) return false;
  } else {
    // Each interface hashes its own copy of the built-in list; the entry
    // after the last holds no text block, which tells release it is built in.
    groups = static_cast<WordGroup *>(api->allocate(sizeof(WordGroup)));
    auto *entries = static_cast<WordEntry *>(api->allocate(sizeof(WordEntry) * (kCWordCount + 1)));
    // Either allocation may have failed alone, so the one that succeeded is given back.
    if (!groups || !entries) {
      if (groups) api->free(groups);
      if (entries) api->free(entries);
      return false;
    }
    for (int i = 0; i < kCWordCount; ++i) entries[i] = WordEntry{-1, 0, kCWords[i]};
    entries[kCWordCount] = WordEntry{-1, 0, nullptr};
    groups[0] = WordGroup{entries, static_cast<uint16_t>(kCWordCount), 100, 0, 1, kColourReserved};
    count = 1;
  }
  if (!RegisterSyntaxEntry(ReleaseCSyntax, CLineState, ScanCLine, groups, count, kSyntaxC, api)) {
    // No slot took over the groups, so a temporary one carries the count, groups and interface
    // that ReleaseCSyntax reads, and the same code frees built-in and loaded groups.
    SyntaxSlot unregistered{kSyntaxC, count, groups, nullptr, nullptr, nullptr, nullptr, api};
    ReleaseCSyntax(&unregistered);
    return false;
  }
  return true;
}

}  // namespace edit_kernel
