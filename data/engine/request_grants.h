// What the logins of served requests gave the engine. One engine session
// serves every browser session of a server agent, so a table password or
// a logon that one browser session's login added must not outlive the
// request: the request layer takes the grants back when a request ends,
// keeps them with the browser session they belong to, and gives them to the
// engine again only for that session's later requests. Tables opened with
// them stay open.
#pragma once

#include <string>
#include <vector>

#include "data/engine/engine_calls.h"

// One table password or logon, in the engine's character set, with the
// engine session it went to.
struct RequestGrant {
  ENGHandle session = 0;
  bool logon = false;  // else a table password
  std::string group, user, password;
};

class RequestGrants {
 public:
  RequestGrants() = default;
  RequestGrants(RequestGrants &&other) noexcept;
  RequestGrants &operator=(RequestGrants &&other) noexcept;
  RequestGrants(const RequestGrants &) = delete;
  RequestGrants &operator=(const RequestGrants &) = delete;
  // The passwords are wiped, never left in freed memory.
  ~RequestGrants();

  bool empty() const { return m_items.empty(); }
  std::vector<RequestGrant> &Items() { return m_items; }

 private:
  void Wipe();
  std::vector<RequestGrant> m_items;
};

// Notes a table password a served request's login added to `session`
// (as the program's text: it goes to the engine converted).
void NoteRequestPassword(ENGHandle session, const std::string &password);
// Notes the logon (texts as the engine's logon record holds them) that a
// served request's login gave the engine's logon request of `session`.
void NoteRequestLogon(ENGHandle session, const char *group, const char *user, const char *password);
// Removes every noted grant from its engine session (a logon only while the
// session still holds it) and hands them over; nothing stays noted.
RequestGrants TakeRequestGrants();
// Gives the grants to their engine sessions again and notes them, so that
// the next TakeRequestGrants takes them back.
void RestoreRequestGrants(RequestGrants grants);
