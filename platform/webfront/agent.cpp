// The agent's serving thread owns the process: it starts it, connects to its
// pipe for each request, reads the whole answer before handing it on, and
// replaces the process when it dies or misses the request deadline. Between
// requests it wakes a few times a second to notice a dead process and to end
// sessions that have been idle too long.
#include "platform/webfront/agent.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/webfront/agent_connection.h"
#include "platform/webfront/agent_descriptors.h"
#include "platform/webfront/request_message.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kIdleTick{200};
constexpr milliseconds kConnectRetry{10};
// How long a closed pipe may precede the exit of its process: a killed agent
// closes its sockets a moment before it becomes a zombie.
constexpr milliseconds kExitGrace{300};
// How long a closing agent may take to end before it is killed.
constexpr milliseconds kCloseGrace{2000};
// A process that keeps dying is started again at most this often.
constexpr milliseconds kRespawnInterval{1000};
// An agent short of descriptors is said so in the log at most this often.
constexpr std::chrono::seconds kShortNoteInterval{10};

// A timeout as the settings give it, for the log.
std::string Seconds(milliseconds time) { return std::to_string((time.count() + 999) / 1000) + " s"; }

}  // namespace

Agent::Agent(size_t index, uint32_t pipeNumber, const AgentSettings &settings, AgentObserver &observer)
    : index_(index), pipeNumber_(pipeNumber), settings_(settings), observer_(observer) {
  AgentSocketPath(pipeNumber_, socketPath_);
  // The agent switches: its settings directory, its pipe number, the pipe
  // server opened at once, server-agent mode.
  arguments_ = {settings_.program, "-C" + settings_.applicationDirectory, "-PN" + std::to_string(pipeNumber_),
                "-PR0", "-PW0"};
}

Agent::~Agent() { Stop(); }

void Agent::Start() { thread_ = std::thread([this] { Run(); }); }

void Agent::Submit(AgentJob job) {
  EventLoop *loop = EventLoop::Current();
  if (loop && job.answer != AnswerKind::None && StartOnLoop(job, *loop)) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!stopping_) {
      // The sessions there go before new ones: a flood of new sessions
      // holds up no request of a session the agent has.
      auto at = job.newSession ? queue_.end()
                               : std::find_if(queue_.begin(), queue_.end(),
                                              [](const AgentJob &queued) { return queued.newSession; });
      queue_.insert(at, std::move(job));
      // A busy agent's holder wakes the thread when it lets go.
      if (!busy_) wake_.notify_one();
      return;
    }
  }
  job.done(AgentReply{});
}

void Agent::Stop() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

bool Agent::LookDue() const { return Clock::now() - lastLook_ >= kIdleTick; }

void Agent::Release() {
  std::lock_guard<std::mutex> hold(mutex_);
  busy_ = false;
  if (stopping_ || !queue_.empty() || LookDue()) wake_.notify_one();
}

