// The key-map compiler: a small tokenizer, a recursive reader of maps and
// bodies, and the writer of the image.
#include "ide/editor/kernel/keymap_compiler.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "ide/editor/kernel/key_macro_engine.h"
#include "ide/editor/kernel/keymap_image.h"
#include "platform/win32/user/keyboard_layout.h"
#include "platform/win32/user/virtual_keys.h"

namespace edit_kernel {
namespace {

using macro_engine::KeyAlt;
using macro_engine::KeyCtrl;
using macro_engine::KeyExtended;
using macro_engine::KeyShift;
using macro_engine::KeyVirtual;

// Compiles key-map source text into the binary image that the key macro engine loads, and converts
// between key texts and key codes. SourceReader pulls tokens from Tokenizer, turns each key into a
// code and each body into macro bytes, and collects maps, macros and a shared list of names.
// ImageWriter then lays these out behind a header of 16-bit offsets and counts. Reading must
// finish before writing starts, because the writer needs the full set of names and the final
// version. Source errors are thrown as KeyMapSourceError with a line; the key functions throw
// std::invalid_argument, to which the reader adds the line.
struct NamedKey {
  const char *name;
  uint8_t virtualKey;
  bool extended;
};

// The last column is the extended-key flag, which Windows sets for the separate arrow and editing
// keys but not for their keypad twins. It becomes part of the code, so a wrong value here gives a
// binding that never matches its key.
constexpr NamedKey kNamedKeys[] = {
    {"Left", VK_LEFT, true},      {"Right", VK_RIGHT, true},    {"Up", VK_UP, true},
    {"Down", VK_DOWN, true},      {"Home", VK_HOME, true},      {"End", VK_END, true},
    {"PgUp", VK_PRIOR, true},     {"PgDn", VK_NEXT, true},      {"Insert", VK_INSERT, true},
    {"Delete", VK_DELETE, true},  {"Enter", VK_RETURN, false},  {"Backspace", VK_BACK, false},
    {"Tab", VK_TAB, false},       {"Esc", VK_ESCAPE, false},    {"Space", VK_SPACE, false},
    {"KeypadStar", VK_MULTIPLY, false}, {"KeypadPlus", VK_ADD, false}, {"KeypadMinus", VK_SUBTRACT, false},
};

// Names are case-sensitive. The result points into the static table and is null for an unknown
// name.
const NamedKey *NamedKeyOf(const std::string &name) {
  for (const NamedKey &key : kNamedKeys)
    if (name == key.name) return &key;
  return nullptr;
}

// The character the frame makes of a punctuation key with Ctrl or Alt down.
int PunctuationCharacter(uint8_t virtualKey) {
  // These are the virtual keys of the punctuation keys on a US keyboard, each with its unshifted
  // character.
  static const struct {
    uint8_t key;
    char character;
  } kPunctuation[] = {{0xBA, ';'}, {0xBB, '='}, {0xBC, ','}, {0xBD, '-'}, {0xBE, '.'},  {0xBF, '/'},
                      {0xC0, '`'}, {0xDB, '['}, {0xDC, '\\'}, {0xDD, ']'}, {0xDE, '\''}};
  for (const auto &p : kPunctuation)
    if (p.key == virtualKey) return p.character;
  // Zero means that the key is not in the table; CharacterKeyCode uses the result as a condition
  // as well as a value.
  return 0;
}

uint32_t ModifierFlags(bool shift, bool ctrl, bool alt) {
  return (shift ? KeyShift : 0) | (ctrl ? KeyCtrl : 0) | (alt ? KeyAlt : 0);
}

// The code of a character key typed with the given modifiers, made the way
// the keyboard frame makes it from the key message on the US layout.
uint32_t CharacterKeyCode(char character, bool shift, bool ctrl, bool alt) {
  // The low byte of the result is the virtual key and bit 0 of the high byte says that Shift is
  // needed. The answer -1 means that no key types the character, so it must be checked before the
  // bytes are split.
  SHORT scan = VkKeyScanA(character);
  if (scan == -1) throw std::invalid_argument(std::string("no key types '") + character + "'");
  auto virtualKey = static_cast<uint8_t>(scan & 0xFF);
  bool needsShift = (scan >> 8) & 1;
  // Without modifiers the character is its own code, even one that needs Shift to type: 'a' gives
  // 0x61 and '%' gives 0x25.
  if (!shift && !ctrl && !alt) return static_cast<uint8_t>(character);
  bool isLetter = std::isalpha(static_cast<unsigned char>(character));
  // A symbol that needs Shift brings it along, while a letter has Shift only when the source says
  // so. Ctrl+'%' therefore becomes Ctrl and Shift on the 5 key, 0xD00035.
  bool shiftDown = shift || (needsShift && !isLetter);
  int held = shiftDown + ctrl + alt;
  // With Shift or Ctrl alone the keyboard may still produce a character, and then that character
  // is the code: Shift+a gives 0x41 and Ctrl+C gives 0x3. Alt or two modifiers go straight to the
  // virtual-key form.
  if (!alt && held == 1) {
    // ToAscii reads the key state from this array, where the high bit of an entry marks the key as
    // down.
    BYTE state[256] = {};
    if (shiftDown) state[VK_SHIFT] = 0x80;
    if (ctrl) state[VK_CONTROL] = 0x80;
    WORD typed = 0;
    // Only a result of exactly one character counts. No character, a dead key or two characters
    // fall through to the virtual-key form.
    if (ToAscii(virtualKey, 0, state, &typed, 0) == 1) return typed & 0xFF;
  }
  uint32_t low = virtualKey;
  // The virtual key of a punctuation key is replaced by its character: Ctrl+; goes from 0xBA to
  // 0x3B and ends as 0x90003B.
  if ((ctrl || alt) && PunctuationCharacter(virtualKey)) low = static_cast<uint32_t>(PunctuationCharacter(virtualKey));
  return low | KeyVirtual | ModifierFlags(shiftDown, ctrl, alt);
}

// Accepts a quoted character, a hex code, a single letter or digit, F1 to F24 or a table name,
// tried in that order. The result must equal the code that the frame computes for the same stroke,
// or the binding never fires.
uint32_t KeyCode(const std::vector<std::string> &modifiers, const std::string &key, bool quoted) {
  bool shift = false, ctrl = false, alt = false;
  for (const std::string &m : modifiers) {
    // The reference has to bind to something, so an unknown word borrows shift for a moment; the
    // next line throws before the flag is touched.
    bool &flag = m == "Shift" ? shift : m == "Ctrl" ? ctrl : m == "Alt" ? alt : shift;
    if (m != "Shift" && m != "Ctrl" && m != "Alt") throw std::invalid_argument("unknown modifier " + m);
    if (flag) throw std::invalid_argument(m + " given twice");
    flag = true;
  }
  if (quoted) {
    if (key.size() != 1) throw std::invalid_argument("a quoted key is one character");
    return CharacterKeyCode(key[0], shift, ctrl, alt);
  }
  // A raw code already includes its modifier bits, hence the refusal of modifiers in front of it.
  if (key.size() > 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X')) {
    if (!modifiers.empty()) throw std::invalid_argument("a key code takes no modifiers");
    return static_cast<uint32_t>(std::stoul(key, nullptr, 16));
  }
  if (key.size() == 1) {
    char c = key[0];
    if (!std::isalnum(static_cast<unsigned char>(c))) throw std::invalid_argument("unknown key " + key);
    // With a modifier the case of the letter means nothing, so Ctrl+C and Ctrl+c give one code.
    // Without one the case is kept, and A (0x41) differs from a (0x61).
    if (std::isalpha(static_cast<unsigned char>(c)) && (shift || ctrl || alt))
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return CharacterKeyCode(c, shift, ctrl, alt);
  }
  uint32_t flags = ModifierFlags(shift, ctrl, alt);
  if (key.size() >= 2 && key[0] == 'F' && std::isdigit(static_cast<unsigned char>(key[1]))) {
    int number = std::stoi(key.substr(1));
    // Comparing with the number printed back rejects spellings such as F05 or F5x, which stoi
    // would read as 5. F5 itself becomes VK_F1 + 4, that is 0x74, with the virtual flag.
    if (number < 1 || number > 24 || key.substr(1) != std::to_string(number))
      throw std::invalid_argument("unknown key " + key);
    return static_cast<uint32_t>(VK_F1 + number - 1) | KeyVirtual | flags;
  }
  const NamedKey *named = NamedKeyOf(key);
  if (!named) throw std::invalid_argument("unknown key " + key);
  // Esc keeps its character code 0x1B without the virtual flag, even with modifiers.
  if (named->virtualKey == VK_ESCAPE) return 0x1B | flags;
  // A plain space is the character 0x20, while Ctrl+Space takes the virtual form 0x900020.
  if (named->virtualKey == VK_SPACE && !flags) return ' ';
  return named->virtualKey | KeyVirtual | (named->extended ? KeyExtended : 0) | flags;
}

// ---- tokens -------------------------------------------------------------------

enum class Tok { End, Name, Number, Text, Char, Punct };

// The text holds the contents without quotes and with escapes resolved, so the kind is what
// separates a quoted ';' from the punctuation mark. A default token is the end of the source.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  int line = 1;
};

// Splits the source with one token of lookahead: Peek shows the current token and Take moves past
// it. At the end, Take keeps returning End tokens, so callers must test for End in their loops.
class Tokenizer {
 public:
  explicit Tokenizer(const std::string &source) : source_(source) { Advance(); }
  const Token &Peek() const { return current_; }
  Token Take() {
    Token taken = current_;
    Advance();
    return taken;
  }
  // The kind is checked first because other tokens, the end among them, may have an empty text.
  bool IsPunct(char c) const { return current_.kind == Tok::Punct && current_.text[0] == c; }
  void Expect(char c) {
    if (!IsPunct(c)) throw KeyMapSourceError(current_.line, std::string("'") + c + "' expected" + Found());
    Advance();
  }
  std::string Found() const {
    return current_.kind == Tok::End ? ", found the end" : ", found " + current_.text;
  }

