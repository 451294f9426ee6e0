// The request messages a server agent reads from its pipe: a u32 length, then
// a message that starts with its u32 kind. Integers are little-endian, texts
// end with a NUL; each builder returns the framed message ready to write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class RequestKind : uint32_t {
  Form = 1,
  Image = 2,
  NewSession = 8,
  EndSession = 16,
  CloseServer = 32,
};

// What a new session carries besides its id.
struct NewSessionRequest {
  std::string scriptReference;  // a file name, optionally with "(arguments)"
  uint32_t sessionId = 0;
  uint32_t clientAddress = 0;   // the IPv4 address bytes in network order, read as one u32
  std::string userAgent;
  std::string referrer;
  std::string remoteHost;
};

// One posted field as the agent reads it: name "=" value.
struct PostedEntry {
  std::string name;
  std::string value;
};

std::string FormRequestMessage(std::string_view pressedButton, uint32_t sessionId,
                               const std::vector<PostedEntry> &entries);
std::string ImageRequestMessage(std::string_view query);
std::string NewSessionMessage(const NewSessionRequest &request);
std::string EndSessionMessage(uint32_t sessionId);
std::string CloseServerMessage();

void AppendU32(std::string &out, uint32_t value);

// Whether a text can travel as one text of a message: a NUL inside it would
// end it early, and the agent would read what follows as the next fields.
bool FitsMessageText(std::string_view text);
