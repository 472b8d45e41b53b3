// The run's words.
#include "report/message_codes.h"

#include <algorithm>
#include <iterator>

namespace cavalith {

namespace {

// Turns the codes of warnings, errors and notices into words through constant tables that pair a
// code with its text, and prepares pieces of input for display in a message. The three lookup
// functions share one search over their own table, so a new code needs only a row there. The texts
// are string literals, so the views handed out stay valid for the whole run and nothing has to be
// freed. Quoting works apart from the tables and builds a new string of bounded length.
template <typename Code>
struct MessageText {
  Code code;
  std::string_view text;
};

// The 40 and the 22 are plain words of the text, derived from no constant, so a change of those
// numbers elsewhere does not reach them.
constexpr MessageText<WarningCode> kWarningTexts[] = {
    {WarningCode::kUnknownColor, "Unknown color found! Gray2 inserted."},
    {WarningCode::kCaveTooWide, "Max. cave width of 40 exceeded!"},
    {WarningCode::kCaveTooHigh, "Max. cave height of 22 exceeded!"},
    {WarningCode::kUnknownMapChar, "Unknown item in map! Empty Space inserted."},
    {WarningCode::kUnknownObjectWord, "Unknown item in objects! Empty Space inserted."},
    {WarningCode::kUnknownKeyword, "Unknown command string in HTML structure file!"},
};

// The order of the rows does not matter, because the search compares codes and does not use them
// as indexes. A code without a row gives an empty text, not an error.
constexpr MessageText<ErrorCode> kErrorTexts[] = {
    {ErrorCode::kItemNotFound, "Item not found in graphics file!"},
    {ErrorCode::kItemSize, "Dimensions of items must be 16x16!"},
    {ErrorCode::kColorsNotFound, "Colors not found!"},
    {ErrorCode::kNoGameName, "Name of BD game not found!"},
    {ErrorCode::kNoCaves, "No caves found!"},
    {ErrorCode::kInputFileNotFound, "Input file not found!"},
    {ErrorCode::kGraphicsFileNotFound, "Graphics file not found!"},
    {ErrorCode::kFileTagNotFound, "[BDCFF] tag not found!"},
    {ErrorCode::kFileEndTagNotFound, "[/BDCFF] end-tag not found!"},
    {ErrorCode::kGameTagNotFound, "[game] tag not found!"},
    {ErrorCode::kGameEndTagNotFound, "[/game] end-tag not found!"},
    {ErrorCode::kPictureFailed, "Creation of BMP pic failed!"},
    {ErrorCode::kCaveEndTagNotFound, "[/cave] end-tag not found!"},
    {ErrorCode::kMapEndTagNotFound, "[/map] end-tag not found!"},
    {ErrorCode::kNoEmptyLine, "Game properties MUST end with white line!"},
    {ErrorCode::kUnexpectedEndOfFile, "Unexpected end of file!"},
    {ErrorCode::kObjectsEndTagNotFound, "[/objects] end-tag not found!"},
    {ErrorCode::kRectangleCorner, "Rectangle: must start with upper left corner!"},
    {ErrorCode::kFillRectCorner, "FilRect: must start with upper left corner!"},
    {ErrorCode::kImpossibleLine, "Line: impossible line definition!"},
    {ErrorCode::kEndOfLine, "Unexpected end of line!"},
    {ErrorCode::kTemplateNotFound, "HTML structure file not found!"},
    {ErrorCode::kPageFailed, "Creation of HTML file failed!"},
    {ErrorCode::kCavesBeginNotFound, "#Caves-begin# not found in HTML structure file!"},
    {ErrorCode::kCavesEndNotFound, "#Caves-end# not found in HTML structure file!"},
    {ErrorCode::kHtmlBeginNotFound, "#HTML-begin# not found in HTML structure file!"},
    {ErrorCode::kHtmlEndNotFound, "#HTML-end# not found in HTML structure file!"},
    {ErrorCode::kAlwaysUseDefaultColorsValue,
     "Preferences: AlwaysUseDefaultColors must be \"off\" or \"on\"!"},
    {ErrorCode::kConvertAllLevelsValue, "Preferences: ConvertAllLevels must be \"off\" or \"on\"!"},
    {ErrorCode::kMakeHtmlValue, "Preferences: MakeHTML must be \"off\" or \"on\"!"},
    {ErrorCode::kColorModificationModeValue,
     "Preferences: ColorModificationMode must be a number in 1,...,5!"},
    {ErrorCode::kLevelModeValue, "Preferences: LevelMode must be 1 or 2!"},
    {ErrorCode::kDefaultColorSetShort, "Preferences: DefaultColorSet: too little colors found!"},
    {ErrorCode::kPreferencesNotFound, "Preferences file not found!"},
    {ErrorCode::kLogFailed, "Creation of log file failed!"},
    {ErrorCode::kPictureFormatValue, "Preferences: PictureFormat must be \"bmp\" or \"png\"!"},
    {ErrorCode::kOutOfMemory, "Out of memory!"},
    {ErrorCode::kMessageDetailsValue, "Preferences: MessageDetails must be \"off\" or \"on\"!"},
    {ErrorCode::kUtf16TextFile, "Text file in UTF-16 found, save it as UTF-8!"},
    {ErrorCode::kSharedOutputs, "Outputs of two games would share a name!"},
    {ErrorCode::kServeFailed, "Cannot serve on the port given!"},
    {ErrorCode::kLogWriteFailed, "Writing of log file failed!"},
};

// Taking the table by reference to an array lets the compiler deduce N, so a table can grow
// without a count being kept beside it. The search is linear and the first row with the code wins,
// so a second row for the same code would never be reached.
template <typename Code, size_t N>
std::string_view FindText(const MessageText<Code> (&table)[N], Code code) {
  for (const MessageText<Code>& m : table) {
    if (m.code == code) return m.text;
  }
  // No row has the code: the caller gets an empty view and must not expect words in every case.
  return {};
}

// These are short identifiers, not sentences.
constexpr MessageText<NoticeCode> kNoticeIds[] = {
    {NoticeCode::kNotATag, "not-a-tag"},
    {NoticeCode::kUnclosedCave, "unclosed-cave"},
    {NoticeCode::kUnclosedSection, "unclosed-section"},
    {NoticeCode::kPassedOver, "passed-over"},
    {NoticeCode::kIgnoredKey, "ignored-key"},
    {NoticeCode::kDuplicateKey, "duplicate-key"},
    {NoticeCode::kNoLevels, "no-levels"},
    {NoticeCode::kCaveCount, "cave-count"},
    {NoticeCode::kOutOfRange, "out-of-range"},
    {NoticeCode::kBadNumber, "bad-number"},
    {NoticeCode::kLevelCount, "level-count"},
    {NoticeCode::kFlagValue, "flag-value"},
    {NoticeCode::kMapRagged, "map-ragged"},
    {NoticeCode::kMapTooWide, "map-too-wide"},
    {NoticeCode::kMapTooTall, "map-too-tall"},
    {NoticeCode::kMapEmptyLine, "map-empty-line"},
    {NoticeCode::kMapChar, "map-char"},
    {NoticeCode::kUnknownItem, "unknown-item"},
    {NoticeCode::kUnknownColor, "unknown-color"},
    {NoticeCode::kOutsideCave, "outside-cave"},
    {NoticeCode::kSeedCarried, "seed-carried"},
    {NoticeCode::kUnknownTag, "unknown-tag"},
    {NoticeCode::kStrayTag, "stray-tag"},
    {NoticeCode::kMisplacedCommand, "misplaced-command"},
    {NoticeCode::kMisplacedMapRow, "misplaced-map-row"},
    {NoticeCode::kMisplacedKey, "misplaced-key"},
    {NoticeCode::kNeverRead, "never-read"},
};
// Stops the build when a row is added or removed without kNoticeCount changing with it. Only the
// number of rows is compared, so each row must still carry a code of its own.
static_assert(std::size(kNoticeIds) == kNoticeCount);

}  // namespace

std::string_view NoticeId(NoticeCode code) { return FindText(kNoticeIds, code); }

std::string_view ErrorText(ErrorCode code) { return FindText(kErrorTexts, code); }
std::string_view WarningText(WarningCode code) { return FindText(kWarningTexts, code); }

// Gives the text in double quotes, with three dots before the closing quote when something was
// left out. Quotes inside the text are kept as they are. An empty text gives just the two quotes.
std::string Quoted(std::string_view text) {
  // A line end would break the detail line in two: the text is cut there too. Only the bytes
  // that may be shown are searched: the text may be a line of many megabytes, quoted once for
  // every cell it is met at.
  const size_t line_end = text.substr(0, kDetailTextLength + 1).find('\n');
  // Without a line end in reach, find gives npos, the largest size_t, so the minimum is the length
  // limit.
  size_t cut = std::min(line_end, kDetailTextLength);
  std::string quoted = "\"";
  // A text exactly as long as the limit is still shown whole. Past this test cut is below the
  // size, so reading text[cut] below stays in bounds.
  if (cut >= text.size()) {
    quoted += text;
  } else {
    // Cut before a byte that continues a UTF-8 character, so no character is split.
    while (cut > 0 && cut != line_end && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
      // For example, if the two bytes C3 A9 of one character straddle the cut, text[cut] is A9;
      // one step back puts the cut at C3 and the whole character is dropped.
      --cut;
    }
    quoted += text.substr(0, cut);
    quoted += "...";
  }
  return quoted + "\"";
}

}  // namespace cavalith
