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

// getrandom may hand over fewer bytes than asked, so the loop goes on from where the last call
// stopped until the buffer is full; an error ends in an exception, never in a partly filled
// buffer.
void RandomBytes(void *buffer, size_t size) {
  char *at = static_cast<char *>(buffer);
  while (size > 0) {
    ssize_t got = getrandom(at, size, 0);
    if (got < 0) throw std::runtime_error("no random source");
    at += got;
    size -= static_cast<size_t>(got);
  }
}

// How long an agent that said it is short of descriptors is left out of new
// sessions when none of its own ends meanwhile.
constexpr std::chrono::seconds kShortOfDescriptorsRest{2};

}  // namespace

// Each byte gives exactly two digits, 0x0a becoming "0a", so 16 bytes make 32; digits has a third
// place for the closing NUL.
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

// Agent i listens on pipe firstPipe + i, 1 and 2 with the default settings, and i also indexes
// load_, expiry_ and shortUntil_. The cast to AgentObserver is made here because the base is
// private and make_unique could not convert to it.
AgentPool::AgentPool(const PoolSettings &settings)
    : settings_(settings),
      load_(settings.agentCount, 0),
      expiry_(settings.agentCount),
      shortUntil_(settings.agentCount) {
  for (unsigned i = 0; i < settings_.agentCount; ++i)
    agents_.push_back(std::make_unique<Agent>(i, settings_.firstPipe + i, settings_.agent, static_cast<AgentObserver &>(*this)));
}

// The agents must stop while the whole pool still exists: agents_ is declared before the mutex and
// the maps and so is destroyed after them, and reply callbacks use both.
AgentPool::~AgentPool() { Stop(); }

void AgentPool::Start() {
  for (auto &agent : agents_) agent->Start();
}

void AgentPool::Stop() {
  for (auto &agent : agents_) agent->Stop();
}

// Needs mutex_ held. Ties go to the lowest index: loads 3, 2, 2 choose agent 1. An agent never
// marked short has the clock's epoch in shortUntil_, which has long passed.
std::optional<size_t> AgentPool::LeastLoadedAgent(Clock::time_point now) {
  std::optional<size_t> best;
  for (size_t i = 0; i < load_.size(); ++i)
    if (shortUntil_[i] <= now && (!best || load_[i] < load_[*best])) best = i;
  return best;
}

// Needs mutex_ held. Ids in reserved_ count as taken too, since a session being created is not in
// tokens_ yet.
uint32_t AgentPool::NewSessionId() {
  for (;;) {
    uint32_t id = 0;
    RandomBytes(&id, sizeof id);
    // 0 and all ones are what an agent reports when it serves no request.
    if (id != 0 && id != 0xFFFFFFFF && !tokens_.count(id) && !reserved_.count(id)) return id;
  }
}

std::chrono::seconds AgentPool::UntilIdleEnds(Clock::time_point firstUse, Clock::time_point now) const {
  std::chrono::seconds left{1};
  // The max marker is tested before the sum, which would overflow with it. Rounding up keeps a
  // client from coming back too early: 1099.6 seconds left become 1100.
  if (firstUse != Clock::time_point::max())
    left = std::max(left, std::chrono::ceil<std::chrono::seconds>(firstUse + settings_.sessionTimeout - now));
  return left;
}

std::chrono::seconds AgentPool::UntilFirstExpiry(Clock::time_point now, std::optional<size_t> agent) {
  Clock::time_point first = Clock::time_point::max();
  // Only the front of each heap is looked at. Its time may lie before the session's real last use,
  // so the answer can be too short but not too long for that session.
  for (size_t i = 0; i < expiry_.size(); ++i)
    if ((!agent || *agent == i) && !expiry_[i].empty()) first = std::min(first, expiry_[i].front().lastUsed);
  return UntilIdleEnds(first, now);
}

std::chrono::seconds AgentPool::UntilAddressFrees(const AddressSessions &own, Clock::time_point now) {
  Clock::time_point first = Clock::time_point::max();
  for (uint32_t id : own.live) first = std::min(first, sessions_.at(tokens_.at(id)).lastUsed);
  return UntilIdleEnds(first, now);
}

// The entry is there because the place counted in creating keeps it from being erased; it goes
// once the address has neither live nor starting sessions.
void AgentPool::ForgetCreating(uint32_t address) {
  auto own = addresses_.find(address);
  if (--own->second.creating == 0 && own->second.live.empty()) addresses_.erase(own);
}

