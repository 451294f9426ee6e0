// Remembered logins: each login string is kept XORed with a pad of random
// bytes of its own length, so that the text itself is never held between
// opens; the bytes are zeroed before their memory is given back.
#include "data/engine/remembered_logins.h"

#include <sys/random.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

std::string RememberedLoginsUpper(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

void Wipe(std::vector<uint8_t> &bytes) {
  explicit_bzero(bytes.data(), bytes.size());
  bytes.clear();
}

std::vector<uint8_t> RandomPad(size_t size) {
  std::vector<uint8_t> pad(size);
  size_t filled = 0;
  while (filled < size) {
    const ssize_t got = getrandom(pad.data() + filled, size - filled, 0);
    if (got > 0) filled += static_cast<size_t>(got);
  }
  return pad;
}

}  // namespace

RememberedLogins::~RememberedLogins() { Clear(); }

const RememberedLogins::Entry *RememberedLogins::Lookup(const std::string &alias) const {
  const std::string key = RememberedLoginsUpper(alias);
  for (const Entry &entry : m_entries)
    if (entry.alias == key) return &entry;
  return nullptr;
}

void RememberedLogins::Remember(const std::string &alias, const std::string &login) {
  if (Entry *listed = Lookup(alias)) {
    ++listed->useCount;
    return;
  }
  Entry entry;
  entry.alias = RememberedLoginsUpper(alias);
  entry.pad = RandomPad(login.size());
  entry.masked.resize(login.size());
  for (size_t i = 0; i < login.size(); ++i) entry.masked[i] = static_cast<uint8_t>(login[i]) ^ entry.pad[i];
  entry.useCount = 1;
  m_entries.push_back(std::move(entry));
}

std::optional<std::string> RememberedLogins::Find(const std::string &alias) const {
  const Entry *entry = Lookup(alias);
  if (!entry) return std::nullopt;
  std::string login(entry->masked.size(), '\0');
  for (size_t i = 0; i < login.size(); ++i) login[i] = static_cast<char>(entry->masked[i] ^ entry->pad[i]);
  return login;
}

int16_t RememberedLogins::UseCount(const std::string &alias) const {
  const Entry *entry = Lookup(alias);
  return entry ? entry->useCount : 0;
}

void RememberedLogins::Clear() {
  for (Entry &entry : m_entries) {
    Wipe(entry.masked);
    Wipe(entry.pad);
  }
  m_entries.clear();
}
