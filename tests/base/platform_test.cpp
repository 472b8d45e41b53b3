// The platform unit: names in any letters and of any length reach the same file through every
// call, and a failed call gives the system's reason.
#include "base/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef ReplaceFile
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "test_support.h"

namespace cavalith {
namespace {

class PlatformTest : public CavalithTest {
 protected:
  // Writes bytes as the new file name through the platform unit; false when it could not.
  static bool Create(const std::string& name, const std::string& bytes) {
    std::FILE* file = CreateNewFile(name, "");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
  }
  // The whole file name as OpenFile reads it; "(none)" when it cannot be opened.
  static std::string Read(const std::string& name) {
    std::FILE* file = OpenFile(name, "rb");
    if (file == nullptr) return "(none)";
    std::string bytes;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
  }
  // A folder path of more than 300 characters below the working directory, made.
  static std::string LongFolder() {
    std::string folder = ".";
    for (int i = 0; i < 6; ++i) {
      folder += "/" + std::string(50, static_cast<char>('a' + i));
      std::filesystem::create_directory(PathFromName(folder));
    }
    return folder;
  }
};

// Every call of the unit reaches the one file of a name: created, found, identified, read,
// replaced, removed.
TEST_F(PlatformTest, NamesInAnyLettersAndOfAnyLength) {
  const std::string long_folder = LongFolder();
  std::filesystem::create_directory(PathFromName("Spiele \xC3\xB6"));
  const std::vector<std::string> names = {
      "plain.txt",
      "H\xC3\xB6hle \xC3\xB6.bd",                             // Höhle ö.bd
      "\xD0\xBF\xD0\xB5\xD1\x89\xD0\xB5\xD1\x80\xD0\xB0.bd",  // пещера.bd
      "\xE6\xB4\x9E\xE7\xAA\x9F \xE2\x82\xAC.bd",             // 洞窟 €.bd
      "Spiele \xC3\xB6/\xE6\xB4\x9E\xE7\xAA\x9F.bd",
      long_folder + "/" + std::string(60, 'z') + ".bd",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(NameExists(name));
    ASSERT_TRUE(Create(name, "first"));
    EXPECT_FALSE(Create(name, "again")) << "a second create of the name must fail";
    EXPECT_TRUE(NameExists(name));
    EXPECT_FALSE(IsFolder(name));
    EXPECT_TRUE(IsWritableFile(name));
    EXPECT_EQ(Read(name), "first");
    FileId id, again;
    ASSERT_TRUE(GetFileId(name, id));
    ASSERT_TRUE(GetFileId("./" + name, again));
    EXPECT_TRUE(id == again);

    const std::string replacement = name + ".new";
    ASSERT_TRUE(Create(replacement, "second"));
    ASSERT_TRUE(ReplaceFile(replacement, name));
    EXPECT_FALSE(NameExists(replacement));
    EXPECT_EQ(Read(name), "second");
    std::FILE* in_place = OpenFile(name, "wb");
    ASSERT_NE(in_place, nullptr);
    EXPECT_GE(std::fputs("third", in_place), 0);
    EXPECT_EQ(std::fclose(in_place), 0);
    EXPECT_EQ(Read(name), "third");
    EXPECT_TRUE(RemoveFile(name));
    EXPECT_FALSE(NameExists(name));
    EXPECT_EQ(Read(name), "(none)");
  }
  EXPECT_TRUE(IsFolder(long_folder));
  EXPECT_TRUE(IsFolder("Spiele \xC3\xB6"));
  EXPECT_TRUE(IsFolder("."));
}

// The reason of a failed open names what went wrong, as on every system.
TEST_F(PlatformTest, ReasonsOfFailedOpens) {
  ASSERT_TRUE(Create("present.txt", ""));
  std::filesystem::create_directory("folder");
  struct Case {
    std::string name;
    const char* mode;
    const char* reason;
  };
  const Case cases[] = {
      {"missing.txt", "rb", "No such file or directory"},
      {"no such folder/missing.txt", "wb", "No such file or directory"},
      {"", "rb", "No such file or directory"},
      // Said differently by each file system on Windows.
      {std::string(300, 'n') + ".txt", "rb", kPosixSystem ? "File name too long" : nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reason == nullptr) continue;
    errno = 0;
    EXPECT_EQ(OpenFile(c.name, c.mode), nullptr);
    EXPECT_EQ(FailureReason(errno), c.reason);
  }
  EXPECT_NE(FailureReason(ENOSPC), "Input/output error");
  EXPECT_EQ(FailureReason(ENOSPC), "No space left on device");
}

#ifdef _WIN32

// Names reach the system in UTF-16: from UTF-8 when they are valid UTF-8, else from the ANSI
// code page, as the 8-bit names of old files are.
TEST_F(PlatformTest, WideNames) {
  struct Case {
    std::string name;
    std::wstring wide;
  };
  const Case cases[] = {
      {"plain.bd", L"plain.bd"},
      {"H\xC3\xB6hle \xC3\xB6.bd", L"H\u00F6hle \u00F6.bd"},
      {"\xE6\xB4\x9E\xE7\xAA\x9F \xE2\x82\xAC.bd", L"\u6D1E\u7A9F \u20AC.bd"},
      {"\xF0\x9F\x98\x80.bd", L"\U0001F600.bd"},  // beyond 16 bits: a surrogate pair
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(WideFromName(c.name, false) == c.wide);
    EXPECT_EQ(Utf8FromWide(c.wide), c.name);
  }
  // Not UTF-8 (a lone F6, an overlong "/", a surrogate half): the ANSI code page.
  for (const std::string name : {"H\xF6hle.bd",
                                 "a\xC0\xAF"
                                 "b",
                                 "\xED\xA0\x80.bd"}) {
    SCOPED_TRACE(name);
    wchar_t ansi[64];
    const int count =
        ::MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), ansi, 64);
    EXPECT_TRUE(WideFromName(name, false) == std::wstring(ansi, count));
  }
  // A long name gets the prefix of an absolute long name; a short one stays as it is.
  const std::wstring long_name = WideFromName(std::string(300, 'x'), true);
  EXPECT_EQ(long_name.rfind(L"\\\\?\\", 0), 0u);
  EXPECT_EQ(long_name.substr(long_name.size() - 301), L"\\" + std::wstring(300, L'x'));
  EXPECT_TRUE(WideFromName("a/b.bd", true) == L"a/b.bd");
}

