// A picture sink that writes into an output file.
#ifndef CAVALITH_PICTURE_FILE_SINK_H_
#define CAVALITH_PICTURE_FILE_SINK_H_

#include <cstddef>

#include "base/output_files.h"
#include "picture/picture_sink.h"

namespace cavalith {

// Writes into an output file; the picture's size, told first, reserves its room.
class FilePictureSink : public PictureSink {
 public:
  explicit FilePictureSink(OutputFile& file) : file_(file) {}
  bool Write(const char* data, size_t size) override { return file_.Write(data, size); }
  void Expect(size_t size) override { file_.Reserve(size); }

 private:
  OutputFile& file_;
};

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_FILE_SINK_H_
