// Helpers of the picture tests.
#ifndef CAVALITH_TESTS_PICTURE_PICTURE_TEST_SUPPORT_H_
#define CAVALITH_TESTS_PICTURE_PICTURE_TEST_SUPPORT_H_

#include <cstdint>

namespace cavalith {

// Writes the picture of one level of one cave as the picture loop does, in the format of
// PictureFormat (see WriteLevelPicture). Error 11 also for a cave or level outside the table.
void WriteCavePicture(int32_t cave, int32_t level);

}  // namespace cavalith

#endif  // CAVALITH_TESTS_PICTURE_PICTURE_TEST_SUPPORT_H_
