// Reads the fields of a request message in order: u32 words, texts ended by
// a NUL and lists of posted entries ended by an empty one. Every read stays
// inside the message; one that would run past its end fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RequestBodyReader {
 public:
  explicit RequestBodyReader(std::string_view bytes) : m_bytes(bytes) {}

  bool U32(uint32_t &value);
  bool Text(std::string &text);
  // The entries up to the empty one that ends the list.
  bool Entries(std::vector<std::string> &entries);

 private:
  std::string_view m_bytes;
  size_t m_at = 0;
};