// Works in two steps. Under the lock it checks the limits and reserves an id, a place in the
// agent's load and one for the address, so that requests arriving together cannot pass the limits;
// the reply then turns the reservation into a session or gives it back.
bool AgentPool::StartSession(NewSessionRequest request, std::function<void(SessionReply &&)> done,
                             std::chrono::seconds &retryAfter) {
  size_t agent;
  const uint32_t address = request.clientAddress;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    Clock::time_point now = Clock::now();
    if (auto own = addresses_.find(address);
        own != addresses_.end() && own->second.live.size() + own->second.creating >= settings_.sessionsPerAddress) {
      retryAfter = UntilAddressFrees(own->second, now);
      return false;
    }
    std::optional<size_t> chosen = LeastLoadedAgent(now);
    if (sessions_.size() + reserved_.size() >= settings_.maxSessions || !chosen) {
      retryAfter = UntilFirstExpiry(now);
      return false;
    }
    agent = *chosen;
    request.sessionId = NewSessionId();
    reserved_.insert(request.sessionId);
    ++load_[agent];
    ++addresses_[address].creating;
  }
  uint32_t id = request.sessionId;
  // No generation is asked for here; the reply brings the one that is stored with the session and
  // goes along with its later jobs.
  AgentJob job{NewSessionMessage(request), AnswerKind::Page, std::nullopt,
               [this, agent, id, address, done = std::move(done)](AgentReply &&reply) {
                 SessionReply result;
                 {
                   std::lock_guard<std::mutex> hold(mutex_);
                   reserved_.erase(id);
                   Clock::time_point now = Clock::now();
                   // All the maps and the heap gain the session under one lock, so they agree
                   // whenever the lock is free. load_ stays as it is, the reserved place now being
                   // the session's.
                   if (reply.outcome == AgentReply::Outcome::Page) {
                     result.token = NewSessionToken();
                     sessions_[result.token] = {id, agent, reply.generation, now, address};
                     tokens_[id] = result.token;
                     addresses_[address].live.insert(id);
                     expiry_[agent].push_back({now, id});
                     std::push_heap(expiry_[agent].begin(), expiry_[agent].end());
                   } else {
                     --load_[agent];
                     if (reply.outcome == AgentReply::Outcome::Busy) {
                       shortUntil_[agent] = now + kShortOfDescriptorsRest;
                       result.retryAfter = UntilFirstExpiry(now, agent);
                     }
                   }
                   ForgetCreating(address);
                 }
                 // The reply is moved only after its outcome and generation have been read, and
                 // done runs without the lock, so it may call the pool again.
                 result.reply = std::move(reply);
                 done(std::move(result));
               }};
  job.newSession = true;
  // Submitted after the lock is released, because the reply callback takes mutex_ itself.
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
    // A copy, because the map's entry may be removed as soon as the lock is released.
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
    // Sessions enter and leave tokens_ and sessions_ together, so at() finds it. Fetching an image
    // counts as use and puts off the expiry.
    Session &live = sessions_.at(token->second);
    live.lastUsed = Clock::now();
    session = live;
  }
  AgentJob job{ImageRequestMessage(query), AnswerKind::Image, session.generation,
               [done = std::move(done)](AgentReply &&reply) { done(SessionReply{std::move(reply), {}}); }};
  agents_[session.agent]->Submit(std::move(job));
  return true;
}

// Needs mutex_ held and a live id. The heap entry is left to the caller, as both callers are
// working through the heap themselves.
void AgentPool::RemoveSession(uint32_t id, size_t agent) {
  auto token = tokens_.find(id);
  auto session = sessions_.find(token->second);
  auto own = addresses_.find(session->second.address);
  own->second.live.erase(id);
  if (own->second.live.empty() && own->second.creating == 0) addresses_.erase(own);
  sessions_.erase(session);
  tokens_.erase(token);
  --load_[agent];
  // What the session held of the agent's descriptors is free again.
  shortUntil_[agent] = Clock::time_point{};
}

// The heap holds one entry per live session, so it lists all that are lost. Sessions still being
// created are not in it; their places in load_ are settled by their own reply callbacks.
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
  // With a timeout of 20 minutes, an entry from minute 0 comes up at minute 21; if its session was
  // used at minute 15, it goes back in with 15 and stays until after minute 35. An entry put back
  // is not older than oldest, so the loop ends.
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