void Agent::Run() {
  Spawn();
  {
    std::lock_guard<std::mutex> hold(mutex_);
    lastLook_ = Clock::now();
  }
  Release();
  for (;;) {
    std::optional<AgentJob> job;
    std::optional<Unfinished> unfinished;
    bool look = false;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      wake_.wait_for(hold, kIdleTick, [this] {
        return unfinished_ || (!busy_ && (stopping_ || !queue_.empty() || LookDue()));
      });
      if (unfinished_) {  // the loop that held the agent handed it over
        unfinished.swap(unfinished_);
      } else if (busy_) {
        continue;
      } else if (stopping_) {
        break;
      } else {
        busy_ = true;
        if (!queue_.empty()) {
          job = std::move(queue_.front());
          queue_.pop_front();
        }
      }
      // Looked at also while requests keep coming, so that a busy agent's
      // idle sessions still end.
      look = LookDue();
      if (look) lastLook_ = Clock::now();
    }
    if (unfinished) {
      unfinished->job.done(Conclude(unfinished->job, std::move(unfinished->reply), unfinished->read,
                                    unfinished->timedOut));
    }
    if (job) Serve(*job);
    if (look) {
      if (!Alive() && Clock::now() - lastSpawn_ >= kRespawnInterval) Restart(EndedText());
      for (uint32_t sessionId : observer_.TakeExpiredSessions(index_)) {
        AgentJob end{EndSessionMessage(sessionId), AnswerKind::None, generation_, [](AgentReply &&) {}};
        Serve(end);
      }
    }
    Release();
  }
  std::deque<AgentJob> left;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    left.swap(queue_);
  }
  for (AgentJob &job : left) job.done(AgentReply{});
  if (Alive()) {
    // A process that never opened its pipe cannot be asked to close.
    bool ask = pipeOpened_;
    if (ask) {
      AgentJob close{CloseServerMessage(), AnswerKind::None, generation_, [](AgentReply &&) {}};
      Exchange(close);
    }
    if (!ask || !WaitForExit(kCloseGrace)) {
      if (ask)
        fprintf(stderr, "velmosrv: the agent on pipe %u did not close within %s and was ended\n", pipeNumber_,
                Seconds(kCloseGrace).c_str());
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  next_.reset();
  pid_ = -1;
}

void Agent::Serve(AgentJob &job) {
  AgentReply reply = Exchange(job);
  job.done(std::move(reply));
}

AgentReply Agent::Ended() {
  AgentReply reply;
  reply.outcome = AgentReply::Outcome::AgentEnded;
  return reply;
}

AgentReply Agent::Busy() {
  Clock::time_point now = Clock::now();
  if (now - lastShortNote_ >= kShortNoteInterval) {
    fprintf(stderr, "velmosrv: the agent on pipe %u is short of descriptors and is given no new session for now\n",
            pipeNumber_);
    lastShortNote_ = now;
  }
  AgentReply reply;
  reply.outcome = AgentReply::Outcome::Busy;
  return reply;
}

AgentReply Agent::Exchange(const AgentJob &job) {
  bool restarted = false;
  if (!Alive()) {
    Restart(EndedText());
    restarted = true;
  }
  if (job.generation && *job.generation != generation_) return Ended();
  if (job.newSession && !HasDescriptorsToSpare(pid_)) return Busy();

  std::unique_ptr<AgentConnection> connection;
  // A process has its start timeout from its start to open its pipe; one that
  // had it open and closed it gets as long again from now.
  Clock::time_point startDeadline = (pipeOpened_ ? Clock::now() : lastSpawn_) + settings_.startTimeout;
  for (;;) {
    AgentConnection::Opened opened = Connect(connection);
    if (opened == AgentConnection::Opened::Connected) break;
    if (opened == AgentConnection::Opened::Refused) return AgentReply{};
    if (!Alive()) {
      // It died before taking the request: a new session may go to one new
      // process, a request of an existing session cannot. A process that
      // dies again at once is left to the idle restart, which is paced.
      if (restarted) return AgentReply{};
      Restart(EndedText() + " before it took a request");
      if (job.generation) return Ended();
      restarted = true;
      startDeadline = lastSpawn_ + settings_.startTimeout;
    } else if (Clock::now() >= startDeadline) {
      Restart(std::string(pipeOpened_ ? "it closed its pipe and did not open it again" : "it did not open its pipe") +
              " within " + Seconds(settings_.startTimeout) + " (StartTimeout)");
      // No agent has seen a new session's request: nothing has ended, the
      // request went unanswered.
      return job.generation ? Ended() : AgentReply{};
    }
    std::this_thread::sleep_for(kConnectRetry);
  }

  // The request's time starts once the agent has taken it.
  connection->SetDeadline(Clock::now() + settings_.requestTimeout);
  AgentReply reply;
  reply.generation = generation_;
  if (!connection->WriteAll(job.message))
    return Conclude(job, std::move(reply), AnswerRead::Broken, connection->timedOut());
  OpenAhead();
  AnswerRead read = AnswerRead::Complete;
  if (job.answer == AnswerKind::Page) {
    read = ReadPageStream(*connection, reply.page, settings_.answerLimit);
    reply.outcome = AgentReply::Outcome::Page;
  } else if (job.answer == AnswerKind::Image) {
    read = ReadImageAnswer(*connection, reply.image, settings_.answerLimit);
    reply.outcome = AgentReply::Outcome::Image;
  } else {
    char extra;  // nothing comes back; wait until the agent has disconnected
    connection->ReadExact(&extra, 1);
    reply.outcome = AgentReply::Outcome::NoAnswer;
  }
  return Conclude(job, std::move(reply), read, connection->timedOut());
}

AgentReply Agent::Conclude(const AgentJob &job, AgentReply reply, AnswerRead read, bool timedOut) {
  if (read == AnswerRead::Complete) return reply;
  if (timedOut) {  // it stopped answering: replace it
    Restart("it did not answer a request within " + Seconds(settings_.requestTimeout) + " (RequestTimeout)");
    return Ended();
  }
  // An agent may rightly answer an image request with nothing; a page request
  // answered with nothing, or any answer cut short, is waited on briefly to
  // tell a dying agent from a bad answer.
  bool mayBeSilent = read == AnswerRead::Nothing && job.answer != AnswerKind::Page;
  bool died = mayBeSilent ? !Alive() : WaitForExit(kExitGrace);
  if (died) {
    Restart(EndedText() + " during a request");
    return Ended();
  }
  reply.outcome = read == AnswerRead::Nothing ? AgentReply::Outcome::NoAnswer : AgentReply::Outcome::Failed;
  return reply;
}

// The request is written and the answer read as the socket allows, on the
// loop of the HTTP thread that made the request. A whole answer goes to the
// requester at once; anything else goes to the agent's thread, which may
// have to wait for the process to end before it can tell what happened.
class Agent::LoopExchange : public LoopWatcher {
 public:
  LoopExchange(Agent &agent, EventLoop &loop, uint64_t generation, size_t answerLimit, AnswerKind kind)
      : agent_(agent), loop_(loop), scan_(kind, answerLimit), answerLimit_(answerLimit) {
    reply_.generation = generation;
  }

  std::unique_ptr<AgentConnection> connection;
  AgentJob job;

  // Writes what the socket takes of the request at once; false when that
  // fails (the agent died, or closed the connection opened ahead), so that
  // its thread can see to the request.
  bool Begin() {
    connection->SetDeadline(Clock::now() + agent_.settings_.requestTimeout);
    unsent_ = job.message;
    if (!connection->SendAvailable(unsent_)) return false;
    Watch();
    return true;
  }

  void Ready(bool expired) override {
    if (expired) return End(AnswerRead::Broken, true);
    if (!unsent_.empty()) {
      if (!connection->SendAvailable(unsent_)) return End(AnswerRead::Broken, false);
      return Watch();
    }
    for (;;) {
      switch (connection->ReceiveSome(answer_)) {
        case AgentConnection::Received::Some:
          if (scan_.Complete(answer_)) return Read();
          continue;
        case AgentConnection::Received::Waiting: return;
        case AgentConnection::Received::Closed:
        case AgentConnection::Received::Failed: return Read();
      }
    }
  }

 private:
  void Watch() { loop_.Watch(connection->fd(), !unsent_.empty(), connection->deadline(), this); }

  void Read() {
    BufferedAnswer source(answer_);
    AnswerRead read;
    if (job.answer == AnswerKind::Page) {
      read = ReadPageStream(source, reply_.page, answerLimit_);
      reply_.outcome = AgentReply::Outcome::Page;
    } else {
      read = ReadImageAnswer(source, reply_.image, answerLimit_);
      reply_.outcome = AgentReply::Outcome::Image;
    }
    End(read, false);
  }

  // Closes the pipe before anyone else may use the agent.
  void End(AnswerRead read, bool timedOut) {
    loop_.Forget(connection->fd());
    Agent &agent = agent_;
    AgentJob job = std::move(this->job);
    AgentReply reply = std::move(reply_);
    delete this;
    agent.EndOnLoop(std::move(job), std::move(reply), read, timedOut);
  }

  Agent &agent_;
  EventLoop &loop_;
  AnswerScan scan_;
  size_t answerLimit_;
  std::string_view unsent_;
  std::string answer_;
  AgentReply reply_;
};

bool Agent::StartOnLoop(AgentJob &job, EventLoop &loop) {
  uint64_t generation;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (busy_ || stopping_ || !queue_.empty() || LookDue()) return false;
    if (job.generation && *job.generation != generation_) return false;  // the thread answers it as ended
    busy_ = true;
    generation = generation_;
  }
  if (job.newSession && !HasDescriptorsToSpare(pid_)) {
    Release();
    job.done(Busy());
    return true;
  }
  auto exchange = std::make_unique<LoopExchange>(*this, loop, generation, settings_.answerLimit, job.answer);
  // An agent that is not listening, or that refuses the request at once, is
  // starting or gone: its thread sees to it.
  exchange->job = std::move(job);
  if (Connect(exchange->connection) != AgentConnection::Opened::Connected || !exchange->Begin()) {
    job = std::move(exchange->job);
    exchange.reset();
    Release();
    return false;
  }
  exchange.release();
  OpenAhead();
  return true;
}

