// The preview (--serve) of the real binary: its outputs on disk those of a run, only they served
// over raw requests, a save converted again, a port in use, the usage mistakes, Ctrl+C.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace cavalith_e2e {
namespace {

namespace fs = std::filesystem;

// The console of a program that Start started in dir, so far.
std::string StartedConsole(const WorkDir& dir) {
  std::ifstream in(dir.path().parent_path() / (dir.path().filename().string() + ".stdout"),
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits for the preview's Serving line; its port, 0 when it does not come within 30 s.
int AwaitPort(const WorkDir& dir) {
  const std::string line = "Serving http://127.0.0.1:";
  for (int i = 0; i < 300; ++i) {
    const std::string console = StartedConsole(dir);
    const size_t at = console.find(line);
    if (at != std::string::npos && console.find(" (Ctrl+C ends)\n", at) != std::string::npos) {
      return std::stoi(console.substr(at + line.size()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

// Sends request as it stands on a new connection and reads the answer until the server closes.
std::string Raw(int port, const std::string& request) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "(no connection)";
  }
  send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[65536];
  ssize_t got;
  while ((got = recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, got);
  close(fd);
  return answer;
}

std::string Get(int port, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: close\r\n\r\n";
}

int StatusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : 0;
}

std::string BodyOf(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? "" : answer.substr(end + 4);
}

std::string WithRedColors(const std::string& game) {
  std::string text = game;
  text.replace(text.find("Colors=Brown"), 12, "Colors=Red");
  return text;
}

class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (WorkDir* dir : {&served_, &plain_}) {
      dir->CopyResources();
      dir->CopyFromSource("examples/crystal_depths.bd", "game.bd");
    }
  }
  // Ends the preview by Ctrl+C: it must end by the signal at once, nothing on standard error.
  void Interrupt(int pid) {
    kill(pid, SIGINT);
    const RunResult result = served_.Wait(pid, 5);
    EXPECT_EQ(result.signal, SIGINT);
    EXPECT_EQ(result.errors, "");
  }

  WorkDir served_;
  WorkDir plain_;
};

TEST_F(ServeTest, ServesTheOutputsOfARunAndOnlyThem) {
  const int pid = served_.Start({"--serve", "--port", "0", "game.bd"});
  const int port = AwaitPort(served_);
  ASSERT_NE(port, 0) << StartedConsole(served_);
  ASSERT_EQ(plain_.Run({"game.bd"}).status, 0);
  // On disk, the bytes a run writes; served, the same bytes, the page with its panel added.
  const std::string page = plain_.Read("game.html");
  EXPECT_EQ(served_.Read("game.html"), page);
  const std::string picture = plain_.Read("game_cave01_level1.bmp");
  EXPECT_EQ(served_.Read("game_cave01_level1.bmp"), picture);
  const std::string served_picture = Raw(port, Get(port, "/game_cave01_level1.bmp"));
  EXPECT_EQ(StatusOf(served_picture), 200);
  EXPECT_EQ(BodyOf(served_picture), picture);
  EXPECT_NE(served_picture.find("Content-Type: image/bmp\r\n"), std::string::npos);
  EXPECT_NE(served_picture.find("ETag: \""), std::string::npos);
  const std::string home = BodyOf(Raw(port, Get(port, "/")));
  const size_t body = page.find("<body>") + 6;
  EXPECT_EQ(home.substr(0, body), page.substr(0, body));
  EXPECT_NE(home.find("<aside id=\"cavalith-serve\""), std::string::npos);
  EXPECT_NE(home.find("new EventSource("), std::string::npos);
  EXPECT_EQ(home.substr(home.size() - (page.size() - body)), page.substr(body));

  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  const struct {
    std::string request;
    int status;
  } table[] = {
      {Get(port, "/game.bd"), 404},
      {Get(port, "/preferences.txt"), 404},
      {Get(port, "/Cavalith_v1-2.log"), 404},
      {Get(port, "/../game.html"), 404},
      {Get(port, "/%2e%2e/game.html"), 404},
      {Get(port, "/..%2fgame.html"), 404},
      {Get(port, "/..\\game.html"), 404},
      {Get(port, "//etc/passwd"), 404},
      {Get(port, "/etc/passwd"), 404},
      {Get(port, served_.path().string() + "/game.html"), 404},
      {Get(port, "/./game.html"), 404},
      {Get(port, "/link/passwd"), 404},
      {"POST / HTTP/1.1\r\n" + host + "Content-Length: 0\r\nConnection: close\r\n\r\n", 405},
      {"DELETE /game.html HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", 405},
      {"GET / HTTP/1.1\r\nHost: evil.example:" + std::to_string(port) +
           "\r\nConnection: close\r\n\r\n",
       403},
      {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", 403},
      {"HEAD /game.html HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", 200},
  };
  fs::create_directory_symlink("/etc", served_.path() / "link");
  for (const auto& c : table) EXPECT_EQ(StatusOf(Raw(port, c.request)), c.status) << c.request;
  Interrupt(pid);
}

TEST_F(ServeTest, ASaveIsConvertedAgainAndAnInterruptionLeavesEveryOutputWhole) {
  const int pid = served_.Start({"--serve", "--port", "0", "game.bd"});
  const int port = AwaitPort(served_);
  ASSERT_NE(port, 0) << StartedConsole(served_);
  const std::string before = BodyOf(Raw(port, Get(port, "/game_cave01_level1.bmp")));
  // Saved as editors save: a new file renamed over the old one.
  const std::string changed = WithRedColors(served_.Read("game.bd"));
  served_.Write(".game.bd.new", changed);
  fs::rename(served_.path() / ".game.bd.new", served_.path() / "game.bd");
  std::string after = before;
  for (int i = 0; i < 100 && after == before; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    after = BodyOf(Raw(port, Get(port, "/game_cave01_level1.bmp")));
  }
  EXPECT_NE(after, before);
  plain_.Write("game.bd", changed);
  ASSERT_EQ(plain_.Run({"game.bd"}).status, 0);
  EXPECT_EQ(after, plain_.Read("game_cave01_level1.bmp"));
  EXPECT_EQ(served_.Read("game.html"), plain_.Read("game.html"));

  // Interrupted in the middle of the next conversion: the outputs are those of one run or the
  // other, each whole, and no temporary file is left.
  served_.Write("game.bd", served_.Read("game.bd") + "\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Interrupt(pid);
  for (const fs::directory_entry& entry : fs::directory_iterator(served_.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    if (entry.path().extension() == ".bmp") ExpectCompletePicture(served_.Read(name), name);
  }
  EXPECT_NE(served_.Read("game.html").find("</html>"), std::string::npos);
}

// A picture that cannot be written (its name taken by a folder, as a full disk would fail it):
// the error on the served page, the last good picture still served; once it can be written, the
// next save serves the new one.
TEST_F(ServeTest, AFailingOutputIsServedAsTheLastGoodOne) {
  const int pid = served_.Start({"--serve", "--port", "0", "game.bd"});
  const int port = AwaitPort(served_);
  ASSERT_NE(port, 0) << StartedConsole(served_);
  const std::string picture = "/game_cave01_level1.bmp";
  const std::string good = BodyOf(Raw(port, Get(port, picture)));
  fs::remove(served_.path() / "game_cave01_level1.bmp");
  fs::create_directory(served_.path() / "game_cave01_level1.bmp");
  const auto await_generation = [&](const std::string& generation) {
    std::string home;
    for (int i = 0; i < 100; ++i) {
      home = BodyOf(Raw(port, Get(port, "/")));
      if (home.find("var cavalithGeneration = " + generation + ";") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return home;
  };
  served_.Write("game.bd", WithRedColors(served_.Read("game.bd")));
  const std::string failed = await_generation("2");
  EXPECT_NE(failed.find("Error: Creation of BMP pic failed!"), std::string::npos) << failed;
  EXPECT_EQ(BodyOf(Raw(port, Get(port, picture))), good);
  fs::remove(served_.path() / "game_cave01_level1.bmp");
  served_.Write("game.bd", served_.Read("game.bd") + "\n");
  const std::string mended = await_generation("3");
  EXPECT_EQ(mended.find("Error: "), std::string::npos);
  const std::string red = BodyOf(Raw(port, Get(port, picture)));
  EXPECT_NE(red, good);
  EXPECT_EQ(red, served_.Read("game_cave01_level1.bmp"));
  Interrupt(pid);
}

// Without a page of the run's (MakeHTML off), "/" shows every picture on a page of the preview's
// own, which is no file on disk.
TEST_F(ServeTest, WithoutAPageTheHomeShowsThePictures) {
  served_.Write("preferences.txt", served_.Read("preferences.txt") + "\nMakeHTML=off\n");
  const int pid = served_.Start({"--serve", "--port", "0", "game.bd"});
  const int port = AwaitPort(served_);
  ASSERT_NE(port, 0) << StartedConsole(served_);
  const std::string home = BodyOf(Raw(port, Get(port, "/")));
  EXPECT_NE(home.find("<img src=\"/game_cave01_level1.bmp\""), std::string::npos) << home;
  EXPECT_NE(home.find("<img src=\"/game_cave16_level1.bmp\""), std::string::npos);
  EXPECT_FALSE(served_.Exists("game.html"));
  EXPECT_EQ(StatusOf(Raw(port, Get(port, "/game.html"))), 404);
  Interrupt(pid);
}

TEST_F(ServeTest, APortInUseIsAnErrorThatNamesIt) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const RunResult result = served_.Run({"--serve", "--port", port, "game.bd"});
  close(fd);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.console, "Error: Cannot serve on the port given!\n127.0.0.1:" + port +
                                ": Address already in use\nPress ENTER to exit.\n");
  EXPECT_FALSE(served_.Exists("Cavalith_v1-2.log"));
  EXPECT_FALSE(served_.Exists("game.html"));
}

TEST_F(ServeTest, MistakesInItsArgumentsShowItsUsage) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--serve"},
                                               {"--serve", "--port", "70000", "game.bd"},
                                               {"--serve", "--port", "x", "game.bd"},
                                               {"--serve", "--port"}}) {
    const RunResult result = served_.Run(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.console.rfind("Usage: cavalith --serve [--port N] NAME...\n", 0), 0U);
    EXPECT_FALSE(served_.Exists("Cavalith_v1-2.log"));
  }
}

}  // namespace
}  // namespace cavalith_e2e
