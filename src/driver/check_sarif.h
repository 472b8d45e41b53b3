// The findings of a check as a SARIF 2.1.0 log, the form that code-scanning services and editors
// read.
#ifndef CAVALITH_DRIVER_CHECK_SARIF_H_
#define CAVALITH_DRIVER_CHECK_SARIF_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace cavalith {

class SarifLog {
 public:
  // A finding of the file name (as it was given): its identifier, whether it is an error, its
  // text, its line and its column in characters (both from 1).
  void Add(const std::string& name, std::string_view id, bool error, std::string_view text,
           int64_t line, int32_t column);
  // The whole log, one JSON document with a line end after it.
  std::string Text() const;

 private:
  std::string results_;
};

// text as a JSON string, quotes included; as Escaped shows it, so it is valid UTF-8.
std::string JsonString(std::string_view text);

// A file's name as a URI reference: "/" between folders, every byte but the unreserved ones and
// "/" percent-encoded, an absolute name as a file: URI.
std::string FileUri(const std::string& name);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_CHECK_SARIF_H_
