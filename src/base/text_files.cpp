// Text input.
#include "base/text_files.h"

#include <algorithm>
#include <cstring>

#include "base/platform.h"

namespace cavalith {

namespace {

constexpr size_t kReadChunk = 1 << 16;

// The byte-order marks that an editor may put at the start of a text file.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16MarkLittle = "\xFF\xFE";
constexpr std::string_view kUtf16MarkBig = "\xFE\xFF";

}  // namespace

Failure OpenInputFile(const std::string& name, std::FILE*& file) {
  std::FILE* f = nullptr;
  Failure error = OpenFile(name, "rb", f);
  file = nullptr;
  if (f == nullptr) {
    // Windows refuses to open a folder at all, as if access were denied: said as it is.
    if (error && IsFolder(name)) error = IsAFolderError();
    return error;
  }
  StreamKind kind = StreamKind::kOther;
  error = GetStreamKind(f, kind);
  if (error || kind == StreamKind::kDirectory) {
    std::fclose(f);
    if (!error) error = IsAFolderError();
    return error;
  }
  file = f;
  return error;
}

bool LineReader::Open(const std::string& name) {
  Close();
  name_ = name;
  failure_ = Failure();
  missing_ = false;
  utf16_mark_.clear();
  std::FILE* f = nullptr;
  const Failure error = OpenInputFile(name, f);
  if (f == nullptr) {
    failure_ = error;
    missing_ = IsNoSuchFile(error);
    return false;
  }
  file_owner_.reset(f);
  file_ = f;
  StreamKind kind = StreamKind::kOther;
  regular_file_ = !GetStreamKind(f, kind) && kind == StreamKind::kRegular;
  Fill();  // the first bytes, for the mark
  // The mark is no part of the text, and only at the very start: one further on is bytes.
  const std::string_view start(buffer_.data(), std::min<size_t>(buffer_.size(), 3));
  if (start.starts_with(kUtf8Mark)) {
    pos_ = kUtf8Mark.size();
  } else if (start.starts_with(kUtf16MarkLittle) || start.starts_with(kUtf16MarkBig)) {
    utf16_mark_ = start.starts_with(kUtf16MarkLittle) ? "FF FE" : "FE FF";
    failure_ = Failure("starts with the UTF-16 byte-order mark " + utf16_mark_);
    Close();
    return false;
  }
  return true;
}

void LineReader::OpenText(std::string text, std::string name) {
  Close();
  name_ = std::move(name);
  buffer_ = std::move(text);
  in_memory_ = true;
  // The mark is passed over in memory as in a file.
  if (std::string_view(buffer_).starts_with(kUtf8Mark)) pos_ = kUtf8Mark.size();
}

void LineReader::Close() {
  line_number_ = 0;
  file_owner_.reset();
  file_ = nullptr;
  in_memory_ = false;
  regular_file_ = false;
  buffer_.clear();
  pos_ = 0;
  at_end_ = false;
}

bool LineReader::Fill() {
  if (file_ == nullptr) return false;
  buffer_.resize(kReadChunk);
  const size_t got = std::fread(buffer_.data(), 1, kReadChunk, file_);
  buffer_.resize(got);
  pos_ = 0;
  return got > 0;
}

void LineReader::ReserveLongLine(std::string& line) {
  // A string grown chunk by chunk doubles its room and copies itself each time, which costs up
  // to twice the line for a while. A regular file is scanned ahead for the line's end instead,
  // and read again from here into room of the line's whole size.
  if (!regular_file_) return;
  int64_t resume = 0;
  if (StreamPosition(file_, resume)) return;
  size_t rest = 0;
  while (Fill()) {
    const void* lf = std::memchr(buffer_.data(), '\n', buffer_.size());
    if (lf != nullptr) {
      rest += static_cast<const char*>(lf) - buffer_.data();
      break;
    }
    rest += buffer_.size();
  }
  buffer_.clear();
  pos_ = 0;
  if (SetStreamPosition(file_, resume)) {
    file_ = nullptr;  // the rest cannot be read again: the file ends here
    return;
  }
  line.reserve(line.size() + rest);
}

void LineReader::ReadLine(std::string& line) {
  line.clear();
  if (at_end_) return;
  ++line_number_;
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const size_t available = buffer_.size() - pos_;
    const void* lf = std::memchr(start, '\n', available);
    if (lf != nullptr) {
      const size_t length = static_cast<const char*>(lf) - start;
      line.append(start, length);
      pos_ += length + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return;
    }
    // The line goes on past the buffer: what it holds is part of the line.
    line.append(start, available);
    pos_ = buffer_.size();
    if (line.size() >= kReadChunk && line.size() - available < kReadChunk) {
      ReserveLongLine(line);  // once per line, when it first outgrows the buffer
    }
    if (!Fill()) {
      // The file ends inside this line: the rest is the line, a last CR included.
      // The empty read after a final LF is no line of its own: the last line stays the count.
      if (line.empty() && line_number_ > 1) --line_number_;
      at_end_ = true;
      return;
    }
  }
}

size_t LineReader::ReadLineStart(std::string& line, size_t keep) {
  line.clear();
  if (at_end_) return 0;
  ++line_number_;
  size_t length = 0;  // the bytes of the line so far, a CR before the LF included
  char last = '\0';   // the last of them
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const size_t available = buffer_.size() - pos_;
    const void* lf = std::memchr(start, '\n', available);
    const size_t part = lf != nullptr ? static_cast<const char*>(lf) - start : available;
    if (line.size() < keep) line.append(start, std::min(part, keep - line.size()));
    if (part > 0) last = start[part - 1];
    length += part;
    if (lf != nullptr) {
      pos_ += part + 1;
      if (length > 0 && last == '\r') {
        --length;
        if (line.size() > length) line.pop_back();
      }
      return length;
    }
    pos_ = buffer_.size();
    if (!Fill()) {
      if (length == 0 && line_number_ > 1) --line_number_;  // as ReadLine counts the lines
      at_end_ = true;
      return length;
    }
  }
}

void LineReader::SkipLine() {
  std::string none;
  ReadLineStart(none, 0);
}

}  // namespace cavalith
