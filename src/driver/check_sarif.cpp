// The findings of a check as a SARIF 2.1.0 log.
#include "driver/check_sarif.h"

#include "cavefile/reader_notices.h"
#include "report/message_codes.h"

namespace cavalith {

// Builds the log by joining strings: each finding is appended at once as a finished JSON object,
// and the document around them is written only when the text is asked for, so results keep the
// order of the calls. Names, identifiers and messages all pass through JsonString, which escapes
// quotes and backslashes after Escaped has run, so a backslash that Escaped writes reads back as
// shown text.
std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (const char ch : Escaped(text)) {
    if (ch == '"' || ch == '\\') json += '\\';
    json += ch;
  }
  return json + "\"";
}

std::string FileUri(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string path;
  for (const char ch : name) path += ch == '\\' ? '/' : ch;
  std::string uri;
  const bool drive = path.size() >= 3 && path[1] == ':' && path[2] == '/' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (drive) {
    uri = "file:///";
  } else if (!path.empty() && path[0] == '/') {
    // Two slashes suffice, as the path brings the third.
    uri = "file://";
  }
  for (size_t at = 0; at < path.size(); ++at) {
    // Unsigned, so that a byte of 0x80 or more gives table indexes from 0 to 15: 0xC3 becomes
    // "%C3".
    const unsigned char b = static_cast<unsigned char>(path[at]);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' ||
                            b == '~' || b == '/' || (drive && at == 1);
    if (unreserved) {
      uri += static_cast<char>(b);
    } else {
      uri += '%';
      uri += kHex[b >> 4];
      uri += kHex[b & 0xF];
    }
  }
  return uri;
}

void SarifLog::Add(const std::string& name, std::string_view id, bool error, std::string_view text,
                   int64_t line, int32_t column) {
  // The separator goes before each later result, as JSON allows no comma after the last.
  if (!results_.empty()) results_ += ",\n";
  results_ += "        {\"ruleId\": " + JsonString(id) +
              ", \"level\": " + (error ? "\"error\"" : "\"warning\"") +
              ", \"message\": {\"text\": " + JsonString(text) +
              "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " +
              JsonString(FileUri(name)) + "}, \"region\": {\"startLine\": " + std::to_string(line) +
              ", \"startColumn\": " + std::to_string(column < 1 ? 1 : column) + "}}}]}";
}

std::string SarifLog::Text() const {
  std::string rules;
  // Lists each notice code, found or not; "error-N" identifiers get no entry.
  for (int code = 0; code < kNoticeCount; ++code) {
    if (!rules.empty()) rules += ", ";
    rules += "{\"id\": " + JsonString(NoticeId(static_cast<NoticeCode>(code))) + "}";
  }
  return "{\n"
         "  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n"
         "  \"version\": \"2.1.0\",\n"
         "  \"runs\": [\n"
         "    {\n"
         "      \"tool\": {\"driver\": {\"name\": \"cavalith\", \"version\": \"1.2\", "
         "\"rules\": [" +
         rules +
         "]}},\n"
         "      \"columnKind\": \"unicodeCodePoints\",\n"
         "      \"results\": [\n" +
         results_ + (results_.empty() ? "" : "\n") +
         "      ]\n"
         "    }\n"
         "  ]\n"
         "}\n";
}

}  // namespace cavalith
