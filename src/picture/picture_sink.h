// Picture sinks: where the bytes of a picture file go, a file or memory.
#ifndef CAVALITH_PICTURE_PICTURE_SINK_H_
#define CAVALITH_PICTURE_PICTURE_SINK_H_

#include <cstddef>
#include <string>

#include "codec/byte_sink.h"

namespace cavalith {

// Where the bytes of a picture go: a file, or memory for tests and fuzzing. The encoders write
// into it as into any byte sink.
class PictureSink : public ByteSink {
 public:
  // Told the picture's whole size before its first byte, where the writer knows it, so that
  // room for it can be made at once.
  virtual void Expect(size_t size) { (void)size; }
};

// A sink that appends every byte to Bytes.
class MemoryPictureSink : public PictureSink {
 public:
  bool Write(const char* data, size_t size) override {
    Bytes.append(data, size);
    return true;
  }
  void Expect(size_t size) override { Bytes.reserve(Bytes.size() + size); }
  std::string Bytes;
};

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_PICTURE_SINK_H_
