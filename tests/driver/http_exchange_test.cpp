// The preview server's exchange: request heads, paths, the Host, the answers.
#include "driver/http_exchange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace cavalith {
namespace {

// No socket is bound here: this is the port AnswerRequest compares the Host header with. The
// request heads below spell out 8123, so changing this value alone would turn their expected 200s
// into 403s.
constexpr uint16_t kPort = 8123;

// A site of one page and one picture, as a run of "game.bd" would serve it.
ServedSite GameSite() {
  ServedSite site;
  for (const char* name : {"game.html", "game_cave01.bmp", "caves/b_cave01.png"}) {
    auto file = std::make_shared<ServedFile>();
    // Each body names its own file, so a test can tell which one was served. Its length is also
    // what Content-Length must give: "bytes of " is 9 bytes, so game.html makes 18 and
    // game_cave01.bmp 24.
    file->Body = std::string("bytes of ") + name;
    file->MediaType = MediaTypeOf(name);
    file->ETag = ETagOf(file->Body);
    // Keys have no leading slash and use "/" between folders, the form TargetPath gives:
    // "/caves/b_cave01.png" becomes "caves/b_cave01.png".
    site.Files[name] = file;
  }
  site.Home = "game.html";
  site.Generation = 3;
  return site;
}

// Parses the head, then answers it. The check is an EXPECT because ASSERT cannot be used in a
// function that returns a value, so a head that fails to parse is still answered. The default site
// is gone once the calling statement ends; tests that read File->Body later rely on the answer
// keeping its file alive.
HttpAnswer Ask(const std::string& head, const ServedSite& site = GameSite()) {
  HttpRequest request;
  size_t length = 0;
  EXPECT_EQ(ReadRequestHead(head, request, length), HeadState::kComplete) << head;
  return AnswerRequest(request, site, kPort);
}

// The target is pasted in unescaped, so a test can send malformed escapes, backslashes or a whole
// URL exactly as written.
std::string Get(const std::string& target, const std::string& host = "127.0.0.1:8123") {
  return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

TEST(RequestHeadTest, ReadsARequestAndItsHeaders) {
  // The buffer holds a whole head and the start of a second request, as when a client sends two
  // without waiting. "Close" stands second in its list and with a capital, so both the list and
  // the case must be handled.
  const std::string head =
      "GET /game.html?x=1 HTTP/1.1\r\nHost: localhost:8123\r\nIf-None-Match: \"a\"\r\n"
      "Connection: keep-alive, Close\r\nAccept: */*\r\n\r\nGET / HTTP/1.1\r\n";
  HttpRequest request;
  size_t length = 0;
  ASSERT_EQ(ReadRequestHead(head, request, length), HeadState::kComplete);
  EXPECT_EQ(request.Method, "GET");
  EXPECT_EQ(request.Target, "/game.html?x=1");
  EXPECT_EQ(request.Host.value_or(""), "localhost:8123");
  EXPECT_EQ(request.IfNoneMatch, "\"a\"");
  EXPECT_TRUE(request.WantsClose);
  EXPECT_FALSE(request.HasBody);
  // The length counts the blank line that ends the head, so cutting there leaves the next
  // request's first byte in front.
  EXPECT_EQ(head.substr(length), "GET / HTTP/1.1\r\n");  // the next request stays
}

TEST(RequestHeadTest, RefusesLooseOrOverlongHeads) {
  // The control character row splits its literal because "\x01b" would be read as one longer hex
  // escape. The last two rows go past kMaxRequestHead, one without its blank line and one with it:
  // size decides in both, so an overlong head is neither waited for nor accepted.
  struct Case {
    std::string head;
    HeadState state;
  } cases[] = {
      {"GET / HTTP/1.1\r\nHost: a", HeadState::kIncomplete},
      {"GET / HTTP/1.1\nHost: a\n\n", HeadState::kBad},  // bare line feeds
      {"GET / HTTP/1.1\r\nHost: a\n\r\n\r\n", HeadState::kBad},
      {"GET / HTTP/2.0\r\n\r\n", HeadState::kBad},
      {"GET / HTTP/1.1 x\r\n\r\n", HeadState::kBad},
      {"GET /a b HTTP/1.1\r\n\r\n", HeadState::kBad},
      {"GET  / HTTP/1.1\r\n\r\n", HeadState::kBad},
      {"G(T / HTTP/1.1\r\n\r\n", HeadState::kBad},
      {"GET /\x80 HTTP/1.1\r\n\r\n", HeadState::kBad},
      {"GET / HTTP/1.1\r\nHost : a\r\n\r\n", HeadState::kBad},  // blank before the colon
      {"GET / HTTP/1.1\r\nHost: a\r\n folded\r\n\r\n", HeadState::kBad},
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", HeadState::kBad},
      {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", HeadState::kBad},
      {"GET / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", HeadState::kBad},
      {"GET / HTTP/1.1\r\nX: a\x01"
       "b\r\n\r\n",
       HeadState::kBad},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a'), HeadState::kTooLarge},
      {"GET / HTTP/1.1\r\nX: " + std::string(kMaxRequestHead, 'a') + "\r\n\r\n",
       HeadState::kTooLarge},
  };
  for (const Case& c : cases) {
    HttpRequest request;
    size_t length = 0;
    EXPECT_EQ(ReadRequestHead(c.head, request, length), c.state) << c.head.substr(0, 60);
  }
}

// Escapes are decoded and one leading slash is dropped, but dot segments and double slashes stay:
// "/%2e%2e/x" gives "../x". Such a path then matches no key of the site. Tidying it here would let
// "/caves/../game.html" reach a page that must answer 404.
TEST(TargetPathTest, DecodesWithoutNormalising) {
  struct Case {
    const char* target;
    // An empty path is a valid result, that of "/", so failure needs a value of its own.
    const char* path;  // nullptr: no path
  } cases[] = {
      {"/", ""},
      {"/game.html", "game.html"},
      {"/game.html?v=2", "game.html"},
      {"/Level%20%232.html", "Level #2.html"},
      {"/caf%C3%A9.bmp", "caf\xC3\xA9.bmp"},
      {"/%2e%2e/x", "../x"},
      {"/..%2fx", "../x"},
      {"/a%5cb", "a\\b"},
      {"//etc/passwd", "/etc/passwd"},
      {"/./game.html", "./game.html"},
      {"game.html", nullptr},
      {"http://127.0.0.1:8123/game.html", nullptr},
      {"*", nullptr},
      {"/%", nullptr},
      {"/%4", nullptr},
      {"/%zz", nullptr},
      {"/a%00.html", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> path = TargetPath(c.target);
    if (c.path == nullptr) {
      EXPECT_FALSE(path) << c.target;
    } else {
      EXPECT_EQ(path.value_or("<none>"), c.path) << c.target;
    }
  }
}

// Every spelling of a way out of the folder, and every file that is no output, answers 404.
TEST(AnswerTest, OnlyTheRunsOutputsAreServed) {
  const char* refused[] = {
      "/game.bd",
      "/preferences.txt",
      "/Cavalith_v1-2.log",
      "/../game.html",
      "/%2e%2e/game.html",
      "/%2E%2E%2Fgame.html",
      "/..%2fgame.html",
      "/..\\game.html",
      "/..%5cgame.html",
      "/caves/../game.html",
      "/caves/./b_cave01.png",
      "/./game.html",
      "//game.html",
      "//etc/passwd",
      "/etc/passwd",
      "/%2Fetc%2Fpasswd",
      "/C:/Windows/win.ini",
      "/caves/",
      "/caves",
      "/GAME.HTML",
      "/game.html%00",
      "/game.html/",
      "/game.html%20",
      "/__cavalith/",
      "http://127.0.0.1:8123/game.html",
  };
  for (const char* target : refused) {
    // The Host is the accepted one, so the 404 comes from the target and not from the Host check,
    // which would give 403.
    const HttpAnswer answer = Ask(Get(target));
    EXPECT_EQ(answer.Status, 404) << target;
    EXPECT_EQ(answer.File, nullptr) << target;
  }
  // A picture in a subfolder is served from the same site, so the refusals above are not those of
  // a site that answers nothing.
  const HttpAnswer picture = Ask(Get("/caves/b_cave01.png"));
  EXPECT_EQ(picture.Status, 200);
  ASSERT_NE(picture.File, nullptr);
  EXPECT_EQ(picture.File->Body, "bytes of caves/b_cave01.png");
  EXPECT_NE(picture.Head.find("Content-Type: image/png\r\n"), std::string::npos);
}

// Host names match in any case, methods only in capitals. The port must match whole: 81234 begins
// with 8123 and is still refused. "OPTIONS *" gets 405 although "*" has no path, so the method is
// judged before the target.
TEST(AnswerTest, ForeignHostsAndOtherMethodsAreRefused) {
  struct Case {
    std::string head;
    int status;
  } cases[] = {
      {Get("/", "127.0.0.1:8123"), 200},
      {Get("/", "localhost:8123"), 200},
      {Get("/", "LocalHost:8123"), 200},
      {Get("/", "evil.example:8123"), 403},
      {Get("/", "127.0.0.1"), 403},
      {Get("/", "127.0.0.1:8124"), 403},
      {Get("/", "127.0.0.1:81234"), 403},
      {Get("/", "localhost.evil.example:8123"), 403},
      {Get("/", "[::1]:8123"), 403},
      {Get("/", ":8123"), 403},
      {"GET / HTTP/1.1\r\n\r\n", 403},
      {"GET / HTTP/1.0\r\n\r\n", 403},
      {"POST / HTTP/1.1\r\nHost: 127.0.0.1:8123\r\nContent-Length: 3\r\n\r\n", 405},
      {"PUT /game.html HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n\r\n", 405},
      {"DELETE /game.html HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n\r\n", 405},
      {"OPTIONS * HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n\r\n", 405},
      {"get / HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n\r\n", 405},
      {"HEAD / HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n\r\n", 200},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.head).Status, c.status) << c.head;
  // Index 12 is the POST row; a row added above it shifts the index.
  const HttpAnswer post = Ask(cases[12].head);
  EXPECT_TRUE(post.Close);  // its body is never read as a request
  EXPECT_NE(post.Head.find("Allow: GET, HEAD\r\n"), std::string::npos);
}

TEST(AnswerTest, HomeHeadAndValidator) {
  const HttpAnswer home = Ask(Get("/"));
  ASSERT_NE(home.File, nullptr);
  EXPECT_EQ(home.File->Body, "bytes of game.html");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(home.Head.rfind("HTTP/1.1 200 OK\r\n", 0), 0U);
  EXPECT_NE(home.Head.find("Content-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(home.Head.find("Content-Length: 18\r\n"), std::string::npos);
  EXPECT_NE(home.Head.find("ETag: " + ETagOf("bytes of game.html") + "\r\n"), std::string::npos);
  EXPECT_FALSE(home.Close);

  // HEAD announces the 24 bytes a GET would send but carries no file, so no body follows.
  const HttpAnswer head = Ask("HEAD /game_cave01.bmp HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n\r\n");
  EXPECT_EQ(head.File, nullptr);
  EXPECT_NE(head.Head.find("Content-Length: 24\r\n"), std::string::npos);
  EXPECT_NE(head.Head.find("Content-Type: image/bmp\r\n"), std::string::npos);

  // The matching tag stands second in the list, after "x", so comparing the whole header value, or
  // just its first tag, would miss the 304.
  const std::string etag = ETagOf("bytes of game_cave01.bmp");
  const HttpAnswer same =
      Ask("GET /game_cave01.bmp HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n"
          "If-None-Match: \"x\", " +
          etag + "\r\n\r\n");
  EXPECT_EQ(same.Status, 304);
  EXPECT_EQ(same.File, nullptr);
  const HttpAnswer other =
      Ask("GET /game_cave01.bmp HTTP/1.1\r\nHost: 127.0.0.1:8123\r\n"
          "If-None-Match: \"x\"\r\n\r\n");
  EXPECT_EQ(other.Status, 200);

  ServedSite none = GameSite();
  // The page is still in Files; without a Home, "/" has nothing to lead to.
  none.Home.clear();
  EXPECT_EQ(Ask(Get("/"), none).Status, 404);
  // HTTP/1.0 closes without a Connection header, whereas the HTTP/1.1 request above stays open.
  EXPECT_TRUE(Ask("GET / HTTP/1.0\r\nHost: 127.0.0.1:8123\r\n\r\n").Close);
}

TEST(AnswerTest, EventStream) {
  const HttpAnswer events = Ask(Get("/__cavalith/events?g=2"));
  EXPECT_TRUE(events.Events);
  EXPECT_NE(events.Head.find("Content-Type: text/event-stream\r\n"), std::string::npos);
  // The stream has no length known in advance, so none may be announced.
  EXPECT_EQ(events.Head.find("Content-Length"), std::string::npos);
  EXPECT_EQ(TargetQuery("/__cavalith/events?g=2"), "g=2");
  EXPECT_FALSE(Ask(Get("/__cavalith/events", "evil.example:8123")).Events);
}

// Unlike TargetPath, this tidies the name: "./caves//game.html" becomes "caves/game.html", a form
// a request can match. Any ".." is refused, even in "caves/../game.html", which would stay inside
// the folder.
TEST(ServedPathTest, OutputsInsideTheWorkingFolderOnly) {
  struct Case {
    const char* name;
    const char* path;  // nullptr: not served
  } cases[] = {
      {"game.html", "game.html"},
      {"caves/game_cave01.bmp", "caves/game_cave01.bmp"},
      {"./caves//game.html", "caves/game.html"},
      {"a/./b.html", "a/b.html"},
      {"Level #2.html", "Level #2.html"},
      {"../game.html", nullptr},
      {"caves/../game.html", nullptr},
      {"/tmp/game.html", nullptr},
      {"", nullptr},
      {".", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> path = ServedPathOf(c.name);
    if (c.path == nullptr) {
      EXPECT_FALSE(path) << c.name;
    } else {
      EXPECT_EQ(path.value_or("<none>"), c.path) << c.name;
    }
  }
}

TEST(RefuseHeadTest, ClosesTheConnection) {
  // No request is passed, since the head could not be read. The connection must close because
  // without a readable head there is no telling where the next request begins.
  const HttpAnswer answer = RefuseHead(431);
  EXPECT_EQ(answer.Head.rfind("HTTP/1.1 431 Request Header Fields Too Large\r\n", 0), 0U);
  EXPECT_TRUE(answer.Close);
  EXPECT_NE(answer.Head.find("Connection: close\r\n"), std::string::npos);
}

}  // namespace
}  // namespace cavalith
