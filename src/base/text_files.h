// Text input shared by every reader of the program.
#ifndef CAVALITH_BASE_TEXT_FILES_H_
#define CAVALITH_BASE_TEXT_FILES_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/platform.h"

namespace cavalith {

// Opens a file for reading as raw bytes into file; null and the reason when the name holds a
// NUL byte, names a folder, or the file cannot be opened.
Failure OpenInputFile(const std::string& name, std::FILE*& file);

// Reads a text file line by line. A line ends at LF, which is not part of it; a CR right before
// the LF is dropped, any other CR (a last CR with no LF after it too) is an ordinary character.
// Bytes pass unchanged, NUL included. At the end of the file it behaves as a line-by-line reader
// of a text stream: a last line without LF is read and the file is then at its end; after a
// final LF one further read gives an empty line and the end.
// A line costs about its length in memory: it is read straight into the caller's string, which a
// regular file gives the line's whole size at once.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader() = default;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens name (see OpenInputFile); false when it cannot be opened, with failure() telling why.
  // A UTF-8 byte-order mark at the very start is passed over, as if the file began after it; a
  // file that starts with a UTF-16 one (FF FE or FE FF) is refused, Utf16Mark() naming the mark.
  bool Open(const std::string& name);
  // Reads from text held in memory instead of a file, named name in messages (none by default).
  void OpenText(std::string text, std::string name = {});
  void Close();
  bool IsOpen() const { return file_ != nullptr || in_memory_; }

  // The name of the file open (or last opened), as given to Open; empty for text in memory.
  const std::string& Name() const { return name_; }
  // Why the last Open failed: the system's reason ("No such file or directory"), or, for a file
  // refused for its mark, "starts with the UTF-16 byte-order mark FF FE".
  const Failure& failure() const { return failure_; }
  // True when the last Open failed because no file of that name exists.
  bool Missing() const { return missing_; }
  // The UTF-16 mark that the last Open refused ("FF FE" or "FE FF"); empty: none.
  const std::string& Utf16Mark() const { return utf16_mark_; }

  // Reads the next line into line. After the read, AtEnd() tells whether the file has ended.
  void ReadLine(std::string& line);
  // Reads past the next line as ReadLine does, keeping nothing of it.
  void SkipLine();
  // Reads the next line as ReadLine does, keeping only its first keep bytes in line (the rest
  // is passed over as SkipLine does); returns the length of the whole line.
  size_t ReadLineStart(std::string& line, size_t keep);
  // True once a read has met the end of the file.
  bool AtEnd() const { return at_end_; }
  // The line last read, from 1; at the end of the file the file's last line (1 for an empty
  // file); 0 before the first read.
  int64_t LineNumber() const { return line_number_; }

 private:
  bool Fill();                              // refills the buffer; false at the end of the input
  void ReserveLongLine(std::string& line);  // room for the rest of a line past the buffer

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_owner_;
  std::FILE* file_ = nullptr;
  bool in_memory_ = false;
  bool regular_file_ = false;  // a regular file can be scanned ahead and read again
  std::string buffer_;
  size_t pos_ = 0;
  bool at_end_ = false;
  int64_t line_number_ = 0;
  std::string name_;
  Failure failure_;
  bool missing_ = false;
  std::string utf16_mark_;
};

}  // namespace cavalith

#endif  // CAVALITH_BASE_TEXT_FILES_H_
