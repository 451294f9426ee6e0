// Session bookkeeping for the web front. Tokens and session ids are drawn from
// the system's random source, so that neither can be guessed from another;
// the id travels in image addresses, the token is what lets a browser reach
// its session's forms.
#include "platform/webfront/agent_pool.h"

#include <sys/random.h>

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

AgentPool::AgentPool(const PoolSettings &settings) : settings_(settings), load_(settings.agentCount, 0) {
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

size_t AgentPool::SessionCount() {
  std::lock_guard<std::mutex> hold(mutex_);
  return sessions_.size();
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

void AgentPool::StartSession(NewSessionRequest request, std::function<void(SessionReply &&)> done) {
  size_t agent;
  {
    std::lock_guard<std::mutex> hold(mutex_);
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
                     result.token = NewSessionToken();
                     sessions_[result.token] = {id, agent, reply.generation, std::chrono::steady_clock::now()};
                     tokens_[id] = result.token;
                   } else {
                     --load_[agent];
                   }
                 }
                 result.reply = std::move(reply);
                 done(std::move(result));
               }};
  agents_[agent]->Submit(std::move(job));
}

bool AgentPool::SubmitForm(const std::string &token, std::string pressedButton, std::vector<PostedEntry> entries,
                           std::function<void(SessionReply &&)> done) {
  Session session;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    auto found = sessions_.find(token);
    if (found == sessions_.end()) return false;
    found->second.lastUsed = std::chrono::steady_clock::now();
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
    live.lastUsed = std::chrono::steady_clock::now();
    session = live;
  }
  AgentJob job{ImageRequestMessage(query), AnswerKind::Image, session.generation,
               [done = std::move(done)](AgentReply &&reply) { done(SessionReply{std::move(reply), {}}); }};
  agents_[session.agent]->Submit(std::move(job));
  return true;
}

void AgentPool::AgentRestarted(size_t index) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.agent == index) {
      tokens_.erase(it->second.id);
      --load_[index];
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<uint32_t> AgentPool::TakeExpiredSessions(size_t index) {
  std::vector<uint32_t> expired;
  auto oldest = std::chrono::steady_clock::now() - settings_.sessionTimeout;
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->second.agent == index && it->second.lastUsed < oldest) {
      expired.push_back(it->second.id);
      tokens_.erase(it->second.id);
      --load_[index];
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
  return expired;
}