 private:
  void Advance() {
    for (;;) {
      while (at_ < source_.size() && std::isspace(static_cast<unsigned char>(source_[at_])))
        if (source_[at_++] == '\n') ++line_;
      // The comment is skipped up to its newline but not past it, so the next round of the loop
      // counts that line.
      if (at_ < source_.size() && source_[at_] == '#') {
        while (at_ < source_.size() && source_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    // The line is stored after the blanks are skipped, so it is the line on which the token itself
    // starts.
    current_ = Token{};
    current_.line = line_;
    if (at_ >= source_.size()) return;
    char c = source_[at_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t start = at_;
      while (at_ < source_.size() && (std::isalnum(static_cast<unsigned char>(source_[at_])) || source_[at_] == '_'))
        ++at_;
      current_.kind = Tok::Name;
      current_.text = source_.substr(start, at_ - start);
    } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && at_ + 1 < source_.size() &&
                                                               std::isdigit(static_cast<unsigned char>(source_[at_ + 1])))) {
      // Takes the digit or minus sign and then all letters and digits, so 0x1F is one token.
      // Whether the text is a proper number is left to whoever converts it.
      size_t start = at_++;
      while (at_ < source_.size() && std::isalnum(static_cast<unsigned char>(source_[at_]))) ++at_;
      current_.kind = Tok::Number;
      current_.text = source_.substr(start, at_ - start);
    } else if (c == '"' || c == '\'') {
      current_.kind = c == '"' ? Tok::Text : Tok::Char;
      ++at_;
      for (;;) {
        // A quoted text has to close on its own line, which keeps a missing quote from swallowing
        // the rest of the source.
        if (at_ >= source_.size() || source_[at_] == '\n')
          throw KeyMapSourceError(line_, c == '"' ? "unterminated text" : "unterminated character");
        char d = source_[at_++];
        if (d == c) break;
        if (d == '\\' && at_ < source_.size()) {
          char e = source_[at_++];
          // Only n, r and t have a special meaning; after a backslash any other character stands
          // for itself, which is how a quote or a backslash gets into a text.
          d = e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        }
        current_.text.push_back(d);
      }
    } else if (std::strchr(":;{}(),+", c)) {
      current_.kind = Tok::Punct;
      current_.text = std::string(1, c);
      ++at_;
    } else {
      throw KeyMapSourceError(line_, std::string("unexpected '") + c + "'");
    }
  }

  // Only a reference is kept, so the source string must outlive the tokenizer.
  const std::string &source_;
  size_t at_ = 0;
  int line_ = 1;
  Token current_;
};

// ---- the parsed source ------------------------------------------------------------

struct Table;

// Holds either a macro body or a nested table, never both; a set prefix pointer is what marks a
// prefix key. The table is owned through a pointer because Table itself holds bindings.
struct Binding {
  uint32_t key;
  int line;
  std::vector<uint8_t> code;       // empty for a prefix
  std::string soleCommand;         // the body is this one command alone
  std::unique_ptr<Table> prefix;
};

struct Table {
  std::vector<Binding> bindings;
};

struct MapSource {
  std::string name;
  Table table;
};

// The code ends with the kMacroEnd byte that ReadBody appends, and ReadCall counts on that byte
// when it copies the macro.
struct MacroSource {
  std::string name;
  std::vector<uint8_t> code;
};

// Recursive descent over the tokens. Read fills the public members once; the writer then takes
// them over and keeps using NameIndex for its lookups.
class SourceReader {
 public:
  explicit SourceReader(const std::string &source) : tokens_(source) {}

