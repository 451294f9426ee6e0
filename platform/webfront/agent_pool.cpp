// Session bookkeeping for the web front. Tokens and session ids are drawn from
// the system's random source, so that neither can be guessed from another;
// the id travels in image addresses, the token is what lets a browser reach
// its session's forms.
#include "platform/webfront/agent_pool.h"

#include <sys/random.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

void RandomBytes(void *buffer, size_t size) {
  char *at = static_cast<char *>(buffer);
  while (size > 0) {
    ssize_t got = getrandom(at, size, 0);
    if (got < 0) throw std::runtime_error("no random source");
    at += got;
    size -= static_cast<size_t>(got);
  }
}

}  // namespace

std::string NewSessionToken() {
  unsigned char bytes[16];
  RandomBytes(bytes, sizeof bytes);
  std::string token;
  char digits[3];
  for (unsigned char b : bytes) {
    snprintf(digits, sizeof digits, "%02x", b);
    token += digits;
  }
  return token;
}

AgentPool::AgentPool(const PoolSettings &settings)
    : settings_(settings), load_(settings.agentCount, 0), expiry_(settings.agentCount) {
  for (unsigned i = 0; i < settings_.agentCount; ++i)
    agents_.push_back(std::make_unique<Agent>(i, settings_.firstPipe + i, settings_.agent, static_cast<AgentObserver &>(*this)));
}

AgentPool::~AgentPool() { Stop(); }

void AgentPool::Start() {
  for (auto &agent : agents_) agent->Start();
}

void AgentPool::Stop() {
  for (auto &agent : agents_) agent->Stop();
}

size_t AgentPool::LeastLoadedAgent() {
  size_t best = 0;
  for (size_t i = 1; i < load_.size(); ++i)
    if (load_[i] < load_[best]) best = i;
  return best;
}

uint32_t AgentPool::NewSessionId() {
  for (;;) {
    uint32_t id = 0;
    RandomBytes(&id, sizeof id);
    // 0 and all ones are what an agent reports when it serves no request.
    if (id != 0 && id != 0xFFFFFFFF && !tokens_.count(id) && !reserved_.count(id)) return id;
  }
}

std::chrono::seconds AgentPool::UntilFirstExpiry(Clock::time_point now) {
  Clock::time_point first = Clock::time_point::max();
  for (const std::vector<Expiry> &heap : expiry_)
    if (!heap.empty()) first = std::min(first, heap.front().lastUsed);
  std::chrono::seconds left{1};
  if (first != Clock::time_point::max())
    left = std::max(left, std::chrono::ceil<std::chrono::seconds>(first + settings_.sessionTimeout - now));
  return left;
}

bool AgentPool::StartSession(NewSessionRequest request, std::function<void(SessionReply &&)> done,
                             std::chrono::seconds &retryAfter) {
  size_t agent;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (sessions_.size() + reserved_.size() >= settings_.maxSessions) {
      retryAfter = UntilFirstExpiry(Clock::now());
      return false;
    }
    agent = LeastLoadedAgent();
    request.sessionId = NewSessionId();
    reserved_.insert(request.sessionId);
    ++load_[agent];
  }
  uint32_t id = request.sessionId;
  AgentJob job{NewSessionMessage(request), AnswerKind::Page, std::nullopt,
               [this, agent, id, done = std::move(done)](AgentReply &&reply) {
                 SessionReply result;
                 {
                   std::lock_guard<std::mutex> hold(mutex_);
                   reserved_.erase(id);
                   if (reply.outcome == AgentReply::Outcome::Page) {
                     Clock::time_point now = Clock::now();
                     result.token = NewSessionToken();
                     sessions_[result.token] = {id, agent, reply.generation, now};
                     tokens_[id] = result.token;
                     expiry_[agent].push_back({now, id});
                     std::push_heap(expiry_[agent].begin(), expiry_[agent].end());
                   } else {
                     --load_[agent];
                   }
                 }
                 result.reply = std::move(reply);
                 done(std::move(result));
               }};
  agents_[agent]->Submit(std::move(job));
  return true;
}

bool AgentPool::SubmitForm(const std::string &token, std::string pressedButton, std::vector<PostedEntry> entries,
                           std::function<void(SessionReply &&)> done) {
  Session session;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = sessions_.find(token);
    if (found == sessions_.end()) return false;
    found->second.lastUsed = Clock::now();
    session = found->second;
  }
  AgentJob job{FormRequestMessage(pressedButton, session.id, entries), AnswerKind::Page, session.generation,
               [done = std::move(done)](AgentReply &&reply) { done(SessionReply{std::move(reply), {}}); }};
  agents_[session.agent]->Submit(std::move(job));
  return true;
}

bool AgentPool::RequestImage(uint32_t sessionId, const std::string &query,
                             std::function<void(SessionReply &&)> done) {
  Session session;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto token = tokens_.find(sessionId);
    if (token == tokens_.end()) return false;
    Session &live = sessions_.at(token->second);
    live.lastUsed = Clock::now();
    session = live;
  }
  AgentJob job{ImageRequestMessage(query), AnswerKind::Image, session.generation,
               [done = std::move(done)](AgentReply &&reply) { done(SessionReply{std::move(reply), {}}); }};
  agents_[session.agent]->Submit(std::move(job));
  return true;
}

void AgentPool::RemoveSession(uint32_t id, size_t agent) {
  auto token = tokens_.find(id);
  sessions_.erase(token->second);
  tokens_.erase(token);
  --load_[agent];
}

void AgentPool::AgentRestarted(size_t index) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const Expiry &entry : expiry_[index]) RemoveSession(entry.id, index);
  expiry_[index].clear();
}

std::vector<uint32_t> AgentPool::TakeExpiredSessions(size_t index) {
  std::vector<uint32_t> expired;
  Clock::time_point oldest = Clock::now() - settings_.sessionTimeout;
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<Expiry> &heap = expiry_[index];
  while (!heap.empty() && heap.front().lastUsed < oldest) {
    std::pop_heap(heap.begin(), heap.end());
    uint32_t id = heap.back().id;
    heap.pop_back();
    Clock::time_point lastUsed = sessions_.at(tokens_.at(id)).lastUsed;
    if (lastUsed >= oldest) {  // used since it went in
      heap.push_back({lastUsed, id});
      std::push_heap(heap.begin(), heap.end());
      continue;
    }
    expired.push_back(id);
    RemoveSession(id, index);
  }
  return expired;
}