void Agent::EndOnLoop(AgentJob job, AgentReply reply, AnswerRead read, bool timedOut) {
  if (read == AnswerRead::Complete) {
    Release();
    job.done(std::move(reply));
    return;
  }
  std::lock_guard<std::mutex> hold(mutex_);
  unfinished_ = Unfinished{std::move(job), std::move(reply), read, timedOut};
  wake_.notify_one();
}

AgentConnection::Opened Agent::Connect(std::unique_ptr<AgentConnection> &connection) {
  connection = std::move(next_);
  if (connection) return AgentConnection::Opened::Connected;
  connection = std::make_unique<AgentConnection>();
  AgentConnection::Opened opened = connection->Open(socketPath_);
  if (opened == AgentConnection::Opened::Connected) pipeOpened_ = true;
  return opened;
}

void Agent::OpenAhead() {
  next_ = std::make_unique<AgentConnection>();
  if (next_->Open(socketPath_) != AgentConnection::Opened::Connected) next_.reset();
}

bool Agent::Spawn() {
  lastSpawn_ = Clock::now();
  pipeOpened_ = false;
  std::vector<char *> argv;
  for (std::string &argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const char *directory = settings_.applicationDirectory.c_str();
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec. The agent goes with the
    // front: when the thread that started it ends, it is killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    if (chdir(directory) != 0) _exit(127);
    execv(argv[0], argv.data());
    _exit(127);
  }
  pid_ = pid;
  return pid > 0;
}

void Agent::Restart(const std::string &why) {
  fprintf(stderr, "velmosrv: the agent on pipe %u was restarted: %s\n", pipeNumber_, why.c_str());
  next_.reset();
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  ++generation_;
  observer_.AgentRestarted(index_);
  Spawn();
}

bool Agent::Alive() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t ended = waitpid(pid_, &status, WNOHANG);
  if (ended == 0) return true;
  exitStatus_ = ended == pid_ ? status : -1;
  pid_ = -1;
  return false;
}

std::string Agent::EndedText() const {
  if (exitStatus_ < 0) return "it had ended";
  if (WIFSIGNALED(exitStatus_)) return "it was ended by signal " + std::to_string(WTERMSIG(exitStatus_));
  return "it ended with status " + std::to_string(WEXITSTATUS(exitStatus_));
}

bool Agent::WaitForExit(milliseconds grace) {
  Clock::time_point until = Clock::now() + grace;
  while (Alive()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}