  void Read() {
    while (tokens_.Peek().kind != Tok::End) {
      Token word = tokens_.Take();
      if (word.kind != Tok::Name) throw KeyMapSourceError(word.line, "keymap, macro or version expected");
      if (word.text == "version") {
        Token number = tokens_.Take();
        if (number.kind != Tok::Number || (number.text != "2" && number.text != "3"))
          throw KeyMapSourceError(number.line, "the version is 2 or 3");
        version = static_cast<uint16_t>(std::stoi(number.text));
        tokens_.Expect(';');
      } else if (word.text == "keymap") {
        MapSource map;
        map.name = NameToken("a key-map name");
        tokens_.Expect('{');
        ReadTable(map.table, 0);
        maps.push_back(std::move(map));
      } else if (word.text == "macro") {
        MacroSource macro;
        macro.name = NameToken("a macro name");
        for (const MacroSource &m : macros)
          if (m.name == macro.name) throw KeyMapSourceError(word.line, "macro " + macro.name + " given twice");
        tokens_.Expect(':');
        std::string sole;
        macro.code = ReadBody(';', sole);
        // Stored only after its body has been read, so a macro can expand just the macros above
        // it. Its own name inside its body is compiled as a command call.
        macros.push_back(std::move(macro));
      } else {
        throw KeyMapSourceError(word.line, "keymap, macro or version expected, found " + word.text);
      }
    }
    // Tested at the end because a version line may follow the macros.
    if (version < 3 && !macros.empty()) throw KeyMapSourceError(1, "version 2 images hold no macros");
  }

