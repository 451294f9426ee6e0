// One server agent of the web front's pool: the agent process (started from an
// argument vector with its own pipe number), the queue of requests sent to it
// and the thread that serves that queue one request at a time, as an agent
// serves its pipe. A request made on an HTTP thread's event loop while the
// agent is idle is served on that loop instead, so that it costs no hand-over
// between threads. An agent that dies or stops answering is restarted; every
// restart starts a new generation, and requests of sessions from an older
// generation are answered as ended instead of reaching the new process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/webfront/agent_answer.h"
#include "platform/webfront/agent_connection.h"
#include "platform/webfront/event_loop.h"

struct AgentSettings {
  std::string program;               // the agent program's path
  std::string applicationDirectory;  // the agent's -C directory and working directory
  std::chrono::milliseconds requestTimeout{30000};
  std::chrono::milliseconds startTimeout{10000};
  size_t answerLimit = 64u << 20;
};

struct AgentReply {
  enum class Outcome {
    Page,
    Image,
    NoAnswer,    // the agent closed the pipe without answering
    Failed,      // the answer was broken or too large, or the agent could not be reached
    AgentEnded,  // the agent died or hung and was restarted: the session is gone
    Busy,        // a new session the agent had no descriptors to spare for; it never saw the request
  };
  Outcome outcome = Outcome::Failed;
  uint64_t generation = 0;  // the agent generation that answered
  PageStream page;
  ImageAnswer image;
};

struct AgentJob {
  std::string message;                  // a framed request message
  AnswerKind answer = AnswerKind::None;
  std::optional<uint64_t> generation;   // set for requests of an existing session
  std::function<void(AgentReply &&)> done;
  // A new session: sent only while the agent has descriptors to spare, so
  // that the sessions it has keep what they need.
  bool newSession = false;
};

// What the pool learns from its agents; called on the agent's thread.
class AgentObserver {
 public:
  virtual ~AgentObserver() = default;
  // The agent's process was replaced: every session it held is gone.
  virtual void AgentRestarted(size_t index) = 0;
  // The sessions of this agent that have been idle too long, removed from the
  // pool; the agent ends each of them.
  virtual std::vector<uint32_t> TakeExpiredSessions(size_t index) = 0;
};

class Agent {
 public:
  Agent(size_t index, uint32_t pipeNumber, const AgentSettings &settings, AgentObserver &observer);
  ~Agent();
  Agent(const Agent &) = delete;
  Agent &operator=(const Agent &) = delete;

  // Starts the process and the serving thread.
  void Start();
  // Serves the job on the calling thread's event loop when there is one and
  // the agent is idle, else queues it for the agent's thread.
  void Submit(AgentJob job);
  // Answers what is still queued as failed, closes the agent (request kind 32)
  // and ends its process; waits for the thread.
  void Stop();

  size_t index() const { return index_; }

 private:
  class LoopExchange;
  // An exchange made on a loop that did not end with a whole answer; the
  // agent's thread finds out why.
  struct Unfinished {
    AgentJob job;
    AgentReply reply;
    AnswerRead read;
    bool timedOut;
  };

  void Run();
  void Serve(AgentJob &job);
  AgentReply Exchange(const AgentJob &job);
  AgentReply Conclude(const AgentJob &job, AgentReply reply, AnswerRead read, bool timedOut);
  bool StartOnLoop(AgentJob &job, EventLoop &loop);
  // Takes the connection opened ahead, else opens one.
  AgentConnection::Opened Connect(std::unique_ptr<AgentConnection> &connection);
  // Opens the connection for the next request once this one is written.
  void OpenAhead();
  void EndOnLoop(AgentJob job, AgentReply reply, AnswerRead read, bool timedOut);
  // Gives the agent up; wakes its thread when there is work for it.
  void Release();
  bool LookDue() const;
  AgentReply Ended();
  AgentReply Busy();
  bool Spawn();
  // Replaces the process, and says why in the front's log.
  void Restart(const std::string &why);
  bool Alive();
  // How the last process ended, for the log.
  std::string EndedText() const;
  bool WaitForExit(std::chrono::milliseconds grace);

  const size_t index_;
  const uint32_t pipeNumber_;
  const AgentSettings settings_;
  AgentObserver &observer_;
  std::string socketPath_;
  std::vector<std::string> arguments_;

  // Touched only by whoever holds the agent (busy_): its thread or a loop.
  pid_t pid_ = -1;
  uint64_t generation_ = 0;
  // The connection for the next request, opened while the agent still works
  // on the current one, so that the agent finds it waiting when it is done.
  std::unique_ptr<AgentConnection> next_;
  std::chrono::steady_clock::time_point lastSpawn_;
  bool pipeOpened_ = false;  // the process has taken a connection since its start
  int exitStatus_ = -1;      // the wait status of the last process that ended; -1: not known
  std::chrono::steady_clock::time_point lastShortNote_;  // when the log last said it was short of descriptors

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<AgentJob> queue_;
  bool stopping_ = false;
  // Someone serves a request or looks after the process; held by the thread
  // until it has started the process.
  bool busy_ = true;
  std::optional<Unfinished> unfinished_;
  // When the thread last looked at the process and the idle sessions; once
  // that is due again, requests go to the thread, so that it gets its turn.
  std::chrono::steady_clock::time_point lastLook_;
  std::thread thread_;
};
