// The pool of server agents behind the web front and the sessions they hold.
// A browser knows its session by a random token; the agents know it by the
// u32 session id of the pipe messages, which the pool gives out. A session
// stays with the agent that created it; a new one goes to the agent holding
// the fewest sessions. Sessions of an agent that was restarted are gone, as
// are sessions idle longer than the session timeout.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/webfront/agent.h"
#include "platform/webfront/request_message.h"

struct PoolSettings {
  AgentSettings agent;
  unsigned agentCount = 2;
  uint32_t firstPipe = 1;
  std::chrono::milliseconds sessionTimeout{20 * 60 * 1000};
};

struct SessionReply {
  AgentReply reply;
  std::string token;  // the new session's token, when a new session was created
};

class AgentPool : private AgentObserver {
 public:
  explicit AgentPool(const PoolSettings &settings);
  ~AgentPool() override;

  void Start();
  void Stop();

  // Creates a session on the least-loaded agent and runs its script
  // reference there. The session exists once the agent has answered a page.
  void StartSession(NewSessionRequest request, std::function<void(SessionReply &&)> done);
  // False (and done is not called) when the token names no live session.
  bool SubmitForm(const std::string &token, std::string pressedButton, std::vector<PostedEntry> entries,
                  std::function<void(SessionReply &&)> done);
  // Routes an image request by the session id its address carries.
  bool RequestImage(uint32_t sessionId, const std::string &query, std::function<void(SessionReply &&)> done);

  size_t SessionCount();

 private:
  struct Session {
    uint32_t id;
    size_t agent;
    uint64_t generation;
    std::chrono::steady_clock::time_point lastUsed;
  };

  void AgentRestarted(size_t index) override;
  std::vector<uint32_t> TakeExpiredSessions(size_t index) override;
  size_t LeastLoadedAgent();
  uint32_t NewSessionId();

  PoolSettings settings_;
  std::vector<std::unique_ptr<Agent>> agents_;

  std::mutex mutex_;
  std::map<std::string, Session> sessions_;  // by token
  std::map<uint32_t, std::string> tokens_;   // by session id
  std::set<uint32_t> reserved_;              // ids of sessions being created
  std::vector<size_t> load_;                 // sessions per agent, live and being created
};

// 128 random bits as 32 hexadecimal digits.
std::string NewSessionToken();