  // Gives each distinct name one index, in order of first use, and returns the same index on later
  // calls. A list too long for 16 bits is refused when the writer stores the name count.
  uint16_t NameIndex(const std::string &name) {
    auto found = nameIndex_.find(name);
    if (found != nameIndex_.end()) return found->second;
    auto index = static_cast<uint16_t>(names.size());
    names.push_back(name);
    nameIndex_[name] = index;
    return index;
  }

  uint16_t version = 3;
  std::vector<MapSource> maps;
  std::vector<MacroSource> macros;
  std::vector<std::string> names;

 private:
  std::string NameToken(const char *what) {
    Token name = tokens_.Take();
    if (name.kind != Tok::Name) throw KeyMapSourceError(name.line, std::string(what) + " expected");
    return name.text;
  }

  // Any token followed by + is a modifier, and the first one without it is the key. In
  // Ctrl+Shift+Left the loop stores Ctrl and Shift and passes Left to KeyCode. A quoted '+' is a
  // Char token, so it can be the key.
  uint32_t ReadKey() {
    int line = tokens_.Peek().line;
    std::vector<std::string> modifiers;
    for (;;) {
      Token part = tokens_.Take();
      if (part.kind == Tok::End) throw KeyMapSourceError(line, "a key expected, found the end");
      if (tokens_.IsPunct('+')) {
        if (part.kind != Tok::Name) throw KeyMapSourceError(part.line, "a modifier expected before +");
        tokens_.Take();
        modifiers.push_back(part.text);
        continue;
      }
      try {
        if (part.kind == Tok::Number && part.text.size() == 1) return KeyCode(modifiers, part.text, false);
        if (part.kind != Tok::Name && part.kind != Tok::Number && part.kind != Tok::Char)
          throw std::invalid_argument("a key expected, found " + part.text);
        return KeyCode(modifiers, part.text, part.kind == Tok::Char);
      } catch (const std::invalid_argument &e) {
        throw KeyMapSourceError(part.line, e.what());
      } catch (const std::out_of_range &) {
        throw KeyMapSourceError(part.line, "key code out of range: " + part.text);
      }
    }
  }

