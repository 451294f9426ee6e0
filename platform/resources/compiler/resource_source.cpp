// Tokenises and parses a resource source file and builds each resource's
// bytes: string tables as blocks of 16 counted UTF-16 texts, data lists as
// NUL-terminated ANSI texts, bitmaps as the DIB that follows a .bmp file's
// 14-byte file header; templates, accelerators, icons and cursors through
// resource_templates.h.
#include "platform/resources/compiler/resource_source.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "platform/resources/compiler/resource_templates.h"

namespace {

// Turns the text of a resource source file into a list of CompiledResource records. The Parser
// holds one token of lookahead in token_, drawn from the Lexer; the first word of an entry picks a
// Parse method, which consumes tokens to the end of that entry. Texts bound for a resource pass
// through TextConverter. Finished bytes go to AddResource, except strings, which gather in
// stringBlocks_ and are appended once the source has ended. An error in the source leaves through
// Lexer::Fail as an exception, so the caller gets a complete list or none.
constexpr uint32_t kCursor = 1;
constexpr uint32_t kBitmap = 2;
constexpr uint32_t kIcon = 3;
constexpr uint32_t kMenu = 4;
constexpr uint32_t kDialog = 5;
constexpr uint32_t kString = 6;
constexpr uint32_t kAccelerator = 9;
constexpr uint32_t kRcData = 10;
constexpr uint32_t kGroupCursor = 12;
constexpr uint32_t kGroupIcon = 14;

struct Token {
  enum Kind { Word, Number, Text, Open, Close, End } kind;
  std::string text;  // word, or decoded UTF-8 text
  uint32_t number = 0;  // up to 32 bits; most places take 16 (ExpectNumber)
  // The line the token starts on, counted from 1. The Parse methods copy it before they advance,
  // so that an error found later still names the right place.
  int line = 0;
};

class Lexer {
 public:
  Lexer(const std::string &source, const std::string &fileName)
      : source_(source), fileName_(fileName) {}

  // Never returns, so a function with a result may end in it, as Next does. The message has the
  // form name:line: what.
  [[noreturn]] void Fail(int line, const std::string &what) const {
    throw ResourceSourceError(fileName_ + ":" + std::to_string(line) + ": " + what);
  }

  Token Next() {
    // Runs before the token is set up, so that line_ is already the line of the token and not that
    // of the blanks before it.
    SkipBlanksAndComments();
    Token token{Token::End, "", 0, line_};
    // At the end each further call gives End again, so a parser loop that stops on an unexpected
    // token meets a proper error instead of reading past the text.
    if (at_ >= source_.size()) return token;
    char c = source_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      token.kind = c == '{' ? Token::Open : Token::Close;
      return token;
    }
    if (c == '"') return ReadText();
    if (std::isdigit(static_cast<unsigned char>(c))) return ReadNumber();
    if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t start = at_;
      while (at_ < source_.size() && (std::isalnum(static_cast<unsigned char>(source_[at_])) || source_[at_] == '_')) ++at_;
      token.kind = Token::Word;
      token.text = source_.substr(start, at_ - start);
      return token;
    }
    // A minus sign ends here as well: numbers in a source file have no sign.
    Fail(line_, std::string("unexpected character '") + c + "'");
  }

 private:
  // A # comment is skipped up to its newline but not over it, so the newline branch counts that
  // line too. Error messages depend on this count.
  void SkipBlanksAndComments() {
    while (at_ < source_.size()) {
      char c = source_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++at_;
      } else if (c == '#') {
        while (at_ < source_.size() && source_[at_] != '\n') ++at_;
      } else {
        break;
      }
    }
  }

  Token ReadNumber() {
    Token token{Token::Number, "", 0, line_};
    // Takes the whole run of letters and digits, not just the digits, so that 12ab is refused as
    // one bad number and not read as 12 followed by a word.
    size_t start = at_;
    while (at_ < source_.size() && std::isalnum(static_cast<unsigned char>(source_[at_]))) ++at_;
    std::string digits = source_.substr(start, at_ - start);
    char *end = nullptr;
    // Base 0 lets the prefix choose: 0x1F is 31, 31 is 31, and a leading zero means octal, so 010
    // is 8 and 09 is refused because strtoull stops at the 9.
    unsigned long long value = std::strtoull(digits.c_str(), &end, 0);
    if (*end != '\0' || value > 0xFFFFFFFFull) Fail(line_, "bad number '" + digits + "'");
    // The spelling is kept for messages, as ExpectNumber quotes it when a number is too large for
    // 16 bits.
    token.text = digits;
    token.number = static_cast<uint32_t>(value);
    return token;
  }

  // A double-quoted text on one line with the escapes \n \r \t \\ and \".
  Token ReadText() {
    Token token{Token::Text, "", 0, line_};
    ++at_;
    while (true) {
      if (at_ >= source_.size() || source_[at_] == '\n') Fail(line_, "text not closed on its line");
      char c = source_[at_++];
      if (c == '"') break;
      if (c != '\\') {
        token.text += c;
        continue;
      }
      // A backslash as the last character of the source gives '\0' here, which falls into the
      // default case and fails like an unknown escape.
      char e = at_ < source_.size() ? source_[at_++] : '\0';
      switch (e) {
        case 'n': token.text += '\n'; break;
        case 'r': token.text += '\r'; break;
        case 't': token.text += '\t'; break;
        case '\\': token.text += '\\'; break;
        case '"': token.text += '"'; break;
        default: Fail(line_, std::string("unknown escape \\") + e);
      }
    }
    return token;
  }

  // A reference, so the source text must outlive the lexer. ParseResourceSource keeps to this: its
  // Parser is a temporary that is gone before the caller's string.
  const std::string &source_;
  std::string fileName_;
  size_t at_ = 0;
  int line_ = 1;
};

