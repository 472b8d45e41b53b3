// Helpers of the picture tests.
#ifndef CAVALITH_TESTS_PICTURE_PICTURE_TEST_SUPPORT_H_
#define CAVALITH_TESTS_PICTURE_PICTURE_TEST_SUPPORT_H_

#include <cstdint>
#include <string>

#include "base/output_files.h"
#include "picture/cave_pixels.h"

namespace cavalith {

// Writes the picture of one level of one cave (both in the table) as the picture loop does,
// under name, as an output of files, in the format of PictureFormat (see WriteLevelPicture).
void WriteCavePicture(const PictureSources& sources, const std::string& name, int32_t cave,
                      int32_t level, RunFiles& files);

}  // namespace cavalith

#endif  // CAVALITH_TESTS_PICTURE_PICTURE_TEST_SUPPORT_H_
