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

#include "platform/webfront/agent_connection.h"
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
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      wake_.notify_one();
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

void Agent::Run() {
  Spawn();
  Clock::time_point lastLook = Clock::now();
  for (;;) {
    std::optional<AgentJob> job;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      wake_.wait_for(hold, kIdleTick, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) break;
      if (!queue_.empty()) {
        job = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (job) Serve(*job);
    // Looked at also while requests keep coming, so that a busy agent's idle
    // sessions still end.
    if (Clock::now() - lastLook < kIdleTick) continue;
    lastLook = Clock::now();
    if (!Alive() && Clock::now() - lastSpawn_ >= kRespawnInterval) Restart();
    for (uint32_t sessionId : observer_.TakeExpiredSessions(index_)) {
      AgentJob end{EndSessionMessage(sessionId), AnswerKind::None, generation_, [](AgentReply &&) {}};
      Serve(end);
    }
  }
  std::deque<AgentJob> left;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    left.swap(queue_);
  }
  for (AgentJob &job : left) job.done(AgentReply{});
  if (Alive()) {
    AgentJob close{CloseServerMessage(), AnswerKind::None, generation_, [](AgentReply &&) {}};
    Exchange(close);
    if (!WaitForExit(kCloseGrace)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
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

AgentReply Agent::Exchange(const AgentJob &job) {
  bool restarted = false;
  if (!Alive()) {
    Restart();
    restarted = true;
  }
  if (job.generation && *job.generation != generation_) return Ended();

  AgentConnection connection;
  Clock::time_point startDeadline = Clock::now() + settings_.startTimeout;
  for (;;) {
    AgentConnection::Opened opened = connection.Open(socketPath_);
    if (opened == AgentConnection::Opened::Connected) break;
    if (opened == AgentConnection::Opened::Refused) return AgentReply{};
    if (!Alive()) {
      // It died before taking the request: a new session may go to one new
      // process, a request of an existing session cannot. A process that
      // dies again at once is left to the idle restart, which is paced.
      if (restarted) return AgentReply{};
      Restart();
      if (job.generation) return Ended();
      restarted = true;
      startDeadline = Clock::now() + settings_.startTimeout;
    } else if (Clock::now() >= startDeadline) {
      Restart();
      return Ended();
    }
    std::this_thread::sleep_for(kConnectRetry);
  }

  // The request's time starts once the agent has taken it.
  connection.SetDeadline(Clock::now() + settings_.requestTimeout);
  AgentReply reply;
  reply.generation = generation_;
  AnswerRead read = AnswerRead::Complete;
  if (!connection.WriteAll(job.message)) {
    read = AnswerRead::Broken;
  } else if (job.answer == AnswerKind::Page) {
    read = ReadPageStream(connection, reply.page, settings_.answerLimit);
    reply.outcome = AgentReply::Outcome::Page;
  } else if (job.answer == AnswerKind::Image) {
    read = ReadImageAnswer(connection, reply.image, settings_.answerLimit);
    reply.outcome = AgentReply::Outcome::Image;
  } else {
    char extra;  // nothing comes back; wait until the agent has disconnected
    connection.ReadExact(&extra, 1);
    reply.outcome = AgentReply::Outcome::NoAnswer;
  }
  if (read == AnswerRead::Complete) return reply;

  if (connection.timedOut()) {  // it stopped answering: replace it
    Restart();
    return Ended();
  }
  // An agent may rightly answer an image request with nothing; a page request
  // answered with nothing, or any answer cut short, is waited on briefly to
  // tell a dying agent from a bad answer.
  bool mayBeSilent = read == AnswerRead::Nothing && job.answer != AnswerKind::Page;
  bool died = mayBeSilent ? !Alive() : WaitForExit(kExitGrace);
  if (died) {
    Restart();
    return Ended();
  }
  reply.outcome = read == AnswerRead::Nothing ? AgentReply::Outcome::NoAnswer : AgentReply::Outcome::Failed;
  return reply;
}

bool Agent::Spawn() {
  lastSpawn_ = Clock::now();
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

void Agent::Restart() {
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
  if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

bool Agent::WaitForExit(milliseconds grace) {
  Clock::time_point until = Clock::now() + grace;
  while (Alive()) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return true;
}
