// The escaping of texts built into script source.
#include "foundation/source_string.h"

std::string EscapeSourceString(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      default: out += c; break;
    }
  }
  return out;
}
