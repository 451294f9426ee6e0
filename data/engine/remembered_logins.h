// The logins a session remembers for its database aliases, so that opening
// an alias again needs no second login. Each session keeps its own list (a
// server agent's web users never see each other's), and the login strings
// are kept masked, never as their text, and wiped when the list goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class RememberedLogins {
 public:
  RememberedLogins() = default;
  RememberedLogins(const RememberedLogins &) = delete;
  RememberedLogins &operator=(const RememberedLogins &) = delete;
  ~RememberedLogins();

  // Adds the alias's login, or raises its use count when the alias (in any
  // case) is listed already.
  void Remember(const std::string &alias, const std::string &login);
  // The alias's login string, when one is remembered.
  std::optional<std::string> Find(const std::string &alias) const;
  // How often the alias's login was remembered (0: not listed).
  int16_t UseCount(const std::string &alias) const;
  void Clear();

 private:
  struct Entry {
    std::string alias;  // upper case
    std::vector<uint8_t> masked;
    std::vector<uint8_t> pad;
    int16_t useCount = 0;
  };
  // The alias's entry, or null.
  const Entry *Lookup(const std::string &alias) const;
  Entry *Lookup(const std::string &alias) {
    return const_cast<Entry *>(static_cast<const RememberedLogins *>(this)->Lookup(alias));
  }

  std::vector<Entry> m_entries;
};