// Converts UTF-8 to UTF-16, refusing text that code page 1252 cannot hold.
class TextConverter {
 public:
  TextConverter() {
    UErrorCode status = U_ZERO_ERROR;
    ansi_.reset(ucnv_open("windows-1252", &status));
    if (U_FAILURE(status)) throw ResourceSourceError("cannot open the code page 1252 converter");
    // By default ICU puts a substitute character in place of one the code page lacks and reports
    // success. The stop callback turns that into an error, on which the check in Ansi relies.
    ucnv_setFromUCallBack(ansi_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }

  std::u16string Utf16(const std::string &utf8, const Lexer &lexer, int line) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    // A first pass without a buffer, to learn the length: a two-byte é counts as 1 unit. ICU
    // reports this as a buffer overflow, which is expected, so the status is reset before the
    // second pass, and that pass is where bad UTF-8 is caught.
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), int32_t(utf8.size()), &status);
    std::u16string wide(length, u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar *>(wide.data()), length, nullptr, utf8.data(),
                  int32_t(utf8.size()), &status);
    if (U_FAILURE(status)) lexer.Fail(line, "text is not valid UTF-8");
    // Called for its check alone; the converted bytes are dropped.
    Ansi(wide, lexer, line);
    return wide;
  }

  std::string Ansi(const std::u16string &wide, const Lexer &lexer, int line) const {
    // Code page 1252 uses one byte a character, so the UTF-16 length is enough, with one more for
    // the terminator ICU adds. Resizing to n cuts the terminator off again.
    std::string out(wide.size() + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(ansi_.get());
    int32_t n = ucnv_fromUChars(ansi_.get(), out.data(), int32_t(out.size()),
                                reinterpret_cast<const UChar *>(wide.data()), int32_t(wide.size()), &status);
    if (U_FAILURE(status)) lexer.Fail(line, "text holds a character that code page 1252 lacks");
    out.resize(n);
    return out;
  }

 private:
  struct Closer {
    void operator()(UConverter *c) const { ucnv_close(c); }
  };
  std::unique_ptr<UConverter, Closer> ansi_;
};

class Parser {
 public:
  Parser(const std::string &source, const std::string &fileName, const std::string &baseDirectory,
         const std::string &builtDirectory)
      : lexer_(source, fileName), baseDirectory_(baseDirectory), builtDirectory_(builtDirectory) {
    // Loads the first token, since each Parse method expects token_ to hold the next one not yet
    // used.
    Advance();
  }

