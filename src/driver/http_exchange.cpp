// The exchange of the preview server with a browser.
#include "driver/http_exchange.h"

#include <vector>

#include "base/field_scanning.h"
#include "base/platform.h"

namespace cavalith {

namespace {

// The characters of a method or header name (a token).
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// True when match takes one of the comma-separated items of value, each without the blanks
// around it.
template <typename Match>
bool AnyListed(std::string_view value, Match match) {
  while (!value.empty()) {
    const size_t comma = value.find(',');
    if (match(TrimBlanks(value.substr(0, comma)))) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// True when value names option among its comma-separated words (Connection: keep-alive, close).
bool ListHolds(std::string_view value, std::string_view option) {
  return AnyListed(value, [&](std::string_view word) { return SameWord(word, option); });
}

// Reads the request line into request; false when it is not "METHOD TARGET HTTP/1.0|1.1".
bool ReadRequestLine(std::string_view line, HttpRequest& request) {
  const size_t first = line.find(' ');
  if (first == std::string_view::npos) return false;
  const size_t second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(method) || target.empty()) return false;
  for (const char c : target) {
    // Visible ASCII only: no blank, control character or byte above 126 in a target.
    if (c <= ' ' || c > '~') return false;
  }
  if (version == "HTTP/1.1") {
    request.Http10 = false;
  } else if (version == "HTTP/1.0") {
    request.Http10 = true;
  } else {
    return false;
  }
  request.Method = std::string(method);
  request.Target = std::string(target);
  return true;
}

// Reads one header line into request; false when it is no header line or one refused.
bool ReadHeaderLine(std::string_view line, HttpRequest& request, bool& keep_alive) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = line.substr(0, colon);
  if (!IsToken(name)) return false;  // also no blank before the colon, no folded line
  const std::string_view value = TrimBlanks(line.substr(colon + 1));
  for (const char c : value) {
    if ((c < ' ' && c != '\t') || c == 127) return false;
  }
  if (SameWord(name, "Host")) {
    if (request.Host) return false;
    request.Host = std::string(value);
  } else if (SameWord(name, "If-None-Match")) {
    request.IfNoneMatch = std::string(value);
  } else if (SameWord(name, "Content-Length")) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
      return false;
    }
    if (value.find_first_not_of('0') != std::string_view::npos) request.HasBody = true;
  } else if (SameWord(name, "Transfer-Encoding")) {
    request.HasBody = true;
  } else if (SameWord(name, "Connection")) {
    if (ListHolds(value, "close")) request.WantsClose = true;
    if (ListHolds(value, "keep-alive")) keep_alive = true;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

// The status line and the header lines every answer has.
std::string HeadStart(int status) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " ";
  head += ReasonPhrase(status);
  head +=
      "\r\nCache-Control: no-cache\r\nX-Content-Type-Options: nosniff\r\n"
      "Referrer-Policy: no-referrer\r\n";
  return head;
}

void EndHead(HttpAnswer& answer, size_t length) {
  answer.Head += "Content-Length: " + std::to_string(length) + "\r\n";
  answer.Head += answer.Close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
}

// A refusal with a short text of its own as its body.
HttpAnswer Refusal(int status, bool close, bool head_only) {
  HttpAnswer answer;
  answer.Status = status;
  answer.Close = close;
  answer.Head = HeadStart(status);
  if (status == 405) answer.Head += "Allow: GET, HEAD\r\n";
  answer.Head += "Content-Type: text/plain; charset=utf-8\r\n";
  std::string text = std::to_string(status) + " ";
  text += ReasonPhrase(status);
  text += "\n";
  EndHead(answer, text.size());
  if (!head_only) answer.Text = std::move(text);
  return answer;
}

// True when the If-None-Match value names etag (or is "*").
bool MatchesETag(std::string_view value, std::string_view etag) {
  if (TrimBlanks(value) == "*") return true;
  return AnyListed(value, [&](std::string_view one) {
    if (one.substr(0, 2) == "W/") one.remove_prefix(2);
    return one == etag;
  });
}

}  // namespace

HeadState ReadRequestHead(std::string_view data, HttpRequest& request, size_t& head_length) {
  const size_t end = data.find("\r\n\r\n");
  if (end == std::string_view::npos || end + 4 > kMaxRequestHead) {
    if (data.size() >= kMaxRequestHead) return HeadState::kTooLarge;
    // A line feed without its carriage return is bad at once, not only at the end.
    for (size_t i = 0; i < data.size(); ++i) {
      if (data[i] == '\n' && (i == 0 || data[i - 1] != '\r')) return HeadState::kBad;
    }
    return HeadState::kIncomplete;
  }
  request = HttpRequest();
  head_length = end + 4;
  std::string_view rest = data.substr(0, end + 2);  // every line with its CR LF
  bool first = true;
  bool keep_alive = false;
  while (!rest.empty()) {
    const size_t line_end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, line_end);
    rest.remove_prefix(line_end + 2);
    if (line.find('\n') != std::string_view::npos || line.find('\r') != std::string_view::npos) {
      return HeadState::kBad;
    }
    if (first) {
      if (!ReadRequestLine(line, request)) return HeadState::kBad;
      first = false;
    } else if (!ReadHeaderLine(line, request, keep_alive)) {
      return HeadState::kBad;
    }
  }
  // An HTTP/1.0 connection ends after its answer: the few clients that still speak it are
  // tools, not browsers.
  if (request.Http10) request.WantsClose = true;
  return HeadState::kComplete;
}

