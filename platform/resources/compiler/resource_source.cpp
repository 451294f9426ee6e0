// Tokenises and parses a resource source file and builds each resource's
// bytes: string tables as blocks of 16 counted UTF-16 texts, data lists as
// NUL-terminated ANSI texts, bitmaps as the DIB that follows a .bmp file's
// 14-byte file header.
#include "platform/resources/compiler/resource_source.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace {

constexpr uint32_t kBitmap = 2;
constexpr uint32_t kString = 6;
constexpr uint32_t kRcData = 10;

struct Token {
  enum Kind { Word, Number, Text, Open, Close, End } kind;
  std::string text;  // word, or decoded UTF-8 text
  uint32_t number = 0;
  int line = 0;
};

class Lexer {
 public:
  Lexer(const std::string &source, const std::string &fileName)
      : source_(source), fileName_(fileName) {}

  [[noreturn]] void Fail(int line, const std::string &what) const {
    throw ResourceSourceError(fileName_ + ":" + std::to_string(line) + ": " + what);
  }

  Token Next() {
    SkipBlanksAndComments();
    Token token{Token::End, "", 0, line_};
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
    Fail(line_, std::string("unexpected character '") + c + "'");
  }

 private:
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
    size_t start = at_;
    while (at_ < source_.size() && std::isalnum(static_cast<unsigned char>(source_[at_]))) ++at_;
    std::string digits = source_.substr(start, at_ - start);
    char *end = nullptr;
    unsigned long value = std::strtoul(digits.c_str(), &end, 0);
    if (*end != '\0' || value > 0xFFFF) Fail(line_, "bad number '" + digits + "' (0 to 65535)");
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
    ucnv_setFromUCallBack(ansi_.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }

  std::u16string Utf16(const std::string &utf8, const Lexer &lexer, int line) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, utf8.data(), int32_t(utf8.size()), &status);
    std::u16string wide(length, u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar *>(wide.data()), length, nullptr, utf8.data(),
                  int32_t(utf8.size()), &status);
    if (U_FAILURE(status)) lexer.Fail(line, "text is not valid UTF-8");
    Ansi(wide, lexer, line);
    return wide;
  }

  std::string Ansi(const std::u16string &wide, const Lexer &lexer, int line) const {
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
  Parser(const std::string &source, const std::string &fileName, const std::string &baseDirectory)
      : lexer_(source, fileName), baseDirectory_(baseDirectory) {
    Advance();
  }

  std::vector<CompiledResource> Parse() {
    while (token_.kind != Token::End) {
      if (token_.kind != Token::Word) lexer_.Fail(token_.line, "expected a resource kind");
      std::string kind = token_.text;
      int line = token_.line;
      Advance();
      if (kind == "strings") {
        ParseStrings();
      } else if (kind == "rcdata") {
        ParseRcData();
      } else if (kind == "bitmap") {
        ParseBitmap();
      } else {
        lexer_.Fail(line, "unknown resource kind '" + kind + "'");
      }
    }
    for (auto &[block, texts] : stringBlocks_) resources_.push_back({kString, block, StringBlockBytes(texts)});
    return std::move(resources_);
  }

 private:
  void Advance() { token_ = lexer_.Next(); }

  uint32_t ExpectNumber(const char *what) {
    if (token_.kind != Token::Number) lexer_.Fail(token_.line, std::string("expected ") + what);
    uint32_t n = token_.number;
    Advance();
    return n;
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

  void AddResource(uint32_t type, uint32_t name, std::vector<uint8_t> data, int line) {
    for (const auto &r : resources_)
      if (r.type == type && r.name == name) lexer_.Fail(line, "resource " + std::to_string(name) + " defined twice");
    resources_.push_back({type, name, std::move(data)});
  }

  // strings { id "text" ... }
  void ParseStrings() {
    Expect(Token::Open, "'{'");
    while (token_.kind == Token::Number) {
      int line = token_.line;
      uint32_t id = ExpectNumber("a string id");
      std::u16string text = converter_.Utf16(ExpectTexts(), lexer_, line);
      if (text.empty()) lexer_.Fail(line, "string " + std::to_string(id) + " is empty");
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
    Advance();
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    std::string file = content.str();
    if (!in || file.size() < 14 + 40 || file.compare(0, 2, "BM") != 0)
      lexer_.Fail(line, "cannot read a .bmp image from " + path);
    AddResource(kBitmap, id, std::vector<uint8_t>(file.begin() + 14, file.end()), line);
  }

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

  Lexer lexer_;
  std::string baseDirectory_;
  Token token_{Token::End, "", 0, 0};
  TextConverter converter_;
  std::vector<CompiledResource> resources_;
  std::map<uint32_t, std::u16string[16]> stringBlocks_;
};

}  // namespace

std::vector<CompiledResource> ParseResourceSource(const std::string &text, const std::string &fileName,
                                                  const std::string &baseDirectory) {
  return Parser(text, fileName, baseDirectory).Parse();
}
