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

// Opens a file for reading as raw bytes. Returns null, with error saying why, when the name
// holds a NUL byte, names a folder, or the file cannot be opened.
std::FILE* OpenInputFile(const std::string& name, SystemError& error);

// Makes every LineReader::Open of name read a copy of text instead of the file, until the next
// call: tests and fuzz targets feed a stage its input from memory, without a file per input.
// An empty name ends it.
void SetInputTextForTest(const std::string& name, std::string_view text);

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
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens name (see OpenInputFile, and SetInputTextForTest); false when it cannot be opened. The
  // open file becomes the place of messages (EnterFile); a file that cannot be opened is noted
  // with its reason. A UTF-8 byte-order mark at the very start is passed over, as if the file
  // began after it; a file that starts with a UTF-16 one (FF FE or FE FF) ends the run with
  // error 42, noted with the file's name.
  bool Open(const std::string& name);
  // Opens name as Open does, but refuses a file in UTF-16 (false) instead of ending the run; a
  // file that cannot be opened is noted as by Open.
  bool OpenUnlessUtf16(const std::string& name);
  // Why the last Open or OpenUnlessUtf16 could not open its file; none when it could, or when
  // what failed was the file's contents.
  SystemError OpenFailure() const { return open_error_; }
  // Reads from text held in memory instead of a file (tests and fuzzing), a place without name.
  void OpenText(std::string text);
  void Close();
  bool IsOpen() const { return file_ != nullptr || in_memory_; }

  // Reads the next line into line. After the read, AtEnd() tells whether the file has ended.
  void ReadLine(std::string& line);
  // True once a read has met the end of the file.
  bool AtEnd() const { return at_end_; }
  // The line last read, from 1; at the end of the file the file's last line (1 for an empty
  // file); 0 before the first read.
  int64_t LineNumber() const { return line_number_; }

 private:
  // Opens name; passes over a UTF-8 mark at its start; false, the reader closed, when it cannot
  // be opened or starts with a UTF-16 mark (then *utf16 holds the mark's bytes as text).
  bool OpenChecked(const std::string& name, std::string* utf16);
  bool Fill();                              // refills the buffer; false at the end of the input
  void ReserveLongLine(std::string& line);  // room for the rest of a line past the buffer

  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, FileCloser> file_owner_;
  std::FILE* file_ = nullptr;
  bool in_memory_ = false;
  bool regular_file_ = false;  // a regular file can be scanned ahead and read again
  SystemError open_error_;     // see OpenFailure
  std::string buffer_;
  size_t pos_ = 0;
  bool at_end_ = false;
  int64_t line_number_ = 0;
};

}  // namespace cavalith

#endif  // CAVALITH_BASE_TEXT_FILES_H_
