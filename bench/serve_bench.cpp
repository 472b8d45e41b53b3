// Preview benchmark: `cavalith --serve` on the example game in a fresh folder.
//   - Save to page: the cave file saved as editors save it (a new file renamed over the old
//     one), timed until the open page has been told (its event stream says "reload") and has
//     fetched the page and its first picture again, as a browser's reload does; the median of
//     the rounds, against the median time of a plain `cavalith game.bd` run in the same folder
//     (the conversion the preview has to make anyway) as the baseline.
//   - 1,000 requests at once: 1,000 connections opened, each asking for one of the pictures,
//     then every answer read whole; the errors counted, the time taken, and the server's peak
//     resident memory (VmHWM) before and after.
//
//   serve_bench [rounds] [binary]
//
// POSIX only (Linux for the memory figures).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Saves as editors do: a new file, renamed over the old one.
void Save(const fs::path& file, const std::string& text) {
  const fs::path temporary = file.parent_path() / ("." + file.filename().string() + ".new");
  WriteText(temporary, text);
  fs::rename(temporary, file);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const ssize_t sent = ::send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    at += static_cast<size_t>(sent);
  }
  return true;
}

std::string Get(int port, const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: close\r\n\r\n";
}

// One whole answer on a connection that closes after it; its status, 0 when it is not whole.
int Fetch(int port, const std::string& path, std::string* body = nullptr) {
  const int fd = Connect(port);
  if (fd < 0 || !SendAll(fd, Get(port, path))) return 0;
  std::string answer;
  char buffer[65536];
  ssize_t got;
  while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, got);
  ::close(fd);
  const size_t end = answer.find("\r\n\r\n");
  const size_t length_at = answer.find("Content-Length: ");
  if (end == std::string::npos || length_at == std::string::npos) return 0;
  const size_t length = std::stoul(answer.substr(length_at + 16));
  if (answer.size() != end + 4 + length) return 0;
  if (body != nullptr) *body = answer.substr(end + 4);
  return std::atoi(answer.c_str() + 9);
}

// Reads the event stream fd until it has said "reload" once more; false on its end.
bool AwaitReload(int fd, std::string& seen) {
  for (;;) {
    const size_t at = seen.find("data: reload\n\n");
    if (at != std::string::npos) {
      seen.erase(0, at + 14);
      return true;
    }
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    seen.append(buffer, got);
  }
}

