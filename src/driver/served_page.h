// A page as the preview server serves it: the page's bytes as the run wrote them, with the
// findings of its cave file at its top and a small script that loads the page again after every
// conversion and shows each cave's findings beside its picture. The file on disk is not changed.
#ifndef CAVALITH_DRIVER_SERVED_PAGE_H_
#define CAVALITH_DRIVER_SERVED_PAGE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cavalith {

// One line that the page shows at its top: a finding of the check as it prints it, or the error
// that ended the last conversion.
struct PageNote {
  std::string Text;
  int32_t Cave = 0;    // the cave (from 1) the finding is about; 0: the file or the run
  bool Error = false;  // an error (the outputs shown are then those of the last good run)
};

// The page with the panel of notes (their count first) right after its <body> tag (at its
// start when it has none) and the script; generation is the conversion the page comes from,
// which the script names when it asks to be told of the next.
std::string ServedPage(std::string_view page, const std::vector<PageNote>& notes,
                       uint64_t generation);

}  // namespace cavalith

#endif  // CAVALITH_DRIVER_SERVED_PAGE_H_
