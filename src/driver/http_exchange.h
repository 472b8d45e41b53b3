// The exchange of the preview server with a browser, without any socket: a request's head read
// from its bytes, the path of a request found among the served files, the Host checked, the
// response's head built, and the events that tell an open page to load itself again. A request
// only ever reaches a file of the served site by the exact name the site gives it: nothing of a
// request's path is ever handed to the file system.
#ifndef CAVALITH_DRIVER_HTTP_EXCHANGE_H_
#define CAVALITH_DRIVER_HTTP_EXCHANGE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cavalith {

// The longest head of a request (request line and header lines) that is read; a longer one is
// refused (431) without being kept.
inline constexpr size_t kMaxRequestHead = 8192;

// The path at which a page asks to be told of a new conversion (Server-Sent Events).
inline constexpr std::string_view kEventsPath = "__cavalith/events";

// A request's head as read.
struct HttpRequest {
  std::string Method;
  std::string Target;   // as the request line gives it
  bool Http10 = false;  // HTTP/1.0 (otherwise HTTP/1.1)
  std::optional<std::string> Host;
  std::string IfNoneMatch;  // the If-None-Match header's value
  bool HasBody = false;     // a Content-Length above 0 or any Transfer-Encoding
  bool WantsClose = false;  // Connection: close, or HTTP/1.0
};

enum class HeadState {
  kIncomplete,  // no empty line yet, within kMaxRequestHead
  kComplete,    // read into the request; its length in head_length
  kBad,         // not a request of HTTP/1.0 or 1.1 as the standard writes them (400)
  kTooLarge,    // no empty line within kMaxRequestHead (431)
};

// Reads the head of the request at the start of data: a request line "METHOD TARGET
// HTTP/1.x", header lines "Name: value", each ended by CR LF, and an empty line. Anything
// looser (a bare line feed, a folded or nameless header line, blanks before the colon, two Host
// lines, a Content-Length that is no number) is bad: a server that reads a request otherwise
// than a proxy in front of it would be open to smuggling.
HeadState ReadRequestHead(std::string_view data, HttpRequest& request, size_t& head_length);

// The path of a request target among the served names: the target must begin with "/"; its
// query ("?...") is left out, every "%XX" is decoded (a "%" not followed by two hex digits
// makes no path, nor does a NUL byte, raw or decoded) and the "/" at its start taken off. Nothing
// else is changed: "." and ".." segments, backslashes and repeated slashes stay as they are, so
// that they can only match a served name that holds them, and no served name does. Empty: no path
// (the request gets 404).
std::optional<std::string> TargetPath(std::string_view target);

// The query of a request target, after its "?"; empty when it has none.
std::string_view TargetQuery(std::string_view target);

// True when host is exactly "127.0.0.1:PORT" or "localhost:PORT" (in any case) for the port
// served: a page of another site that a name of its own leads here (DNS rebinding) names that
// site as its Host.
bool IsServedHost(std::string_view host, uint16_t port);

// The path at which an output of the run is served, from the name the run made it by: its
// folder parts and its file name joined by "/", "." parts and empty ones left out. None for a
// name that lies outside the working folder: an absolute name, one with a drive, or one with a
// ".." part.
std::optional<std::string> ServedPathOf(const std::string& name);

// The media type of a served file, by the end of its name.
std::string_view MediaTypeOf(std::string_view name);

// A file as it is served: its bytes, its media type and its validator.
struct ServedFile {
  std::string Body;
  std::string_view MediaType;
  std::string ETag;  // in quotes, as the header gives it
};

// The validator of a file's bytes: a strong ETag from their hash and their length.
std::string ETagOf(std::string_view body);

// What the server serves at one time: every file by its path, the page "/" answers, and the
// number of the conversion it comes from.
struct ServedSite {
  std::map<std::string, std::shared_ptr<const ServedFile>> Files;
  std::string Home;  // the path "/" answers with; empty: none
  uint64_t Generation = 0;
};

// The answer to one request.
struct HttpAnswer {
  int Status = 200;
  std::string Head;                        // status line and header lines, the empty line too
  std::shared_ptr<const ServedFile> File;  // the body, unless HEAD or an answer without one
  std::string Text;                        // the body of a refusal
  bool Close = false;                      // the connection ends after the answer
  bool Events = false;                     // the connection goes on as an event stream
};

// Answers a request read whole, in this order: a foreign Host 403 (also when none is given),
// a method other than GET or HEAD 405, the event stream at kEventsPath, then the served file
// at the request's path ("/": the home page) with 200 or, when If-None-Match names its ETag,
// 304; every other path 404. A request with a body is answered and its connection closed.
HttpAnswer AnswerRequest(const HttpRequest& request, const ServedSite& site, uint16_t port);

// The answer to a head that could not be read (status 400 or 431): the connection closes.
HttpAnswer RefuseHead(int status);

// The text of an event that tells a page to load itself again.
inline constexpr std::string_view kReloadEvent = "data: reload\n\n";
// The text of a comment that keeps an idle event stream open.
inline constexpr std::string_view kKeepAliveEvent = ": idle\n\n";

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_HTTP_EXCHANGE_H_
