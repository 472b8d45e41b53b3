// Text input.
#include "driver/text_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "driver/messages.h"

namespace cavalith {

namespace {

constexpr size_t kReadChunk = 1 << 16;

bool HoldsNul(const std::string& name) { return name.find('\0') != std::string::npos; }

}  // namespace

std::FILE* OpenInputFile(const std::string& name) {
  if (HoldsNul(name)) {
    errno = EINVAL;
    return nullptr;
  }
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) {
    // Windows refuses to open a folder at all, as if access were denied: said as it is.
    const int reason = errno;
    std::error_code ignored;
    errno = std::filesystem::is_directory(name, ignored) ? EISDIR : reason;
    return nullptr;
  }
  struct stat st;
  if (::fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    const int reason = S_ISDIR(st.st_mode) ? EISDIR : errno;
    std::fclose(f);
    errno = reason;
    return nullptr;
  }
  return f;
}

bool LineReader::Open(const std::string& name) {
  Close();
  std::FILE* f = OpenInputFile(name);
  if (f == nullptr) {
    NoteFileFault(name, errno);
    return false;
  }
  file_owner_.reset(f);
  file_ = f;
  EnterFile(this, name);
  return true;
}

LineReader::~LineReader() {
  // Only the pointer is let go: the place's texts may be gone already when the program ends.
  if (MessagePlace.Reader == this) MessagePlace.Reader = nullptr;
}

void LineReader::OpenText(std::string text) {
  Close();
  buffer_ = std::move(text);
  in_memory_ = true;
  EnterFile(this, "");
}

void LineReader::Close() {
  LeaveFile(this);
  line_number_ = 0;
  file_owner_.reset();
  file_ = nullptr;
  in_memory_ = false;
  buffer_.clear();
  pos_ = 0;
  at_end_ = false;
}

bool LineReader::Fill() {
  if (file_ == nullptr) return false;
  buffer_.erase(0, pos_);
  pos_ = 0;
  size_t old = buffer_.size();
  buffer_.resize(old + kReadChunk);
  size_t got = std::fread(&buffer_[old], 1, kReadChunk, file_);
  buffer_.resize(old + got);
  return got > 0;
}

void LineReader::ReadLine(std::string& line) {
  line.clear();
  if (at_end_) return;
  ++line_number_;
  size_t scanned = pos_;
  for (;;) {
    const char* start = buffer_.data() + scanned;
    const void* lf = std::memchr(start, '\n', buffer_.size() - scanned);
    if (lf != nullptr) {
      size_t end = static_cast<const char*>(lf) - buffer_.data();
      size_t stop = (end > pos_ && buffer_[end - 1] == '\r') ? end - 1 : end;
      line.assign(buffer_, pos_, stop - pos_);
      pos_ = end + 1;
      return;
    }
    scanned = buffer_.size();
    size_t before = pos_;
    if (!Fill()) {
      // The file ends inside this line: the rest is the line, a last CR included.
      line.assign(buffer_, pos_, buffer_.size() - pos_);
      // The empty read after a final LF is no line of its own: the last line stays the count.
      if (line.empty() && line_number_ > 1) --line_number_;
      pos_ = buffer_.size();
      at_end_ = true;
      return;
    }
    scanned -= before;  // Fill moved the unread text to the start of the buffer
  }
}

}  // namespace cavalith
