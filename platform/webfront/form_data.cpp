// Decoding of query texts and posted form bodies for the web front.
#include "platform/webfront/form_data.h"

#include <algorithm>
#include <map>

#include "platform/win32/kernel/ansi_text.h"

namespace {

// Stands in a posted value for a character the code page lacks.
constexpr char kUnheldCharacter = '\x1A';

size_t Utf8SequenceLength(unsigned char lead) {
  return lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
}

// UTF-8 to the agents' code page, a character it lacks (or a byte that is
// no UTF-8) marked by the substitute control character rather than the "?"
// of the plain conversion, so that the agent can refuse the text instead of
// storing a "?" the person never typed.
std::string Utf8ToAnsiMarked(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8[at])), utf8.size() - at);
    const std::string_view sequence = utf8.substr(at, length);
    const std::string converted = Utf8ToAnsi(sequence);
    // A sequence cut short converts byte by byte: its lead byte is no character.
    if (converted.size() != 1) {
      out += kUnheldCharacter;
      ++at;
      continue;
    }
    out += converted == "?" && sequence != "?" ? kUnheldCharacter : converted[0];
    at += length;
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PercentDecode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else if (c == '+' && plusIsBlank) {
      out.push_back(' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<std::string_view> QueryParameter(std::string_view query, std::string_view name) {
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view pair = query.substr(0, end);
    size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name) return equals == std::string_view::npos ? "" : pair.substr(equals + 1);
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

PostedForm ParsePostedEntries(std::string_view body, size_t maxFields, std::vector<PostedEntry> &entries) {
  std::map<std::string, int> repeats;
  while (!body.empty()) {
    size_t end = body.find('&');
    std::string_view pair = body.substr(0, end);
    body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
    if (pair.empty()) continue;
    if (entries.size() == maxFields) return PostedForm::TooManyFields;
    size_t equals = pair.find('=');
    std::string name = Utf8ToAnsi(PercentDecode(pair.substr(0, equals), true));
    std::string value =
        equals == std::string_view::npos ? std::string() : Utf8ToAnsiMarked(PercentDecode(pair.substr(equals + 1), true));
    if (!FitsMessageText(name) || !FitsMessageText(value)) return PostedForm::Malformed;
    int seen = repeats[name]++;
    if (seen > 0) name += "_" + std::to_string(seen);
    entries.push_back({std::move(name), std::move(value)});
  }
  return PostedForm::Ok;
}

std::string PressedButtonValue(const std::vector<PostedEntry> &entries) {
  for (const PostedEntry &entry : entries)
    if (entry.name == "pushbutton") return entry.value;
  return "";
}