  std::vector<CompiledResource> Parse() {
    while (token_.kind != Token::End) {
      if (token_.kind != Token::Word) lexer_.Fail(token_.line, "expected a resource kind");
      // Word and line are copied because Advance replaces token_, and the error for an unknown
      // kind needs both.
      std::string kind = token_.text;
      int line = token_.line;
      Advance();
      if (kind == "strings") {
        ParseStrings();
      } else if (kind == "rcdata") {
        ParseRcData();
      } else if (kind == "bitmap") {
        ParseBitmap();
      } else if (kind == "dialog") {
        ParseDialog();
      } else if (kind == "menu") {
        ParseMenu();
      } else if (kind == "accelerators") {
        ParseAccelerators();
      } else if (kind == "icon" || kind == "cursor") {
        ParseIconOrCursor(kind == "cursor");
      } else if (kind == "binary") {
        ParseBinary();
      } else {
        lexer_.Fail(line, "unknown resource kind '" + kind + "'");
      }
    }
    // A block can be written only now, as several strings sections may add to the same one. The
    // map yields blocks in ascending order and each number once, so AddResource's check for
    // duplicates is not needed.
    for (auto &[block, texts] : stringBlocks_) resources_.push_back({kString, block, StringBlockBytes(texts)});
    // Empties the parser's list, so Parse can be called once for each Parser.
    return std::move(resources_);
  }

 private:
  void Advance() { token_ = lexer_.Next(); }

  // A number of 0 to 65535.
  uint16_t ExpectNumber(const char *what) {
    // Checks just the size. A token that is no number passes this test and is refused by
    // ExpectLong, whose message says what was expected.
    if (token_.kind == Token::Number && token_.number > 0xFFFF)
      lexer_.Fail(token_.line, "bad number '" + token_.text + "' (0 to 65535)");
    return uint16_t(ExpectLong(what));
  }

  // A number of 32 bits (styles).
  uint32_t ExpectLong(const char *what) {
    if (token_.kind != Token::Number) lexer_.Fail(token_.line, std::string("expected ") + what);
    uint32_t n = token_.number;
    Advance();
    return n;
  }

  // A signed 16-bit coordinate of a template: 0 to 32767.
  int16_t ExpectCoordinate(const char *what) {
    // Taken before ExpectNumber moves on, as the next token may stand on a later line.
    int line = token_.line;
    uint16_t n = ExpectNumber(what);
    if (n > 0x7FFF) lexer_.Fail(line, std::string(what) + " above 32767");
    return int16_t(n);
  }

  // For optional words: when the token does not match, it stays in place for the caller to try
  // something else.
  bool TakeWord(const char *word) {
    if (token_.kind != Token::Word || token_.text != word) return false;
    Advance();
    return true;
  }

  std::u16string ExpectUtf16(const char *what) {
    if (token_.kind != Token::Text) lexer_.Fail(token_.line, std::string("expected ") + what);
    // The line of the first text, to which an error is assigned even when the joined texts run
    // over several lines.
    int line = token_.line;
    return converter_.Utf16(ExpectTexts(), lexer_, line);
  }

  // One text (never joined with the next, which is another field), or a
  // number standing for an ordinal.
  TemplateName ExpectName(const char *what) {
    TemplateName name;
    if (token_.kind == Token::Number) {
      name.isOrdinal = true;
      name.ordinal = ExpectNumber(what);
    } else {
      if (token_.kind != Token::Text) lexer_.Fail(token_.line, std::string("expected ") + what);
      name.text = converter_.Utf16(token_.text, lexer_, token_.line);
      Advance();
    }
    return name;
  }

