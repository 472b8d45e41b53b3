// The preview server.
#include "driver/http_server.h"

#include <chrono>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace cavalith {

namespace {

using Clock = std::chrono::steady_clock;

// How long the server waits for its sockets at most before it looks for a new site.
constexpr int kWaitMs = 20;

// One connection: the request being read, the answer being written.
struct Connection {
  SocketHandle Socket = kNoSocket;
  std::string In;  // what has come of the next request
  // The answer in progress: its head, a text of its own (a refusal, an event), the file.
  std::string Head;
  std::string Text;
  std::shared_ptr<const ServedFile> File;
  size_t Sent = 0;  // bytes of the answer written
  bool Close = false;
  bool Events = false;
  bool Ended = false;
  uint64_t Generation = 0;  // of the site the page shows (an event stream)
  Clock::time_point Since;  // of the last step: a request begun, an answer written on

  bool Pending() const { return !Head.empty() || !Text.empty() || File != nullptr; }
};

// The generation a page names in its event stream's query ("g=N"); 0 when it names none.
uint64_t QueryGeneration(std::string_view query) {
  if (query.substr(0, 2) != "g=") return 0;
  uint64_t generation = 0;
  for (const char c : query.substr(2)) {
    if (c < '0' || c > '9' || generation > UINT64_MAX / 10 - 10) break;
    generation = generation * 10 + static_cast<uint64_t>(c - '0');
  }
  return generation;
}

// Writes as much of the answer as the socket takes; false when the connection failed.
bool WriteOn(Connection& c) {
  for (;;) {
    std::string_view part;
    size_t before = 0;
    if (c.Sent < c.Head.size()) {
      part = std::string_view(c.Head).substr(c.Sent);
    } else if (c.Sent < c.Head.size() + c.Text.size()) {
      part = std::string_view(c.Text).substr(c.Sent - c.Head.size());
    } else if (c.File != nullptr &&
               c.Sent < (before = c.Head.size() + c.Text.size()) + c.File->Body.size()) {
      part = std::string_view(c.File->Body).substr(c.Sent - before);
    } else {
      c.Head.clear();
      c.Text.clear();
      c.File.reset();
      c.Sent = 0;
      return true;
    }
    size_t sent = 0;
    const Failure error = SendSome(c.Socket, part.data(), part.size(), sent);
    if (error) return WouldBlock(error);
    c.Sent += sent;
    c.Since = Clock::now();
  }
}

// Reads what has come; false when the connection ended or failed.
bool ReadOn(Connection& c) {
  char buffer[4096];
  size_t received = 0;
  const Failure error = ReceiveSome(c.Socket, buffer, sizeof buffer, received);
  if (error) return WouldBlock(error);
  if (received == 0) return false;
  // An event stream sends nothing more; what it sends is dropped. A request's head is kept up
  // to its limit, past which it is refused.
  if (!c.Events && c.In.size() < kMaxRequestHead) c.In.append(buffer, received);
  return true;
}

// Answers the request whose head has come whole, or refuses one that cannot be read.
void TakeRequest(Connection& c, const ServedSite& site, uint16_t port) {
  HttpRequest request;
  size_t head_length = 0;
  const HeadState state = ReadRequestHead(c.In, request, head_length);
  if (state == HeadState::kIncomplete) return;
  HttpAnswer answer;
  if (state == HeadState::kComplete) {
    answer = AnswerRequest(request, site, port);
    c.In.erase(0, head_length);
  } else {
    answer = RefuseHead(state == HeadState::kTooLarge ? 431 : 400);
    c.In.clear();
  }
  c.Head = std::move(answer.Head);
  c.Text = std::move(answer.Text);
  c.File = std::move(answer.File);
  c.Sent = 0;
  c.Close = answer.Close;
  if (answer.Events) {
    c.Events = true;
    c.In.clear();
    c.Generation = QueryGeneration(TargetQuery(request.Target));
    // A conversion that ended after the page was served: the page loads again at once.
    if (c.Generation != site.Generation) c.Text = std::string(kReloadEvent);
    c.Generation = site.Generation;
  }
  c.Since = Clock::now();
}

}  // namespace

HttpServer::~HttpServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  CloseSocket(listener_);
}

Failure HttpServer::Listen(uint16_t port) { return ListenOnLoopback(port, listener_, port_); }

void HttpServer::Publish(std::shared_ptr<const ServedSite> site) {
  std::lock_guard<std::mutex> lock(mutex_);
  site_ = std::move(site);
}

std::shared_ptr<const ServedSite> HttpServer::Site() {
  std::lock_guard<std::mutex> lock(mutex_);
  return site_;
}

void HttpServer::Start() {
  // An interruption is the main thread's, which ends the process with it.
  StartThreadsWithoutInterrupts([this] { thread_ = std::thread([this] { Run(); }); });
}

void HttpServer::Run() {
  const auto empty = std::make_shared<const ServedSite>();
  std::list<Connection> connections;
  std::vector<SocketWait> waits;
  std::vector<Connection*> waiting;  // the connection of each wait after the listener's
  while (!stop_) {
    std::shared_ptr<const ServedSite> site = Site();
    if (site == nullptr) site = empty;
    const Clock::time_point now = Clock::now();
    for (auto c = connections.begin(); c != connections.end();) {
      const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(now - c->Since);
      if (c->Events && !c->Pending()) {
        if (c->Generation != site->Generation) {
          c->Text = std::string(kReloadEvent);
          c->Generation = site->Generation;
          c->Since = now;
        } else if (idle.count() > limits_.KeepAliveEventMs) {
          c->Text = std::string(kKeepAliveEvent);
          c->Since = now;
        }
      } else if (!c->Events && idle.count() > limits_.RequestTimeoutMs) {
        // A request that does not come whole, an answer not taken, a connection left idle.
        CloseSocket(c->Socket);
        c = connections.erase(c);
        continue;
      }
      if (!c->Pending() && !c->Events && !c->In.empty()) TakeRequest(*c, *site, port_);
      ++c;
    }

    waits.clear();
    waiting.clear();
    waits.push_back({listener_, connections.size() < limits_.Connections, false});
    for (Connection& c : connections) {
      SocketWait wait;
      wait.Socket = c.Socket;
      wait.Read = !c.Pending() || c.Events;
      wait.Write = c.Pending();
      waits.push_back(wait);
      waiting.push_back(&c);
    }
    if (WaitForSockets(waits, kWaitMs)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
      continue;
    }
    for (size_t i = 0; i < waiting.size(); ++i) {
      Connection& c = *waiting[i];
      const SocketWait& wait = waits[i + 1];
      bool alive = true;
      if (wait.Readable) alive = ReadOn(c);
      if (alive && !wait.Readable && wait.Broken) alive = false;
      if (alive && !c.Pending() && !c.Events && !c.In.empty()) TakeRequest(c, *site, port_);
      if (alive && c.Pending()) {
        alive = WriteOn(c);
        if (alive && !c.Pending() && c.Close) alive = false;
      }
      if (!alive) {
        CloseSocket(c.Socket);
        c.Ended = true;
      }
    }
    connections.remove_if([](const Connection& c) { return c.Ended; });
    if (waits[0].Readable) {
      while (connections.size() < limits_.Connections) {
        SocketHandle socket = kNoSocket;
        if (AcceptConnection(listener_, socket) || socket == kNoSocket) break;
        connections.emplace_back();
        connections.back().Socket = socket;
        connections.back().Since = Clock::now();
      }
    }
  }
  for (Connection& c : connections) CloseSocket(c.Socket);
}

}  // namespace cavalith
