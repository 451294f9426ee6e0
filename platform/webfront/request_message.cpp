// Builds the request messages of the agent pipe byte for byte. Texts are
// written as they stand (code page 1252); callers hand over only texts that
// FitsMessageText accepts.
#include "platform/webfront/request_message.h"

namespace {

void AppendText(std::string &out, std::string_view text) {
  out.append(text);
  out.push_back('\0');
}

// The length word in front of the message.
std::string Framed(const std::string &message) {
  std::string out;
  out.reserve(message.size() + 4);
  AppendU32(out, static_cast<uint32_t>(message.size()));
  out += message;
  return out;
}

std::string Begin(RequestKind kind) {
  std::string out;
  AppendU32(out, static_cast<uint32_t>(kind));
  return out;
}

}  // namespace

void AppendU32(std::string &out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool FitsMessageText(std::string_view text) { return text.find('\0') == std::string_view::npos; }

std::string FormRequestMessage(std::string_view pressedButton, uint32_t sessionId,
                               const std::vector<PostedEntry> &entries) {
  std::string message = Begin(RequestKind::Form);
  AppendText(message, pressedButton);
  AppendU32(message, sessionId);
  for (const PostedEntry &entry : entries) {
    message += entry.name;
    message.push_back('=');
    AppendText(message, entry.value);
  }
  AppendText(message, "");  // the empty entry ends the list
  return Framed(message);
}

std::string ImageRequestMessage(std::string_view query) {
  std::string message = Begin(RequestKind::Image);
  AppendText(message, query);
  return Framed(message);
}

std::string NewSessionMessage(const NewSessionRequest &request) {
  std::string message = Begin(RequestKind::NewSession);
  AppendText(message, request.scriptReference);
  AppendU32(message, request.sessionId);
  AppendU32(message, request.clientAddress);
  AppendText(message, request.userAgent);
  AppendText(message, "");  // the text the agent skips
  AppendText(message, request.referrer);
  AppendText(message, request.remoteHost);
  return Framed(message);
}

std::string EndSessionMessage(uint32_t sessionId) {
  std::string message = Begin(RequestKind::EndSession);
  AppendU32(message, sessionId);
  return Framed(message);
}

std::string CloseServerMessage() { return Framed(Begin(RequestKind::CloseServer)); }