  // The bytes of a file beside the source, or else among the built files.
  std::string ReadFile(const std::string &name, int line, const char *what) {
    std::string path = baseDirectory_ + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in && !builtDirectory_.empty()) {
      path = builtDirectory_ + "/" + name;
      // Opening successfully clears the failure left by the first attempt, so the test of the
      // stream below judges the file that was opened last. The message then names that path.
      in.open(path, std::ios::binary);
    }
    std::stringstream content;
    content << in.rdbuf();
    if (!in) lexer_.Fail(line, std::string("cannot read ") + what + " from " + path);
    return content.str();
  }

  void Expect(Token::Kind kind, const char *what) {
    if (token_.kind != kind) lexer_.Fail(token_.line, std::string("expected ") + what);
    Advance();
  }

  // One or more adjacent texts, joined.
  std::string ExpectTexts() {
    if (token_.kind != Token::Text) lexer_.Fail(token_.line, "expected a text in double quotes");
    std::string joined;
    while (token_.kind == Token::Text) {
      joined += token_.text;
      Advance();
    }
    return joined;
  }

  void AddResource(uint32_t type, uint32_t name, std::vector<uint8_t> data, int line,
                   const std::string &typeName = "") {
    // Type, type name and number together must be unique. An icon image 1 and an icon group 1 can
    // therefore stand side by side, and so can a bitmap and a dialog of one number.
    for (const auto &r : resources_)
      if (r.type == type && r.typeName == typeName && r.name == name)
        lexer_.Fail(line, "resource " + std::to_string(name) + " defined twice");
    resources_.push_back({type, name, std::move(data), typeName});
  }

  // strings { id "text" ... }
  void ParseStrings() {
    Expect(Token::Open, "'{'");
    while (token_.kind == Token::Number) {
      int line = token_.line;
      uint32_t id = ExpectNumber("a string id");
      std::u16string text = converter_.Utf16(ExpectTexts(), lexer_, line);
      // An empty text has to be refused, because an empty slot is how the check for duplicates
      // below recognises an id not yet defined.
      if (text.empty()) lexer_.Fail(line, "string " + std::to_string(id) + " is empty");
      // Sixteen ids share a block and blocks count from 1. Id 100 goes to block 7, slot 4, since
      // 100 >> 4 is 6 and 100 & 15 is 4; id 0 goes to block 1, slot 0.
      auto &slot = stringBlocks_[(id >> 4) + 1][id & 15];
      if (!slot.empty()) lexer_.Fail(line, "string " + std::to_string(id) + " defined twice");
      slot = text;
    }
    Expect(Token::Close, "a string id or '}'");
  }

  // rcdata id { "text" ... }: each text NUL-terminated, in code page 1252.
  void ParseRcData() {
    int line = token_.line;
    uint32_t id = ExpectNumber("a resource number");
    Expect(Token::Open, "'{'");
    std::vector<uint8_t> bytes;
    while (token_.kind == Token::Text) {
      int textLine = token_.line;
      // Converted one by one and not joined, unlike the texts of a string: "a" "b" gives the bytes
      // 61 00 62 00, and an empty text gives a single 00.
      std::string ansi = converter_.Ansi(converter_.Utf16(token_.text, lexer_, textLine), lexer_, textLine);
      Advance();
      bytes.insert(bytes.end(), ansi.begin(), ansi.end());
      bytes.push_back(0);
    }
    Expect(Token::Close, "a text or '}'");
    AddResource(kRcData, id, std::move(bytes), line);
  }

  // bitmap id "file.bmp"
  void ParseBitmap() {
    int line = token_.line;
    uint32_t id = ExpectNumber("a resource number");
    if (token_.kind != Token::Text) lexer_.Fail(token_.line, "expected the bitmap's file name");
    std::string path = baseDirectory_ + "/" + token_.text;
    // Read before Advance, while token_ still holds the file name.
    std::string file = ReadFile(token_.text, line, "a .bmp image");
    Advance();
    // The least a usable file can hold is its 14-byte file header and a 40-byte info header, 54
    // bytes in all. The size is tested first, which also makes the cut at 14 below valid.
    if (file.size() < 14 + 40 || file.compare(0, 2, "BM") != 0)
      lexer_.Fail(line, "cannot read a .bmp image from " + path);
    AddResource(kBitmap, id, std::vector<uint8_t>(file.begin() + 14, file.end()), line);
  }

  // dialog id x y cx cy { caption "..." font points "face" style n exstyle n
  //   menu name class name control ... }
  void ParseDialog() {
    int line = token_.line;
    uint16_t id = ExpectNumber("a resource number");
    DialogSource dialog;
    dialog.style = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU unless a style is given
    dialog.x = ExpectCoordinate("x");
    dialog.y = ExpectCoordinate("y");
    dialog.cx = ExpectCoordinate("width");
    dialog.cy = ExpectCoordinate("height");
    Expect(Token::Open, "'{'");
    bool hasFont = false;
    // Clauses may come in any order. One that is repeated replaces the earlier value, except
    // control, which adds an item; the items keep their order in the source.
    while (token_.kind == Token::Word) {
      int clauseLine = token_.line;
      std::string clause = token_.text;
      Advance();
      if (clause == "caption") {
        dialog.title = ExpectUtf16("the caption");
      } else if (clause == "font") {
        dialog.pointSize = ExpectNumber("the font's point size");
        dialog.face = ExpectUtf16("the font's face name");
        hasFont = true;
      } else if (clause == "style") {
        // Replaces the default style as a whole, so a source that gives a style must name each bit
        // it wants.
        dialog.style = ExpectLong("a style");
      } else if (clause == "exstyle") {
        dialog.exStyle = ExpectLong("an extended style");
      } else if (clause == "menu") {
        dialog.menu = ExpectName("a menu name or number");
      } else if (clause == "class") {
        dialog.windowClass = ExpectName("a class name or number");
      } else if (clause == "control") {
        dialog.items.push_back(ParseControl());
      } else {
        lexer_.Fail(clauseLine, "unknown dialog clause '" + clause + "'");
      }
    }
    Expect(Token::Close, "a dialog clause or '}'");
    // Tested after the closing brace because the font clause may stand anywhere among the others.
    if (!hasFont) lexer_.Fail(line, "dialog " + std::to_string(id) + " has no font");
    AddResource(kDialog, id, DialogTemplateBytes(dialog), line);
  }

  // control id class title x y cx cy style [exstyle n] [data { byte ... }]
  // A standard class name becomes its ordinal; a number as the title is an
  // ordinal (a static control's icon or bitmap).
  DialogItemSource ParseControl() {
    DialogItemSource item;
    item.id = ExpectNumber("a control id");
    item.windowClass = ExpectName("a control class");
    if (!item.windowClass.isOrdinal) {
      std::string ansi = converter_.Ansi(item.windowClass.text, lexer_, token_.line);
      // An ordinal of 0 means that the name is not a standard one; the class then stays as text.
      if (uint16_t ordinal = StandardControlOrdinal(ansi)) item.windowClass = {true, ordinal, {}};
    }
    item.title = ExpectName("a control title");
    item.x = ExpectCoordinate("x");
    item.y = ExpectCoordinate("y");
    item.cx = ExpectCoordinate("width");
    item.cy = ExpectCoordinate("height");
    item.style = ExpectLong("a control style");
    // An exstyle right after a control's style belongs to that control, and it must come before
    // data. The dialog's own exstyle clause is therefore best placed ahead of its controls.
    if (TakeWord("exstyle")) item.exStyle = ExpectLong("an extended style");
    if (TakeWord("data")) {
      Expect(Token::Open, "'{'");
      while (token_.kind == Token::Number) {
        // ExpectLong accepts 32 bits, so the limit has to be tested before the value is cut down
        // to a byte.
        if (token_.number > 0xFF) lexer_.Fail(token_.line, "creation data bytes are 0 to 255");
        item.creationData.push_back(uint8_t(ExpectLong("a byte")));
      }
      Expect(Token::Close, "a byte or '}'");
    }
    return item;
  }

  // menu id { popup "text" [state...] { ... } item id "text" [state...] separator [id] }
  void ParseMenu() {
    int line = token_.line;
    uint16_t id = ExpectNumber("a resource number");
    std::vector<MenuItemSource> items = ParseMenuItems();
    if (items.empty()) lexer_.Fail(line, "menu " + std::to_string(id) + " has no items");
    AddResource(kMenu, id, MenuTemplateBytes(items), line);
  }

  // Calls itself for the contents of a popup, so menus nest as deep as the source does. An empty
  // list is returned as such, and each caller refuses it with a message of its own.
  std::vector<MenuItemSource> ParseMenuItems() {
    Expect(Token::Open, "'{'");
    std::vector<MenuItemSource> items;
    while (token_.kind == Token::Word) {
      int line = token_.line;
      std::string kind = token_.text;
      Advance();
      MenuItemSource item;
      if (kind == "separator") {
        item.separator = true;
        // A separator with an id, which code finds and moves menu items by.
        if (token_.kind == Token::Number) item.id = ExpectNumber("a command id");
      } else if (kind == "popup") {
        item.popup = true;
        item.text = ExpectUtf16("the popup's text");
        // The state words stand between the text and the opening brace, so they have to be read
        // before the nested entries.
        item.flags = ParseMenuStates();
        item.items = ParseMenuItems();
        if (item.items.empty()) lexer_.Fail(line, "a popup needs items");
      } else if (kind == "item") {
        item.id = ExpectNumber("a command id");
        item.text = ExpectUtf16("the item's text");
        item.flags = ParseMenuStates();
      } else {
        lexer_.Fail(line, "unknown menu entry '" + kind + "'");
      }
      items.push_back(std::move(item));
    }
    Expect(Token::Close, "a menu entry or '}'");
    return items;
  }

  uint16_t ParseMenuStates() {
    static const struct {
      const char *word;
      uint16_t flag;
    } states[] = {{"grayed", 0x1}, {"disabled", 0x2}, {"checked", 0x8},
                  {"menubarbreak", 0x20}, {"menubreak", 0x40}, {"help", 0x4000}};
    uint16_t flags = 0;
    // Goes round until a pass over the table takes no word, so the states may come in any order.
    // For "help grayed" the first pass takes help, the second grayed, the third nothing, and the
    // flags are 0x4001. The words item, popup and separator are not in the table and so end the
    // list.
    for (bool more = true; more;) {
      more = false;
      for (const auto &state : states)
        if (TakeWord(state.word)) {
          flags |= state.flag;
          more = true;
        }
    }
    return flags;
  }

  // accelerators id { command key [virtkey] [noinvert] [shift] [ctrl] [alt] }
  // The key is a one-character text or a number; with virtkey it is a virtual
  // key (a letter stands for its upper-case key), else a character code.
  void ParseAccelerators() {
    int line = token_.line;
    uint16_t id = ExpectNumber("a resource number");
    Expect(Token::Open, "'{'");
    std::vector<AcceleratorSource> entries;
    while (token_.kind == Token::Number) {
      int entryLine = token_.line;
      AcceleratorSource entry;
      entry.command = ExpectNumber("a command id");
      // Remembered here because reading the key moves token_ on, while the upper-case rule below
      // still needs to know how the key was written.
      bool keyIsText = token_.kind == Token::Text;
      if (keyIsText) {
        std::string key = converter_.Ansi(ExpectUtf16("a key"), lexer_, entryLine);
        // Counted after conversion to code page 1252, so é passes as one character although it
        // takes two bytes in the source.
        if (key.size() != 1) lexer_.Fail(entryLine, "an accelerator's key text is one character");
        entry.key = uint8_t(key[0]);
      } else {
        entry.key = ExpectNumber("a key text or number");
      }
      static const struct {
        const char *word;
        uint16_t flag;
      } options[] = {{"virtkey", 0x1}, {"noinvert", 0x2}, {"shift", 0x4}, {"ctrl", 0x8}, {"alt", 0x10}};
      for (bool more = true; more;) {
        more = false;
        for (const auto &option : options)
          if (TakeWord(option.word)) {
            entry.flags |= option.flag;
            more = true;
          }
      }
      // The mask 0x1C is shift 0x4, ctrl 0x8 and alt 0x10 together. The test waits until the
      // options have been read, because virtkey may come after them.
      if (!(entry.flags & 0x1) && (entry.flags & 0x1C))
        lexer_.Fail(entryLine, "shift, ctrl and alt need virtkey");
      // With virtkey and ctrl, the text "a" gives flags 0x9 and key 0x41. Without virtkey it stays
      // the character code 0x61, and a key written as a number is not changed in either case.
      if ((entry.flags & 0x1) && keyIsText) entry.key = uint16_t(std::toupper(entry.key));
      entries.push_back(entry);
    }
    Expect(Token::Close, "a command id or '}'");
    if (entries.empty()) lexer_.Fail(line, "accelerator table " + std::to_string(id) + " is empty");
    AddResource(kAccelerator, id, AcceleratorTableBytes(entries), line);
  }

  // icon id "file.ico" / cursor id "file.cur": the images are numbered after
  // those of earlier groups.
  void ParseIconOrCursor(bool cursor) {
    int line = token_.line;
    uint16_t id = ExpectNumber("a resource number");
    if (token_.kind != Token::Text) lexer_.Fail(token_.line, "expected the file name");
    std::string file = ReadFile(token_.text, line, cursor ? "a cursor" : "an icon");
    Advance();
    // A reference to the parser's own counter, so the numbers run on from file to file. Icons and
    // cursors count apart, as their images are of different types.
    uint16_t &nextImage = cursor ? nextCursorImage_ : nextIconImage_;
    IconGroup group;
    try {
      group = IconGroupFromFile(file, cursor, nextImage);
    } catch (const std::runtime_error &e) {
      lexer_.Fail(line, e.what());
    }
    // The group was built with nextImage as the number of its first image, so the images must be
    // added in the group's order, one number each. If a first icon file has 3 images they become 1
    // to 3, and the next file starts at 4.
    for (auto &image : group.images) AddResource(cursor ? kCursor : kIcon, nextImage++, std::move(image), line);
    AddResource(cursor ? kGroupCursor : kGroupIcon, id, std::move(group.group), line);
  }

  // binary id "file": the file's bytes as they are, of the type "BINARY".
  void ParseBinary() {
    int line = token_.line;
    uint16_t id = ExpectNumber("a resource number");
    if (token_.kind != Token::Text) lexer_.Fail(token_.line, "expected the file name");
    std::string file = ReadFile(token_.text, line, "data");
    Advance();
    // Type 0 marks a resource whose type is given by name.
    AddResource(0, id, std::vector<uint8_t>(file.begin(), file.end()), line, "BINARY");
  }

  // Writes the 16 slots in order, low byte first, each a length in units and then the units with
  // no terminator: "Hi" becomes 02 00 48 00 69 00. An unused slot is written as a zero length, 00
  // 00, because a reader finds a string by counting past those before it.
  static std::vector<uint8_t> StringBlockBytes(const std::u16string (&texts)[16]) {
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint16_t unit) {
      bytes.push_back(uint8_t(unit & 0xFF));
      bytes.push_back(uint8_t(unit >> 8));
    };
    for (const auto &text : texts) {
      put(uint16_t(text.size()));
      for (char16_t unit : text) put(uint16_t(unit));
    }
    return bytes;
  }

  // Stands first among the members because members are built in this order, and the constructor's
  // body already draws a token from it.
  Lexer lexer_;
  std::string baseDirectory_;
  std::string builtDirectory_;
  Token token_{Token::End, "", 0, 0};
  TextConverter converter_;
  std::vector<CompiledResource> resources_;
  // Keyed by block number. The first string of a block creates its 16 slots, which start out
  // empty.
  std::map<uint32_t, std::u16string[16]> stringBlocks_;
  uint16_t nextIconImage_ = 1;
  uint16_t nextCursorImage_ = 1;
};

}  // namespace

std::vector<CompiledResource> ParseResourceSource(const std::string &text, const std::string &fileName,
                                                  const std::string &baseDirectory,
                                                  const std::string &builtDirectory) {
  return Parser(text, fileName, baseDirectory, builtDirectory).Parse();
}
