// The preview server on a real socket of 127.0.0.1, and the watch of its inputs: the platform's
// sockets and name watch as the server uses them.
#include "driver/http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/platform.h"
#include "driver/serve.h"
#include "driver/served_page.h"
#include "test_support.h"

namespace cavalith {
namespace {

class HttpServerTest : public CavalithTest {
 protected:
  // A site of one page of the given bytes, of generation.
  static std::shared_ptr<const ServedSite> Site(const std::string& page, uint64_t generation) {
    auto site = std::make_shared<ServedSite>();
    auto file = std::make_shared<ServedFile>();
    file->Body = page;
    file->MediaType = MediaTypeOf("game.html");
    file->ETag = ETagOf(page);
    site->Files["game.html"] = file;
    site->Home = "game.html";
    site->Generation = generation;
    return site;
  }

  // Sends request on a new connection and reads until the server closes it or until text
  // holds until (when given).
  static std::string Exchange(uint16_t port, const std::string& request,
                              const std::string& until = "") {
    SocketHandle socket = kNoSocket;
    if (ConnectToLoopback(port, socket)) return "(no connection)";
    size_t sent = 0;
    for (size_t at = 0; at < request.size(); at += sent) {
      if (SendSome(socket, request.data() + at, request.size() - at, sent)) break;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
      size_t received = 0;
      if (ReceiveSome(socket, buffer, sizeof buffer, received) || received == 0) break;
      text.append(buffer, received);
      if (!until.empty() && text.find(until) != std::string::npos) break;
    }
    CloseSocket(socket);
    return text;
  }
};

TEST_F(HttpServerTest, AnswersOnLoopbackAndTellsOpenPagesOfANewSite) {
  HttpServer server;
  ASSERT_FALSE(server.Listen(0));
  const uint16_t port = server.Port();
  ASSERT_NE(port, 0);
  server.Publish(Site("first page", 1));
  server.Start();
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";

  // Two requests on one connection, the second closing it.
  const std::string two = Exchange(port, "GET / HTTP/1.1\r\n" + host + "\r\nGET /x HTTP/1.1\r\n" +
                                             host + "Connection: close\r\n\r\n");
  EXPECT_EQ(two.rfind("HTTP/1.1 200 OK\r\n", 0), 0U) << two;
  EXPECT_NE(two.find("\r\n\r\nfirst page"), std::string::npos) << two;
  EXPECT_NE(two.find("HTTP/1.1 404 Not Found\r\n"), std::string::npos) << two;

  EXPECT_EQ(Exchange(port, "GET / HTTP/1.1\nHost: x\n\n").rfind("HTTP/1.1 400 ", 0), 0U);
  EXPECT_EQ(
      Exchange(port, "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a')).rfind("HTTP/1.1 431 ", 0),
      0U);

  // A page of an older generation hears at once; one of this generation when the next comes.
  EXPECT_NE(Exchange(port, "GET /__cavalith/events?g=0 HTTP/1.1\r\n" + host + "\r\n",
                     std::string(kReloadEvent))
                .find("text/event-stream"),
            std::string::npos);
  std::thread publisher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    server.Publish(Site("second page", 2));
  });
  const std::string told = Exchange(port, "GET /__cavalith/events?g=1 HTTP/1.1\r\n" + host + "\r\n",
                                    std::string(kReloadEvent));
  publisher.join();
  EXPECT_NE(told.find(kReloadEvent), std::string::npos) << told;
  EXPECT_NE(Exchange(port, "GET / HTTP/1.0\r\n" + host + "\r\n").find("second page"),
            std::string::npos);