long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Times one plain run of the binary on the game in folder, in milliseconds.
double PlainRun(const std::string& binary, const fs::path& folder) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(127);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "r", stdin);
    ::execl(binary.c_str(), binary.c_str(), "game.bd", nullptr);
    _exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return Since(start);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  const std::string binary = argc > 2 ? argv[2] : CAVALITH_BIN_PATH;
  const fs::path resources = CAVALITH_RESOURCES_PATH;
  const fs::path folder = fs::temp_directory_path() / ("serve_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const char* name : {"preferences.txt", "graphics_original.txt", "html_structure.txt"}) {
    fs::copy_file(resources / name, folder / name, fs::copy_options::overwrite_existing);
  }
  const std::string game = ReadText(CAVALITH_GAME_PATH);
  const std::string changed = [&] {
    std::string text = game;
    const size_t at = text.find("Colors=Brown");
    if (at != std::string::npos) text.replace(at, 12, "Colors=Red");
    return text;
  }();
  WriteText(folder / "game.bd", game);

  std::vector<double> plain;
  for (int i = 0; i < std::min(rounds, 11); ++i) plain.push_back(PlainRun(binary, folder));

  // The preview, its console on a pipe until its Serving line.
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
  int console[2];
  if (::pipe(console) != 0) return 1;
  const pid_t server = ::fork();
  if (server == 0) {
    if (::chdir(folder.c_str()) != 0) _exit(127);
    ::dup2(console[1], 1);
    ::close(console[0]);
    std::freopen("/dev/null", "r", stdin);
    ::execl(binary.c_str(), binary.c_str(), "--serve", "--port", "0", "game.bd", nullptr);
    _exit(127);
  }
  ::close(console[1]);
  std::string shown;
  int port = 0;
  char buffer[4096];
  while (port == 0) {
    const ssize_t got = ::read(console[0], buffer, sizeof buffer);
    if (got <= 0) {
      std::fprintf(stderr, "the preview ended:\n%s\n", shown.c_str());
      return 1;
    }
    shown.append(buffer, got);
    const size_t at = shown.find("Serving http://127.0.0.1:");
    if (at != std::string::npos && shown.find('\n', at) != std::string::npos) {
      port = std::atoi(shown.c_str() + at + 25);
    }
  }
  // The console is read on, so that the preview never waits for its pipe.
  const pid_t drain = ::fork();
  if (drain == 0) {
    while (::read(console[0], buffer, sizeof buffer) > 0) {
    }
    _exit(0);
  }
  ::close(console[0]);

  std::string page;
  Fetch(port, "/", &page);
  const size_t src = page.find("src=\"");
  const std::string first_picture = "/" + page.substr(src + 5, page.find('"', src + 5) - src - 5);

  // Save to page.
  const int events = Connect(port);
  std::string seen;
  SendAll(events, "GET /__cavalith/events?g=0 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\n\r\n");
  AwaitReload(events, seen);  // g=0 is older than any site: told at once
  std::vector<double> latencies;
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    const Clock::time_point start = Clock::now();
    Save(folder / "game.bd", round % 2 == 0 ? changed : game);
    if (!AwaitReload(events, seen) || Fetch(port, "/") != 200 ||
        Fetch(port, first_picture) != 200) {
      ++failed;
      continue;
    }
    latencies.push_back(Since(start));
    ::usleep(100000);
  }
  ::close(events);
  const long before = PeakKilobytes(server);

  // 1,000 requests at once.
  constexpr int kRequests = 1000;
  std::vector<std::string> pictures;
  for (size_t at = page.find("src=\""); at != std::string::npos; at = page.find("src=\"", at + 1)) {
    pictures.push_back("/" + page.substr(at + 5, page.find('"', at + 5) - at - 5));
  }
  const Clock::time_point start = Clock::now();
  std::vector<pollfd> polled;
  std::vector<std::string> answers(kRequests);
  int errors = 0;
  for (int i = 0; i < kRequests; ++i) {
    const int fd = Connect(port);
    if (fd < 0 || !SendAll(fd, Get(port, pictures[i % pictures.size()]))) {
      ++errors;
      if (fd >= 0) ::close(fd);
      polled.push_back({-1, 0, 0});
      continue;
    }
    polled.push_back({fd, POLLIN, 0});
  }
  size_t open = 0;
  for (const pollfd& p : polled) open += p.fd >= 0 ? 1 : 0;
  std::vector<char> chunk(1 << 16);
  while (open > 0) {
    if (::poll(polled.data(), polled.size(), 10000) <= 0) break;
    for (size_t i = 0; i < polled.size(); ++i) {
      if (polled[i].fd < 0 || polled[i].revents == 0) continue;
      const ssize_t got = ::recv(polled[i].fd, chunk.data(), chunk.size(), 0);
      if (got > 0) {
        answers[i].append(chunk.data(), got);
        continue;
      }
      ::close(polled[i].fd);
      polled[i].fd = -1;
      --open;
    }
  }
  size_t bytes = 0;
  for (const std::string& answer : answers) {
    bytes += answer.size();
    const size_t end = answer.find("\r\n\r\n");
    const size_t length_at = answer.find("Content-Length: ");
    if (answer.rfind("HTTP/1.1 200 ", 0) != 0 || end == std::string::npos ||
        length_at == std::string::npos ||
        answer.size() != end + 4 + std::stoul(answer.substr(length_at + 16))) {
      ++errors;
    }
  }
  const double burst = Since(start);
  const long after = PeakKilobytes(server);

  ::kill(server, SIGINT);
  int status = 0;
  ::waitpid(server, &status, 0);
  ::waitpid(drain, nullptr, 0);
  fs::remove_all(folder);

  const double latency = Median(latencies);
  const double baseline = Median(plain);
  std::printf(
      "save to page (median of %zu rounds, %d failed): %.1f ms; a plain run: %.1f ms;"
      " ratio %.2f\n",
      latencies.size(), failed, latency, baseline, baseline > 0 ? latency / baseline : 0);
  std::printf("%d picture requests at once: %d errors, %.0f ms, %.1f MB answered\n", kRequests,
              errors, burst, bytes / 1e6);
  std::printf("server peak memory: %.1f MB before the requests, %.1f MB after (ratio %.2f)\n",
              before / 1024.0, after / 1024.0, before > 0 ? double(after) / before : 0);
  std::printf("ended by %s\n",
              WIFSIGNALED(status) && WTERMSIG(status) == SIGINT ? "SIGINT" : "something else");
  return errors == 0 && failed == 0 ? 0 : 1;
}
