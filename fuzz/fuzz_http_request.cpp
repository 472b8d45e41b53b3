// Fuzz target: any bytes as what a browser sends the preview: the head read, the request
// answered from a small fixed site, and the bytes taken as a target and as an output's name.
// Only a file of the site is ever answered with, only at its own path (or "/" for the home page),
// and every answer's head is whole.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "driver/http_exchange.h"

namespace {

using namespace cavalith;

constexpr uint16_t kPort = 8000;

const ServedSite& Site() {
  static const ServedSite site = [] {
    ServedSite made;
    for (const char* name :
         {"game.html", "game_cave01.bmp", "caves/b.html", "caves/b_cave01.png"}) {
      auto file = std::make_shared<ServedFile>();
      file->Body = std::string("bytes of ") + name;
      file->MediaType = MediaTypeOf(name);
      file->ETag = ETagOf(file->Body);
      made.Files[name] = file;
    }
    made.Home = "game.html";
    made.Generation = 1;
    return made;
  }();
  return site;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  HttpRequest request;
  size_t length = 0;
  const HeadState state = ReadRequestHead(bytes, request, length);
  if (state == HeadState::kComplete) {
    Require(length <= bytes.size() && length <= kMaxRequestHead);
    const HttpAnswer answer = AnswerRequest(request, Site(), kPort);
    Require(answer.Head.size() >= 4 && answer.Head.substr(answer.Head.size() - 4) == "\r\n\r\n");
    if (answer.File != nullptr) {
      const std::optional<std::string> path = TargetPath(request.Target);
      Require(path.has_value());
      const std::string& served = path->empty() ? Site().Home : *path;
      const auto found = Site().Files.find(served);
      Require(found != Site().Files.end() && found->second == answer.File);
      Require(request.Host && IsServedHost(*request.Host, kPort));
      Require(request.Method == "GET");
      Require(answer.Head.find("Content-Length: " + std::to_string(answer.File->Body.size()) +
                               "\r\n") != std::string::npos);
    }
  }
  if (const std::optional<std::string> path = TargetPath(bytes)) {
    Require(path->find('\0') == std::string::npos);
  }
  if (const std::optional<std::string> path = ServedPathOf(std::string(bytes))) {
    Require(!path->empty() && path->front() != '/');
    Require(path->find("/../") == std::string::npos && path->rfind("../", 0) != 0 &&
            *path != ".." && (path->size() < 3 || path->substr(path->size() - 3) != "/.."));
  }
  return 0;
}