  // The port is this server's while it listens.
  HttpServer second;
  const Failure taken = second.Listen(port);
  EXPECT_TRUE(taken);
  EXPECT_TRUE(IsAddressInUse(taken)) << FailureReason(taken);
}

TEST_F(HttpServerTest, ARequestThatNeverEndsIsDropped) {
  ServerLimits limits;
  limits.RequestTimeoutMs = 200;
  HttpServer server(limits);
  ASSERT_FALSE(server.Listen(0));
  server.Publish(Site("page", 1));
  server.Start();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Exchange(server.Port(), "GET / HTTP/1.1\r\nHost: 127"), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HttpServerTest, TheWatchSeesSavesOfItsNamesOnly) {
  std::filesystem::create_directory("caves");
  WriteFile("game.bd", "one");
  WriteFile("caves/other.bd", "one");
  NameWatch watch;
  watch.Watch({"game.bd", "caves/other.bd", "preferences.txt"});
  EXPECT_FALSE(watch.WaitForChange(150));
  // Written in place; a new file renamed over the old one, as editors save; made; a file
  // beside them that is not watched.
  WriteFile("unwatched.txt", "x");
  EXPECT_FALSE(watch.WaitForChange(250));
  WriteFile("game.bd", "two, longer");
  EXPECT_TRUE(watch.WaitForChange(2000));
  while (watch.WaitForChange(150)) {
  }
  WriteFile("caves/.other.bd.new", "three, longer still");
  std::filesystem::rename("caves/.other.bd.new", "caves/other.bd");
  EXPECT_TRUE(watch.WaitForChange(2000));
  while (watch.WaitForChange(150)) {
  }
  WriteFile("preferences.txt", "MakeHTML=on");
  EXPECT_TRUE(watch.WaitForChange(2000));
  while (watch.WaitForChange(150)) {
  }
  std::filesystem::remove("game.bd");
  EXPECT_TRUE(watch.WaitForChange(2000));

  // A name that is a link: a save of the file it leads to, in a folder of its own.
  std::filesystem::create_directory("elsewhere");
  WriteFile("elsewhere/real.bd", "one");
  if (!MakeSymlink("elsewhere/real.bd", "linked.bd")) return;
  watch.Watch({"linked.bd"});
  EXPECT_FALSE(watch.WaitForChange(150));
  WriteFile("elsewhere/.real.bd.new", "two, longer");
  std::filesystem::rename("elsewhere/.real.bd.new", "elsewhere/real.bd");
  EXPECT_TRUE(watch.WaitForChange(2000));
}

TEST(ServedPageTest, PanelAfterTheBodyTagWithItsCount) {
  const std::vector<PageNote> notes = {
      {"game.bd:3: warning: cave 1: <b>", 1, false},
      {"game.bd:9: error: Unexpected end of file! [error-16]", 0, true},
  };
  const std::string page = ServedPage("<html><BODY class=\"x\">cards</body></html>", notes, 7);
  EXPECT_NE(page.find("<BODY class=\"x\">\n<aside id=\"cavalith-serve\""), std::string::npos);
  EXPECT_NE(page.find(">1 finding, 1 error</p>"), std::string::npos);
  EXPECT_NE(page.find("<li data-cave=\"1\">game.bd:3: warning: cave 1: &lt;b&gt;</li>"),
            std::string::npos);
  EXPECT_NE(page.find("class=\"cavalith-error\""), std::string::npos);
  EXPECT_NE(page.find("var cavalithGeneration = 7;"), std::string::npos);
  EXPECT_NE(page.find("cards</body></html>"), std::string::npos);
  // No body tag (a <bodyx> is none): the panel first.
  EXPECT_EQ(ServedPage("<bodyx>", {}, 1).find("\n<aside"), 0U);
  EXPECT_NE(ServedPage("<bodyx>", {}, 1).find(">No findings</p>"), std::string::npos);
}

TEST(ServeRequestTest, PortAndNames) {
  struct Case {
    std::vector<std::string> arguments;
    bool valid;
    uint16_t port;
    size_t names;
  } cases[] = {
      {{"game.bd"}, true, 8000, 1},
      {{"--port", "0", "a.bd", "b.bd"}, true, 0, 2},
      {{"--port", "65535", "caves"}, true, 65535, 1},
      {{"--port", "65536", "a.bd"}, false, 0, 0},
      {{"--port", "-1", "a.bd"}, false, 0, 0},
      {{"--port", "80a", "a.bd"}, false, 0, 0},
      {{"--port", "8080"}, false, 0, 0},
      {{"--port"}, false, 0, 0},
      {{}, false, 0, 0},
  };
  for (const Case& c : cases) {
    ServeRequest request;
    const bool valid = ReadServeRequest(c.arguments, request);
    EXPECT_EQ(valid, c.valid) << testing::PrintToString(c.arguments);
    if (!valid || !c.valid) continue;
    EXPECT_EQ(request.Port, c.port);
    EXPECT_EQ(request.Names.size(), c.names);
  }
}

}  // namespace
}  // namespace cavalith