// A console text may mix a UTF-8 name with the 8-bit texts of an old file: each part shows as
// what it is.
TEST_F(PlatformTest, ConsoleTexts) {
  if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is not 1252";
  struct Case {
    std::string text;
    std::wstring wide;
  };
  const Case cases[] = {
      {"Name of BD game: H\xF6hle.", L"Name of BD game: H\u00F6hle."},
      {"H\xC3\xB6hle.bd:3: \"\xD6\" in column 1", L"H\u00F6hle.bd:3: \"\u00D6\" in column 1"},
      {"\xE2\x82\xAC \x80 \xE2\x82", L"\u20AC \u20AC \u00E2\u201A"},  // 1252: 80 is the euro
      {"\xF0\x9F\x98\x80 \xC0\xAF", L"\U0001F600 \u00C0\u00AF"},
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(WideFromText(c.text) == c.wide);
  }
}

// An old 8-bit name, in the ANSI code page, and its UTF-8 spelling are one file.
TEST_F(PlatformTest, EightBitNamesInTheAnsiCodePage) {
  if (::GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is not 1252";
  ASSERT_TRUE(Create("H\xF6hle.bd", "old"));
  EXPECT_EQ(Read("H\xC3\xB6hle.bd"), "old");
  EXPECT_TRUE(NameExists("H\xC3\xB6hle.bd"));
  FileId eight_bit, utf8;
  ASSERT_TRUE(GetFileId("H\xF6hle.bd", eight_bit));
  ASSERT_TRUE(GetFileId("H\xC3\xB6hle.bd", utf8));
  EXPECT_TRUE(eight_bit == utf8);
}

// A file that another program holds open cannot be replaced: the reason says so.
TEST_F(PlatformTest, FileHeldOpenByAnotherProgram) {
  ASSERT_TRUE(Create("game.html", "old"));
  ASSERT_TRUE(Create("game.html.new", "new"));
  const HANDLE held = ::CreateFileW(L"game.html", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  errno = 0;
  const bool replaced = ReplaceFile("game.html.new", "game.html");
  const int reason = errno;
  ::CloseHandle(held);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(FailureReason(reason), "In use by another program");
  EXPECT_EQ(Read("game.html"), "old");
  EXPECT_TRUE(ReplaceFile("game.html.new", "game.html"));
  EXPECT_EQ(Read("game.html"), "new");
}

#endif  // _WIN32

}  // namespace
}  // namespace cavalith