  // Entered after the opening brace and consumes the closing one. Depth is 0 for the map itself
  // and grows by one for each prefix.
  void ReadTable(Table &table, int depth) {
    while (!tokens_.IsPunct('}')) {
      if (tokens_.Peek().kind == Tok::End) throw KeyMapSourceError(tokens_.Peek().line, "'}' expected, found the end");
      Binding binding;
      binding.line = tokens_.Peek().line;
      binding.key = ReadKey();
      // Keys are compared by code rather than by spelling, so Ctrl+C and 0x3 clash. The same key
      // may appear again in a nested table.
      for (const Binding &b : table.bindings)
        if (b.key == binding.key)
          throw KeyMapSourceError(binding.line, "key " + KeyCodeText(binding.key) + " bound twice in one table");
      if (tokens_.IsPunct('{')) {
        if (depth >= 8) throw KeyMapSourceError(binding.line, "prefixes nest at most 8 deep");
        tokens_.Take();
        binding.prefix = std::make_unique<Table>();
        ReadTable(*binding.prefix, depth + 1);
      } else {
        tokens_.Expect(':');
        binding.code = ReadBody(';', binding.soleCommand);
      }
      table.bindings.push_back(std::move(binding));
    }
    tokens_.Take();
  }

  static void Put16(std::vector<uint8_t> &code, int value) {
    code.push_back(static_cast<uint8_t>(value & 0xFF));
    code.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
  }

  // Values 0 to 9 fit in a single byte, kMacroPushSmall plus the value. Others take kMacroPushInt
  // and four bytes, low byte first: 258 gives 02 01 00 00 and -1 gives four times FF.
  void PushNumber(std::vector<uint8_t> &code, long value) {
    if (value >= 0 && value <= 9) {
      code.push_back(static_cast<uint8_t>(kMacroPushSmall + value));
      return;
    }
    code.push_back(kMacroPushInt);
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) code.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  // A command call with its arguments, or a macro named above run in place;
  // answers whether it was a command without arguments.
  bool ReadCall(std::vector<uint8_t> &code, const std::string &command) {
    for (const MacroSource &macro : macros) {
      // A name followed by a parenthesis is always taken as a command, even if a macro has the
      // same name.
      if (macro.name != command || tokens_.IsPunct('(')) continue;
      // The end byte is left off because it would stop the calling body there. Jumps inside the
      // copied code are relative, so they hold at the new place.
      code.insert(code.end(), macro.code.begin(), macro.code.end() - 1);  // without its end
      return false;
    }
    int count = 0;
    if (tokens_.IsPunct('(')) {
      tokens_.Take();
      while (!tokens_.IsPunct(')')) {
        Token argument = tokens_.Take();
        if (argument.kind == Tok::Number) {
          try {
            long value = std::stol(argument.text, nullptr, 0);
            // The range covers signed and unsigned 32-bit values, so -1 and 0xFFFFFFFF both pass
            // and store the same bytes. The exception thrown here is a logic_error, like those of
            // stol, so one catch reports them all.
            if (value < INT32_MIN || value > UINT32_MAX) throw std::out_of_range("");
            PushNumber(code, value);
          } catch (const std::logic_error &) {
            throw KeyMapSourceError(argument.line, "not a number: " + argument.text);
          }
        } else if (argument.kind == Tok::Text) {
          // Texts are stored with a closing zero byte, so one inside the text would end it early
          // and leave the rest to be read as code.
          if (argument.text.find('\0') != std::string::npos)
            throw KeyMapSourceError(argument.line, "a text may not hold a NUL");
          code.push_back(kMacroPushText);
          code.insert(code.end(), argument.text.begin(), argument.text.end());
          code.push_back(0);
        } else {
          throw KeyMapSourceError(argument.line, "a number or a text expected" + std::string(", found ") + argument.text);
        }
        ++count;
        // The comma is required only if no closing parenthesis follows; one before the parenthesis
        // is accepted.
        if (!tokens_.IsPunct(')')) tokens_.Expect(',');
      }
      tokens_.Take();
      // Two slots stay free for the count and what a command may push.
      if (count > macro_engine::kMacroValueSlots - 2)
        throw KeyMapSourceError(tokens_.Peek().line, "too many arguments for " + command);
      // The count goes on top of the arguments, where the command finds out how many there are.
      PushNumber(code, count);
    }
    code.push_back(kMacroCall);
    Put16(code, NameIndex(command));
    // With arguments 3 and 40 the code pushes 3, 40 and the count 2, calls, and then drops three
    // values to clear them off the stack.
    for (int i = 0; i < count + (count ? 1 : 0); ++i) code.push_back(kMacroDrop);
    return count == 0;
  }

