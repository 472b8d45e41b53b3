// Faults: what a stage raises when it meets an error, with the place where it met it. A fault is
// raised where it is found and reported once, by the run at the top.
#ifndef CAVALITH_REPORT_FAULT_H_
#define CAVALITH_REPORT_FAULT_H_

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/text_files.h"
#include "report/message_codes.h"

namespace cavalith {

// Where a message is about, for the detail line that follows it when MessageDetails is on:
// "FILE:LINE: cave N: WHAT", each part only when known; or, for a file that could not be opened
// or made, "FILE: REASON".
struct MessagePlace {
  std::string File;    // the file being read, as it was named; empty: none (or text in memory)
  int64_t Line = 0;    // its line, from 1; 0: nothing read yet
  int32_t Cave = 0;    // the cave being read or written, from 1; 0: outside caves
  int32_t Column = 0;  // the map column being converted, from 1; 0: none
  // The line that gave the value a message is about, when the reader stands further on (an
  // InitialFill= word converted at the section's tag); 0: the line read. No detail line shows it.
  int64_t SourceLine = 0;
  std::string FaultFile;    // a file that could not be opened or made ...
  std::string FaultReason;  // ... and why; set: the detail line names these instead
};

// The place of a file that could not be opened or made, and why.
inline MessagePlace FileFaultPlace(std::string file, std::string reason) {
  MessagePlace place;
  place.FaultFile = std::move(file);
  place.FaultReason = std::move(reason);
  return place;
}

// An error that ends the conversion: thrown by the stage that meets it, caught by the run.
struct Fault {
  ErrorCode Code;
  std::string What;  // what the detail line says of it, after its place
  MessagePlace Place;
  // Whether the detail line is shown, where the stage that raised the fault knows it better than
  // the settings: a fault of the preferences themselves, whose every line counts.
  std::optional<bool> Details;
};

// Throws the fault.
[[noreturn]] inline void Raise(ErrorCode code, MessagePlace place, std::string_view what = {}) {
  throw Fault{code, std::string(what), std::move(place), std::nullopt};
}

// What the detail line of error 40 says, at the place where the memory ran out.
inline constexpr std::string_view kOutOfMemoryWhat = "not enough memory for the run";

// Error 40 at place. Raised by a reader that ran out of memory, with the little memory that the
// run holds back for its end.
[[noreturn]] inline void RaiseOutOfMemory(MessagePlace place) {
  Raise(ErrorCode::kOutOfMemory, std::move(place), kOutOfMemoryWhat);
}

// Runs stages, the conversion of the game in the cave file name; memory that runs out where no
// reader knows the line (the pictures, the page) is error 40 naming the game's file.
template <typename Stages>
auto WithinMemoryOfGame(const std::string& name, Stages&& stages) -> decltype(stages()) {
  try {
    return stages();
  } catch (const std::bad_alloc&) {
    throw Fault{ErrorCode::kOutOfMemory,
                {},
                FileFaultPlace(name, std::string(kOutOfMemoryWhat)),
                std::nullopt};
  }
}

// The place of the line that file read last.
inline MessagePlace LinePlace(const LineReader& file) {
  MessagePlace place;
  place.File = file.Name();
  place.Line = file.LineNumber();
  return place;
}

// Runs read, which reads file; running out of memory in it is error 40 at the line being read.
template <typename Read>
auto ReadWithinMemory(const LineReader& file, Read&& read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::bad_alloc&) {
    RaiseOutOfMemory(LinePlace(file));
  }
}

}  // namespace cavalith

#endif  // CAVALITH_REPORT_FAULT_H_
