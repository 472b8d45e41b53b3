// The run's words: the codes of every error, warning and information the stages raise, and their
// fixed texts.
#ifndef CAVALITH_REPORT_MESSAGE_CODES_H_
#define CAVALITH_REPORT_MESSAGE_CODES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace cavalith {

// The errors: each ends a conversion. The numbers are the ones the messages are known by.
enum class ErrorCode : int {
  kItemNotFound = 0,
  kItemSize = 1,
  kColorsNotFound = 2,
  kNoGameName = 3,
  kNoCaves = 4,
  kInputFileNotFound = 5,
  kGraphicsFileNotFound = 6,
  kFileTagNotFound = 7,
  kFileEndTagNotFound = 8,
  kGameTagNotFound = 9,
  kGameEndTagNotFound = 10,
  kPictureFailed = 11,
  kCaveEndTagNotFound = 12,
  kMapEndTagNotFound = 14,
  kNoEmptyLine = 15,
  kUnexpectedEndOfFile = 16,
  kObjectsEndTagNotFound = 18,
  kRectangleCorner = 19,
  kFillRectCorner = 20,
  kImpossibleLine = 21,
  kEndOfLine = 22,
  kTemplateNotFound = 23,
  kPageFailed = 24,
  kCavesBeginNotFound = 25,
  kCavesEndNotFound = 26,
  kHtmlBeginNotFound = 28,
  kHtmlEndNotFound = 29,
  kAlwaysUseDefaultColorsValue = 30,
  kConvertAllLevelsValue = 31,
  kMakeHtmlValue = 32,
  kColorModificationModeValue = 34,
  kLevelModeValue = 35,
  kDefaultColorSetShort = 36,
  kPreferencesNotFound = 37,
  kLogFailed = 38,
  kPictureFormatValue = 39,
  kOutOfMemory = 40,
  kMessageDetailsValue = 41,
  kUtf16TextFile = 42,
  kSharedOutputs = 43,
  kServeFailed = 44,  // the preview's port could not be had
  kLogWriteFailed = 45,
};

// The warnings: the stage goes on with a fixed replacement.
enum class WarningCode : int {
  kUnknownColor = 0,
  kCaveTooWide = 1,
  kCaveTooHigh = 2,
  kUnknownMapChar = 3,
  kUnknownObjectWord = 4,
  kUnknownKeyword = 5,
};

// The information messages.
enum class InfoCode : int {
  kGameName = 13,      // names the game just read
  kUsing = 14,         // a resource file read from the installed data folder
  kFurtherNames = 15,  // the names after the first of a batch run, not converted
};

// The reader's notices: the decisions it makes about a cave file without a word in a
// conversion, which a check of the file names at their lines. Each has a stable identifier.
enum class NoticeCode : int {
  kNotATag,
  kUnclosedCave,
  kUnclosedSection,
  kPassedOver,
  kIgnoredKey,
  kDuplicateKey,
  kNoLevels,
  kCaveCount,
  kOutOfRange,
  kBadNumber,
  kLevelCount,
  kFlagValue,
  kMapRagged,
  kMapTooWide,
  kMapTooTall,
  kMapEmptyLine,
  kMapChar,
  kUnknownItem,
  kUnknownColor,
  kOutsideCave,
  kSeedCarried,
  kUnknownTag,
  kStrayTag,
  kMisplacedCommand,
  kMisplacedMapRow,
  kMisplacedKey,
  kNeverRead,
};
inline constexpr int kNoticeCount = 27;

// The identifier of a notice, as a check names it ("not-a-tag").
std::string_view NoticeId(NoticeCode code);

// The fixed text of a message; empty for a code without one.
std::string_view ErrorText(ErrorCode code);
std::string_view WarningText(WarningCode code);

// The number a message is known by.
inline int Number(ErrorCode code) { return static_cast<int>(code); }
inline int Number(WarningCode code) { return static_cast<int>(code); }

// The offending text of a detail line: in double quotes, bytes as they stand, cut after
// kDetailTextLength bytes (at a character's start) or at a line end, and then marked "...".
std::string Quoted(std::string_view text);
inline constexpr size_t kDetailTextLength = 40;
// What a detail line says when the fault is the end of the file.
inline constexpr std::string_view kEndOfFile = "end of file";

}  // namespace cavalith

#endif  // CAVALITH_REPORT_MESSAGE_CODES_H_