  // Fills soleCommand only for a body that is one command without arguments. ImageWriter builds
  // its command-key table from that, so longer bodies give their commands no key there.
  std::vector<uint8_t> ReadBody(char end, std::string &soleCommand) {
    std::vector<uint8_t> code;
    int statements = 0;
    bool soleIsPlain = false;
    int line = tokens_.Peek().line;
    ReadStatements(code, end, statements, soleCommand, soleIsPlain);
    if (statements == 0) throw KeyMapSourceError(line, "an empty body");
    if (statements != 1 || !soleIsPlain) soleCommand.clear();
    code.push_back(kMacroEnd);
    return code;
  }

  // Reads up to and including the end character, which is ';' for a body and '}' for a block.
  // Statements need no separator between them.
  void ReadStatements(std::vector<uint8_t> &code, char end, int &statements, std::string &first, bool &plain) {
    while (!tokens_.IsPunct(end)) {
      Token word = tokens_.Take();
      if (word.kind != Tok::Name)
        throw KeyMapSourceError(word.line, std::string("a command or '") + end + "' expected" +
                                               (word.kind == Tok::End ? ", found the end" : ", found " + word.text));
      ++statements;
      if (word.text == "if" || word.text == "unless") {
        std::string condition = NameToken("a command");
        ReadCall(code, condition);
        tokens_.Expect('{');
        // The jump skips the block, so "if" jumps when the condition fails and "unless" when it
        // holds.
        code.push_back(word.text == "if" ? kMacroJumpIfNot : kMacroJumpIf);
        size_t offsetAt = code.size();
        // Two bytes are reserved here, since the length of the block is known only after it has
        // been read.
        Put16(code, 0);
        int inner = 0;
        std::string ignored;
        bool ignoredPlain = false;
        ReadStatements(code, '}', inner, ignored, ignoredPlain);
        // The distance counts from the offset field itself. A block with one plain call is 3 bytes
        // long, so the jump is 2 + 3 = 5, landing just past the block.
        long jump = static_cast<long>(code.size()) - static_cast<long>(offsetAt);
        if (jump > INT16_MAX) throw KeyMapSourceError(word.line, "the block is too long");
        code[offsetAt] = static_cast<uint8_t>(jump & 0xFF);
        code[offsetAt + 1] = static_cast<uint8_t>(jump >> 8 & 0xFF);
        ++statements;  // never the sole command
      } else {
        bool noArguments = ReadCall(code, word.text);
        // Only the first statement is noted. ReadBody throws the note away if more statements
        // follow.
        if (statements == 1) {
          first = word.text;
          plain = noArguments;
        }
      }
    }
    tokens_.Take();
  }

  Tokenizer tokens_;
  std::map<std::string, uint16_t> nameIndex_;
};

// ---- the image writer ----------------------------------------------------------

struct CommandKeys {
  std::string name;
  // For a command behind a prefix, first is the prefix key and second the key after it. A command
  // on a single key has second set to 0.
  uint32_t first, second;
};

// Lists a table before the tables nested in it, in source order. The pointers refer to the parsed
// tables, which must not change while the list is in use.
void CollectTables(Table &table, std::vector<Table *> &order) {
  order.push_back(&table);
  for (Binding &b : table.bindings)
    if (b.prefix) CollectTables(*b.prefix, order);
}

// Builds the image from a reader that has finished. Code bytes gather in code_ while the tables
// are written, so all offsets into that area are known before the image is put together. An object
// is good for one Write.
class ImageWriter {
 public:
  explicit ImageWriter(SourceReader &source) : source_(source) {}

