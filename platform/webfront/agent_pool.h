// The pool of server agents behind the web front and the sessions they hold.
// A browser knows its session by a random token; the agents know it by the
// u32 session id of the pipe messages, which the pool gives out. A session
// stays with the agent that created it; a new one goes to the agent holding
// the fewest sessions, unless the pool already holds as many as it may.
// Sessions of an agent that was restarted are gone, as are sessions idle
// longer than the session timeout; each agent finds its idle sessions in a
// heap ordered by last use, so that looking costs nothing while none is due.
// No client address may hold more than its share of sessions, and an agent
// whose descriptors run short is given no new session until one of its
// sessions has ended: neither one browser nor a crowd of them can take the
// pool from the sessions that are there.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/webfront/agent.h"
#include "platform/webfront/request_message.h"

struct PoolSettings {
  AgentSettings agent;
  unsigned agentCount = 2;
  uint32_t firstPipe = 1;
  std::chrono::milliseconds sessionTimeout{20 * 60 * 1000};
  size_t maxSessions = 10000;  // live and being created
  size_t sessionsPerAddress = 100;  // live and being created, of one client address
};

struct SessionReply {
  AgentReply reply;
  std::string token;  // the new session's token, when a new session was created
  // For a new session the agent was too busy to take: when to try again.
  std::chrono::seconds retryAfter{0};
};

class AgentPool : private AgentObserver {
 public:
  explicit AgentPool(const PoolSettings &settings);
  ~AgentPool() override;

  void Start();
  void Stop();

  // Creates a session on the least-loaded agent that has descriptors to
  // spare and runs its script reference there. The session exists once the
  // agent has answered a page. False (and done is not called) when the pool,
  // or the request's client address, holds as many sessions as it may, or
  // no agent can take one; retryAfter then says when the first session in
  // the way may have ended.
  bool StartSession(NewSessionRequest request, std::function<void(SessionReply &&)> done,
                    std::chrono::seconds &retryAfter);
  // False (and done is not called) when the token names no live session.
  bool SubmitForm(const std::string &token, std::string pressedButton, std::vector<PostedEntry> entries,
                  std::function<void(SessionReply &&)> done);
  // Routes an image request by the session id its address carries.
  bool RequestImage(uint32_t sessionId, const std::string &query, std::function<void(SessionReply &&)> done);

 private:
  using Clock = std::chrono::steady_clock;
  struct Session {
    uint32_t id;
    size_t agent;
    uint64_t generation;
    Clock::time_point lastUsed;
    uint32_t address;
  };
  // The sessions of one client address.
  struct AddressSessions {
    std::unordered_set<uint32_t> live;  // ids
    size_t creating = 0;
  };
  // A session's place in its agent's expiry heap. The heap is not reordered
  // when a session is used: an entry that comes up older than its session's
  // last use goes back in with that time.
  struct Expiry {
    Clock::time_point lastUsed;
    uint32_t id;
    // The standard heap puts its largest entry first; the earliest use must be.
    bool operator<(const Expiry &other) const { return lastUsed > other.lastUsed; }
  };

  void AgentRestarted(size_t index) override;
  std::vector<uint32_t> TakeExpiredSessions(size_t index) override;
  // The least-loaded agent not marked short of descriptors; none when all are.
  std::optional<size_t> LeastLoadedAgent(Clock::time_point now);
  uint32_t NewSessionId();
  void RemoveSession(uint32_t id, size_t agent);
  void ForgetCreating(uint32_t address);
  // Seconds until a session last used at firstUse ends by the session
  // timeout (max: none is there); at least 1.
  std::chrono::seconds UntilIdleEnds(Clock::time_point firstUse, Clock::time_point now) const;
  // Seconds until the first of the agents' sessions (all agents' when none
  // is named) may end by the session timeout; at least 1.
  std::chrono::seconds UntilFirstExpiry(Clock::time_point now, std::optional<size_t> agent = std::nullopt);
  std::chrono::seconds UntilAddressFrees(const AddressSessions &sessions, Clock::time_point now);

  PoolSettings settings_;
  std::vector<std::unique_ptr<Agent>> agents_;

  std::mutex mutex_;
  std::unordered_map<std::string, Session> sessions_;  // by token
  std::unordered_map<uint32_t, std::string> tokens_;   // by session id
  std::unordered_set<uint32_t> reserved_;              // ids of sessions being created
  std::vector<size_t> load_;                           // sessions per agent, live and being created
  std::vector<std::vector<Expiry>> expiry_;            // per agent, one entry per live session
  std::unordered_map<uint32_t, AddressSessions> addresses_;
  // Per agent: until when it takes no new session, having said it is short
  // of descriptors; an ended session of its own lifts the mark at once.
  std::vector<Clock::time_point> shortUntil_;
};

// 128 random bits as 32 hexadecimal digits.
std::string NewSessionToken();
