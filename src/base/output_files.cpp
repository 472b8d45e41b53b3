// Output files.
#include "base/output_files.h"

#include <algorithm>
#include <cstring>

namespace cavalith {

namespace {

// Why a regular file found at a place cannot be replaced by a new file beside it.
Failure NewFileFault(Failure reason) {
  // The file itself may be writable, but it is never written in place: a cut-off file would
  // be all that an interruption or a full disk left.
  if (IsAccessDenied(reason)) return Failure(kFolderRefusesReason, reason.Code());
  return reason;
}

// The failure of the stream call that has just failed (LastStreamError), taken at once; one
// that left the system's code for none is a failure all the same, in the system's words.
Failure StreamFailure() {
  const Failure failure = LastStreamError();
  return failure ? failure : Failure(FailureReason(failure));
}

// Looks at name once and makes the new file for it; the reason when it cannot (none: made).
// Devices and pipes are opened in place. check_outputs: refused over the files this run made.
// For the log (check_outputs false) a link at its name is replaced, never what it leads to.
Failure MakeFileFor(const RunFiles& files, const std::string& name, bool check_outputs,
                    OutputTurn turn, FilePlace& place, NewFile& made) {
  if (Failure look = LookAtName(name, place, !check_outputs); look) return look;
  if (place.Kind == FileKind::kForeignLink) return Failure(kForeignLinkReason);
  if (place.Kind == FileKind::kForeignSpecial) return Failure(kForeignSpecialReason);
  if (place.Kind != FileKind::kNone && !(place.Kind == FileKind::kLink && place.Id.Index == 0)) {
    // Never over an input, the log, or a file this run has written already.
    if (Failure refusal = files.Refusal(place.Id, check_outputs); refusal) return refusal;
  }
  switch (place.Kind) {
    case FileKind::kDirectory: return IsAFolderError();
    case FileKind::kOther: {
      // A device or a pipe is written in place: nothing is created beside it or renamed over it.
      made = NewFile();
      if (turn == OutputTurn::kAhead) return Failure();  // opened in its turn only
      Failure error = OpenInPlace(place, made.File);
      made.Id = place.Id;
      return error;
    }
    case FileKind::kRegular:
      // A write-protected file stays as it is.
      if (!IsPlaceWritable(place)) return AccessDeniedError();
      return NewFileFault(CreateFileBeside(place, made));
    case FileKind::kNone:
    case FileKind::kLink:
    case FileKind::kForeignLink:
    case FileKind::kForeignSpecial: break;
  }
  return CreateFileBeside(place, made);
}

}  // namespace

void RunFiles::AddInput(const std::string& name) {
  Input input;
  input.name = name;
  input.known = GetFileId(name, input.id);
  std::lock_guard<std::mutex> lock(mutex_);
  inputs_.push_back(std::move(input));
}

bool RunFiles::IsInput(const std::string& name) const {
  FileId id;
  return GetFileId(name, id) && Refusal(id, false).Text() == kInputFileReason;
}

Failure RunFiles::Refusal(const FileId& id, bool check_outputs) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Input& input : inputs_) {
    if (!input.known) input.known = GetFileId(input.name, input.id);
    if (input.known && input.id == id) return Failure(kInputFileReason);
  }
  if (!check_outputs) return Failure();
  // The log is held open for the whole run, and the earlier log keeps its name until the run's
  // takes it: neither number can go to another file meanwhile.
  if (std::find(log_ids_.begin(), log_ids_.end(), id) != log_ids_.end()) {
    return Failure(kLogReason);
  }
  const auto made = made_.find(id);
  FileId now;
  if (made != made_.end() && GetFileId(made->second, now) && now == id) {
    return Failure(kEarlierOutputReason);
  }
  return Failure();
}

RunFiles::RunFiles() : budget_(LimitsFor(UsableProcessorCount())) {}

TurnAhead TurnAhead::Take(RunFiles& files) {
  TurnAhead turn;
  if (files.Budget().TryTakeOutputAhead()) turn.files_ = &files;
  return turn;
}