  std::vector<uint8_t> Write() {
    // Map and macro names are registered before the name table is laid out. The commands got their
    // indexes during reading, so the later NameIndex calls only look names up.
    for (MapSource &map : source_.maps) source_.NameIndex(map.name);
    for (MacroSource &macro : source_.macros) source_.NameIndex(macro.name);
    // This byte takes offset 0 of the code area, so no body can start there and a table entry with
    // offset 0 stands for a prefix.
    code_.push_back(kKeyMapPrefixCode);
    std::vector<std::vector<uint8_t>> areas;
    for (MapSource &map : source_.maps) {
      areas.push_back(WriteArea(map.table));
      CollectCommandKeys(map.table, 0);
    }
    std::vector<uint16_t> macroCode;
    for (MacroSource &macro : source_.macros) macroCode.push_back(AddCode(macro.code));
    for (CommandKeys &keys : commandKeys_) source_.NameIndex(keys.name);

    // The header starts as zeros, and its fields are filled in as the position of each part
    // becomes known.
    std::vector<uint8_t> image(source_.version >= 3 ? kKeyMapHeaderV3 : kKeyMapHeaderV2, 0);
    size_t directory = image.size();
    image.resize(directory + 4 * source_.maps.size());
    for (size_t i = 0; i < areas.size(); ++i) {
      Set16(image, directory + 4 * i, source_.NameIndex(source_.maps[i].name));
      // Area offsets count from the start of the directory, not of the image. With two maps the
      // directory takes 8 bytes, so the first area is at offset 8.
      Set16(image, directory + 4 * i + 2, Checked(image.size() - directory, "key-map directory"));
      image.insert(image.end(), areas[i].begin(), areas[i].end());
    }
    Set16(image, kImageCodeArea, Checked(image.size(), "code area"));
    image.insert(image.end(), code_.begin(), code_.end());

    size_t nameTable = image.size();
    Set16(image, kImageNameTable, Checked(nameTable, "name table"));
    Set16(image, kImageNameCount, Checked(source_.names.size(), "name count"));
    image.resize(nameTable + 2 * source_.names.size());
    for (size_t i = 0; i < source_.names.size(); ++i) {
      // Name offsets count from the start of the name table, which opens with two bytes per name.
      // With three names the first text is at offset 6.
      Set16(image, nameTable + 2 * i, Checked(image.size() - nameTable, "name table"));
      image.insert(image.end(), source_.names[i].begin(), source_.names[i].end());
      image.push_back(0);
    }
    Set16(image, kImageCommandKeys, Checked(image.size(), "command-key table"));
    Set16(image, kImageCommandKeyCount, Checked(commandKeys_.size(), "command-key count"));
    // Each record is a 16-bit name index followed by two 32-bit key codes at offsets 2 and 6.
    for (const CommandKeys &keys : commandKeys_) {
      size_t at = image.size();
      image.resize(at + kKeyMapCommandKeySize);
      Set16(image, at, source_.NameIndex(keys.name));
      Set32(image, at + 2, keys.first);
      Set32(image, at + 6, keys.second);
    }
    if (source_.version >= 3) {
      Set16(image, kImageMacroTable, Checked(image.size(), "macro table"));
      Set16(image, kImageMacroCount, Checked(source_.macros.size(), "macro count"));
      for (size_t i = 0; i < source_.macros.size(); ++i) {
        size_t at = image.size();
        image.resize(at + 4);
        Set16(image, at, source_.NameIndex(source_.macros[i].name));
        // Like the offset in a table entry, this one counts from the start of the code area.
        Set16(image, at + 2, macroCode[i]);
      }
    }
    Set16(image, kImageVersion, source_.version);
    Set16(image, kImageMapCount, Checked(source_.maps.size(), "map count"));
    // Written last, when nothing more is appended, so it covers the whole image.
    Set16(image, kImageSize, Checked(image.size(), "image"));
    return image;
  }