std::optional<std::string> TargetPath(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  target = target.substr(0, target.find('?'));
  target.remove_prefix(1);
  std::string path;
  path.reserve(target.size());
  for (size_t i = 0; i < target.size(); ++i) {
    if (target[i] == '\0') return std::nullopt;
    if (target[i] != '%') {
      path += target[i];
      continue;
    }
    if (i + 2 >= target.size()) return std::nullopt;
    const int high = HexValue(target[i + 1]);
    const int low = HexValue(target[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char c = static_cast<char>(high * 16 + low);
    if (c == '\0') return std::nullopt;
    path += c;
    i += 2;
  }
  return path;
}

std::string_view TargetQuery(std::string_view target) {
  const size_t question = target.find('?');
  return question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

bool IsServedHost(std::string_view host, uint16_t port) {
  std::string port_text = ":";
  port_text += std::to_string(port);
  if (host.size() <= port_text.size() || host.substr(host.size() - port_text.size()) != port_text) {
    return false;
  }
  const std::string_view name = host.substr(0, host.size() - port_text.size());
  return name == "127.0.0.1" || SameWord(name, "localhost");
}

std::optional<std::string> ServedPathOf(const std::string& name) {
  std::vector<std::string> parts;
  std::string rest = name;
  for (;;) {
    const size_t start = FileNamePartStart(rest);
    const std::string part = rest.substr(start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
    if (start == 0) break;
    // A drive (on Windows "C:") or a separator at the very start: not in the working folder.
    if (rest[start - 1] == ':' || start == 1) return std::nullopt;
    rest.erase(start - 1);
  }
  if (parts.empty()) return std::nullopt;
  std::string path;
  for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
    if (!path.empty()) path += '/';
    path += *part;
  }
  return path;
}

std::string_view MediaTypeOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  const std::string_view end = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (SameWord(end, "bmp")) return "image/bmp";
  if (SameWord(end, "png")) return "image/png";
  if (SameWord(end, "html")) return "text/html; charset=utf-8";
  return "application/octet-stream";
}

std::string ETagOf(std::string_view body) {
  // FNV-1a over the bytes: a validator, not a protection.
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : body) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string etag = "\"";
  for (int shift = 60; shift >= 0; shift -= 4) etag += kDigits[(hash >> shift) & 15];
  etag += '-';
  etag += std::to_string(body.size());
  etag += '"';
  return etag;
}

HttpAnswer AnswerRequest(const HttpRequest& request, const ServedSite& site, uint16_t port) {
  // A body is never read: the connection ends after the answer, so its bytes are no request.
  const bool close = request.WantsClose || request.HasBody;
  const bool head_only = request.Method == "HEAD";
  if (!request.Host || !IsServedHost(*request.Host, port)) return Refusal(403, close, head_only);
  if (request.Method != "GET" && !head_only) return Refusal(405, close, false);
  const std::optional<std::string> path = TargetPath(request.Target);
  if (!path) return Refusal(404, close, head_only);
  if (*path == kEventsPath && !head_only) {
    HttpAnswer answer;
    answer.Events = true;
    answer.Head = HeadStart(200);
    answer.Head += "Content-Type: text/event-stream\r\nConnection: keep-alive\r\n\r\n";
    return answer;
  }
  const std::string& served = path->empty() ? site.Home : *path;
  const auto found = served.empty() ? site.Files.end() : site.Files.find(served);
  if (found == site.Files.end()) return Refusal(404, close, head_only);
  const ServedFile& file = *found->second;
  HttpAnswer answer;
  answer.Close = close;
  const bool unchanged = MatchesETag(request.IfNoneMatch, file.ETag);
  answer.Status = unchanged ? 304 : 200;
  answer.Head = HeadStart(answer.Status);
  answer.Head += "Content-Type: ";
  answer.Head += file.MediaType;
  answer.Head += "\r\nETag: " + file.ETag + "\r\n";
  if (unchanged) {
    answer.Head += answer.Close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    return answer;
  }
  EndHead(answer, file.Body.size());
  if (!head_only) answer.File = found->second;
  return answer;
}

HttpAnswer RefuseHead(int status) { return Refusal(status, true, false); }

}  // namespace cavalith
