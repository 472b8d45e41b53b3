// Cave pictures: one 24-bit BMP or one indexed PNG per cave, or per level of every cave.
#ifndef CAVALITH_PICTURE_CAVE_PICTURE_H_
#define CAVALITH_PICTURE_CAVE_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "base/output_files.h"
#include "picture/cave_pixels.h"
#include "picture/picture_sink.h"
#include "plan/run_plan.h"
#include "report/message_sink.h"

namespace cavalith {

// The number of worker threads that a run's pictures ask for: one per processor the process may
// use. The bytes of every picture are the same whatever the number.
size_t PngEncoderCount();

// The most threads that write a run's BMPs: from four to eight a run gains little more
// (bench/picture_bench, its writer threads), and each holds pictures ahead on the disk.
inline constexpr size_t kMostBmpThreads = 8;

// Draws every picture of the plan as a BMP or, when PictureFormat is png, a PNG file (on at
// most encoder_threads threads, as far as the run's budget has them), each made as an output of
// files, shows the progress line and writes "BMP pics created." (or "PNG pics created.") into
// the log. Error 11.
void WriteCavePictures(const PictureSources& sources, const RunPlan& plan, RunFiles& files,
                       MessageSink& sink, size_t encoder_threads);

// Writes the picture file name, its bytes written by draw into the sink it is given, the sizes
// of layout. Error 11 when the picture has no pixels or is too large for the BMP size field (in
// either format, so that both accept the same preferences), when its name may not be written,
// when draw fails, or when the file cannot be made.
void WriteLevelPicture(const std::string& name, const PictureLayout& layout, RunFiles& files,
                       const std::function<bool(PictureSink&)>& draw);

}  // namespace cavalith

#endif  // CAVALITH_PICTURE_CAVE_PICTURE_H_
