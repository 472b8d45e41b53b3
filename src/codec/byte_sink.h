// Where the bytes that an encoder makes go: the codec's one way out.
#ifndef CAVALITH_CODEC_BYTE_SINK_H_
#define CAVALITH_CODEC_BYTE_SINK_H_

#include <cstddef>

namespace cavalith {

// Takes the bytes of a file as they are made, in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes the next bytes; false when they could not be written.
  virtual bool Write(const char* data, size_t size) = 0;
};

}  // namespace cavalith

#endif  // CAVALITH_CODEC_BYTE_SINK_H_
