// The preview server: answers the requests of browsers on 127.0.0.1 from the site it is given,
// on a thread of its own, and tells every open page when a new site replaces the old one.
#ifndef CAVALITH_DRIVER_HTTP_SERVER_H_
#define CAVALITH_DRIVER_HTTP_SERVER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "base/platform.h"
#include "driver/http_exchange.h"

namespace cavalith {

// How much the server takes on: the connections it holds at once (more wait until one ends),
// how long a connection may take for its request, and how often an idle event stream hears.
struct ServerLimits {
  size_t Connections = 512;
  int RequestTimeoutMs = 10000;
  int KeepAliveEventMs = 15000;
};

class HttpServer {
 public:
  explicit HttpServer(ServerLimits limits = ServerLimits()) : limits_(limits) {}
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1 at port (0: any free one); the reason when it cannot.
  Failure Listen(uint16_t port);
  // The port listened on.
  uint16_t Port() const { return port_; }
  // Serves site from now on; every open page whose site is older is told to load again.
  void Publish(std::shared_ptr<const ServedSite> site);
  // Starts answering on a thread of its own, until the server is destroyed.
  void Start();

 private:
  void Run();
  std::shared_ptr<const ServedSite> Site();

  ServerLimits limits_;
  SocketHandle listener_ = kNoSocket;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::shared_ptr<const ServedSite> site_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_HTTP_SERVER_H_