TurnAhead& TurnAhead::operator=(TurnAhead&& other) noexcept {
  if (this != &other) {
    Return();
    files_ = other.files_;
    other.files_ = nullptr;
  }
  return *this;
}

void TurnAhead::Return() {
  if (files_ == nullptr) return;
  files_->Budget().ReturnOutputAhead();
  files_ = nullptr;
}

void RunFiles::AddMade(const FileId& id, const std::string& name, bool is_log) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (is_log) {
    log_ids_.push_back(id);
  } else {
    made_[id] = name;
  }
}

std::vector<std::string> RunFiles::InputNames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> names;
  for (const Input& input : inputs_) names.push_back(input.name);
  return names;
}

std::vector<std::pair<std::string, FileId>> RunFiles::Made() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<std::string, FileId>> made;
  for (const auto& [id, name] : made_) made.emplace_back(name, id);
  return made;
}

OutputFile::OutputFile(RunFiles& files, std::string name, OutputBuffering buffering,
                       OutputTurn turn)
    : files_(files), name_(std::move(name)), turn_(turn) {
  if (turn_ == OutputTurn::kInTurn) {
    files_.Budget().TakeOutput();
    holds_output_ = true;
  }
  if (Failure failure = MakeFileFor(files_, name_, true, turn_, place_, made_); failure) {
    Failed(std::move(failure));
    return;
  }
  file_ = made_.File;
  if (file_ == nullptr) return;  // a device or a pipe, not opened ahead of its turn
  // The chunks of a picture are large already; unbuffered, each goes out as one write.
  if (buffering == OutputBuffering::kUnbuffered) std::setvbuf(file_, nullptr, _IONBF, 0);
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Failed(Failure failure) {
  if (!failure_) failure_ = failure ? std::move(failure) : StreamFailure();
  Discard();
  return false;
}

void OutputFile::Fail(std::string_view reason) { Failed(Failure(reason)); }

void OutputFile::Discard() {
  DiscardNewFile(place_, made_);
  file_ = nullptr;
  ReleasePlace(place_);
  ReturnOutput();
}

void OutputFile::ReturnOutput() {
  if (!holds_output_) return;
  holds_output_ = false;
  files_.Budget().ReturnOutput();
}

bool OutputFile::Write(const char* data, size_t size) {
  if (file_ == nullptr) return false;
  if (size == 0 || std::fwrite(data, 1, size, file_) == size) return true;
  return Failed(StreamFailure());  // the reason of the write that failed, taken at once
}

void OutputFile::Reserve(uint64_t size) {
  if (file_ != nullptr && place_.Kind != FileKind::kOther) ReserveFileSpace(made_, size);
}

bool OutputFile::Commit() {
  std::FILE* file = file_;
  if (file == nullptr) return false;
  if (place_.Kind == FileKind::kOther) {
    file_ = nullptr;
    made_.File = nullptr;
    const bool written = !std::ferror(file);
    if (std::fclose(file) != 0) return Failed(StreamFailure());
    if (!written) return Failed(StreamFailure());
  } else {
    // Named once every byte is out. A temporary name is closed first, as a close that fails
    // has lost the end of the file; an unnamed file needs its handle for its name.
    if (std::fflush(file) != 0) return Failed(StreamFailure());
    if (std::ferror(file)) return Failed(StreamFailure());
    FileId now;
    if (turn_ == OutputTurn::kAhead && GetPlaceFileId(place_, now) && !(now == place_.Id)) {
      // Made ahead: the name's entry has changed since the look, perhaps to an output of this
      // run that a link led to; never replaced, as it would not have been made in its turn.
      if (Failure refusal = files_.Refusal(now, true); refusal) return Failed(std::move(refusal));
    }
    if (!made_.Unnamed) {
      file_ = nullptr;
      made_.File = nullptr;
      if (std::fclose(file) != 0) return Failed(StreamFailure());
    }
    if (Failure error = PutInPlace(place_, made_); error) {
      return Failed(std::move(error));
    }
    if (made_.File != nullptr) {
      file_ = nullptr;
      made_.File = nullptr;
      if (std::fclose(file) != 0) return Failed(StreamFailure());
    }
    RemoveStaleTemporaries(place_);
    files_.AddMade(made_.Id, name_, false);
  }
  made_ = NewFile();
  ReleasePlace(place_);
  ReturnOutput();
  return true;
}

bool LogFile::Make(RunFiles& files, const std::string& name) {
  Discard();
  failure_ = Failure();
  in_place_ = false;
  name_ = name;
  // The log's slot of the cleanup table, held until it has its name, is one of the few that the
  // run's budget leaves beside its outputs.
  files.Budget().TakeOutput();
  failure_ = MakeFileFor(files, name, false, OutputTurn::kInTurn, place_, made_);
  files.Budget().ReturnOutput();
  if (!failure_) {
    in_place_ = place_.Kind == FileKind::kOther;
    if (place_.Kind == FileKind::kNone) {
      // Nothing earlier to keep: in place at once.
      if (Failure error = PutInPlace(place_, made_); error) {
        failure_ = std::move(error);
      } else {
        in_place_ = true;
      }
    }
  }
  if (failure_) {
    Discard();
    return false;
  }
  file_ = made_.File;
  files.AddMade(made_.Id, name, true);
  // Until Commit the name leads to the earlier log: an output led there is refused as the log,
  // which would replace it.
  if (!in_place_ && place_.Id.Index != 0) files.AddMade(place_.Id, name, true);
  return true;
}

bool LogFile::Write(std::string_view text, bool line_end) {
  if (file_ == nullptr) return false;
  if ((text.empty() || std::fwrite(text.data(), 1, text.size(), file_) == text.size()) &&
      (!line_end || std::fputc('\n', file_) != EOF) && std::fflush(file_) == 0) {
    return true;
  }
  if (place_.Kind == FileKind::kOther) {
    // A device or a pipe that the log's name leads to is the user's own choice of where the
    // lines go (/dev/null, say): written through, what it refuses unnoticed.
    std::clearerr(file_);
    return true;
  }
  return Failed(StreamFailure());  // taken at once, before any other call
}

bool LogFile::Commit() {
  std::FILE* file = file_;
  if (file == nullptr) return !failure_ && !name_.empty();
  file_ = nullptr;
  made_.File = nullptr;
  // Every byte is out at each line's end; a close that fails has lost some all the same.
  if (place_.Kind == FileKind::kOther) {
    std::fclose(file);  // written through, as every line was
    Discard();
    return true;
  }
  if (in_place_) {
    const bool written = !std::ferror(file);
    if (std::fclose(file) != 0 || !written) return Failed(StreamFailure());
    Discard();
    return true;
  }
  if (!made_.Unnamed) {
    // A temporary name is closed before the rename, as an output is.
    if (std::fclose(file) != 0) return Failed(StreamFailure());
    file = nullptr;
  } else {
    made_.File = file;
  }
  if (Failure error = PutInPlace(place_, made_); error) {
    return Failed(std::move(error));
  }
  in_place_ = true;
  if (file != nullptr) {
    made_.File = nullptr;
    if (std::fclose(file) != 0) return Failed(StreamFailure());
  }
  RemoveStaleTemporaries(place_);
  Discard();
  return true;
}

bool LogFile::Failed(Failure failure) {
  if (!failure_) failure_ = std::move(failure);
  if (in_place_ && file_ != nullptr) std::fclose(file_);  // what it holds stays under its name
  file_ = nullptr;
  if (in_place_) made_.File = nullptr;
  Discard();
  return false;
}

void LogFile::Discard() {
  if (file_ != nullptr && in_place_) {
    std::fclose(file_);
    made_.File = nullptr;
  }
  file_ = nullptr;
  if (!in_place_) {
    DiscardNewFile(place_, made_);
  } else {
    made_ = NewFile();
  }
  ReleasePlace(place_);
}

}  // namespace cavalith