 private:
  static uint16_t Checked(size_t value, const char *what) {
    if (value > 0xFFFF)
      throw KeyMapSourceError(0, std::string("the ") + what + " passes the 64 KB an image can address");
    return static_cast<uint16_t>(value);
  }
  // Stores the low byte first and does not grow the vector, so callers resize before they write.
  static void Set16(std::vector<uint8_t> &image, size_t at, uint16_t value) {
    image[at] = static_cast<uint8_t>(value);
    image[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  static void Set32(std::vector<uint8_t> &image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  // Appends a body and returns where it starts in the code area.
  uint16_t AddCode(const std::vector<uint8_t> &code) {
    uint16_t at = Checked(code_.size(), "code area");
    code_.insert(code_.end(), code.begin(), code.end());
    return at;
  }

  // Headers of the map's tables (depth first), then the entries of each.
  std::vector<uint8_t> WriteArea(Table &table) {
    std::vector<Table *> order;
    CollectTables(table, order);
    // Each table has a four-byte header with the offset of its entries, counted from the area's
    // start, and their number. A map with one prefix has two headers, so its first entry is at
    // offset 8.
    std::vector<uint8_t> area(4 * order.size());
    for (size_t t = 0; t < order.size(); ++t) {
      Set16(area, 4 * t, Checked(area.size(), "table area"));
      Set16(area, 4 * t + 2, Checked(order[t]->bindings.size(), "table"));
      for (Binding &b : order[t]->bindings) {
        size_t at = area.size();
        area.resize(at + kKeyMapEntrySize);
        Set32(area, at, b.key);
        // A prefix has no code of its own and gets 0, the offset held by the prefix byte.
        Set16(area, at + 4, b.prefix ? 0 : AddCode(b.code));
      }
    }
    return area;
  }

  void CollectCommandKeys(const Table &table, uint32_t prefixKey) {
    for (const Binding &b : table.bindings) {
      if (b.prefix) {
        // A record has room for two keys, so only one prefix level is followed. Ctrl+K { b:
        // CursorRight; } is recorded as that pair, while a command behind a second prefix gets no
        // record from there.
        if (!prefixKey) CollectCommandKeys(*b.prefix, b.key);
        continue;
      }
      // The first key found for a command wins, across all maps in source order, so moving a
      // binding in the source can change which key is recorded.
      if (b.soleCommand.empty() || seen_.count(b.soleCommand)) continue;
      seen_[b.soleCommand] = true;
      commandKeys_.push_back(prefixKey ? CommandKeys{b.soleCommand, prefixKey, b.key}
                                       : CommandKeys{b.soleCommand, b.key, 0});
    }
  }

  SourceReader &source_;
  std::vector<uint8_t> code_;
  std::vector<CommandKeys> commandKeys_;
  std::map<std::string, bool> seen_;
};

}  // namespace

// Splits the text at its plus signs, takes the last part as the key and lets KeyCode do the rest.
// Bad text throws std::invalid_argument or, for a number too large, std::out_of_range, with no
// line attached.
uint32_t ParseKeyText(const std::string &text) {
  std::vector<std::string> modifiers;
  size_t start = 0;
  for (size_t plus; (plus = text.find('+', start)) != std::string::npos && plus + 1 < text.size(); start = plus + 1)
    modifiers.push_back(text.substr(start, plus - start));
  std::string key = text.substr(start);
  // Quoted means exactly one character between single quotes, three characters in all.
  bool quoted = key.size() == 3 && key.front() == '\'' && key.back() == '\'';
  return KeyCode(modifiers, quoted ? key.substr(1, 1) : key, quoted);
}

std::string KeyCodeText(uint32_t key) {
  std::string text;
  uint32_t low = key & 0xFFFF;
  if (key & KeyShift) text += "Shift+";
  if (key & KeyCtrl) text += "Ctrl+";
  if (key & KeyAlt) text += "Alt+";
  if (!(key & KeyVirtual)) {
    // Tested before the control characters, which would otherwise show 0x1B as Ctrl and a bracket.
    if (low == 0x1B) return text + "Esc";
    if (low == ' ') return text + "Space";
    // Adding 0x40 turns a control character back into its letter: 0x3 becomes 0x43, and the text
    // is Ctrl+C.
    if (low < 0x20) return text + "Ctrl+" + static_cast<char>(low + 0x40);
    if (std::isalnum(static_cast<int>(low))) return text + static_cast<char>(low);
    if (low < 0x7F) return text + "'" + static_cast<char>(low) + "'";
    char hex[16];
    snprintf(hex, sizeof hex, "0x%X", key);
    return hex;
  }
  for (const NamedKey &named : kNamedKeys)
    if (named.virtualKey == low && named.extended == ((key & KeyExtended) != 0)) return text + named.name;
  // Function keys must come before the letter test, because their codes overlap lowercase letters:
  // F5 is 0x74, which is also 't'.
  if (low >= VK_F1 && low < VK_F1 + 24) return text + "F" + std::to_string(low - VK_F1 + 1);
  if (std::isalnum(static_cast<int>(low))) return text + static_cast<char>(low);
  if (low > 0x20 && low < 0x7F) return text + "'" + static_cast<char>(low) + "'";
  char hex[16];
  snprintf(hex, sizeof hex, "0x%X", key);
  return hex;
}

// Either returns a complete image or throws; no partial image comes out. The reader stays alive
// through the call because the writer holds a reference to it.
std::vector<uint8_t> CompileKeyMapSource(const std::string &source) {
  SourceReader reader(source);
  reader.Read();
  return ImageWriter(reader).Write();
}

}  // namespace edit_kernel
