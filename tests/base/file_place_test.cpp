// Places of files: one look at a name finds where it leads, and a new file put there replaces
// the entry that look found, never what another name leads to by then. The places of POSIX
// systems only: links, held folders and file modes.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "base/platform.h"
#include "test_support.h"

namespace cavalith {
namespace {

namespace fs = std::filesystem;

class FilePlaceTest : public CavalithTest {
 protected:
  // Writes bytes as a new file at place and puts it in place; 0 or the errno value.
  static int Put(FilePlace& place, const std::string& bytes) {
    NewFile made;
    if (const Failure reason = CreateFileBeside(place, made); reason) return reason.Code();
    std::fputs(bytes.c_str(), made.File);
    std::fflush(made.File);
    const Failure reason = PutInPlace(place, made);
    DiscardNewFile(place, made);
    return reason.Code();
  }
};

TEST_F(FilePlaceTest, LookFindsWhereANameLeads) {
  fs::create_directories("sub/deeper");
  WriteFile("sub/deeper/real.bmp", "real");
  ASSERT_TRUE(MakeSymlink("deeper/real.bmp", "sub/near.bmp"));
  ASSERT_TRUE(MakeSymlink("sub/near.bmp", "far.bmp"));
  ASSERT_TRUE(MakeSymlink("missing/none.bmp", "dangling.bmp"));
  ASSERT_TRUE(MakeSymlink("loop.bmp", "loop.bmp"));
  ASSERT_TRUE(MakeSymlink("/dev/null", "null.bmp"));
  ASSERT_TRUE(MakeSymlink("sub/deeper", "into"));    // a link on the way, as a folder
  ASSERT_TRUE(MakeSymlink("../into/", "sub/back"));  // a link to a link, with ".."
  ASSERT_TRUE(MakeSymlink("ring2", "ring1"));
  ASSERT_TRUE(MakeSymlink("ring1", "ring2"));
  struct Case {
    const char* name;
    int result;
    FileKind kind;
    const char* leaf;
  };
  const Case cases[] = {
      {"new.bmp", 0, FileKind::kNone, "new.bmp"},
      {"sub/deeper/real.bmp", 0, FileKind::kRegular, "real.bmp"},
      {"far.bmp", 0, FileKind::kRegular, "real.bmp"},  // two links, relative to their folders
      {"sub", 0, FileKind::kDirectory, "sub"},
      {"null.bmp", 0, FileKind::kOther, "null"},
      {"loop.bmp", ELOOP, FileKind::kNone, ""},
      {"dangling.bmp", ENOENT, FileKind::kNone, ""},  // its folder does not exist
      {"sub/", EISDIR, FileKind::kNone, ""},
      {"into/real.bmp", 0, FileKind::kRegular, "real.bmp"},
      {"sub/back/real.bmp", 0, FileKind::kRegular, "real.bmp"},
      {"into/../near.bmp", 0, FileKind::kRegular, "real.bmp"},  // ".." of the folder led to
      {"sub/deeper/real.bmp/x.bmp", ENOTDIR, FileKind::kNone, ""},
      {"ring1/x.bmp", ELOOP, FileKind::kNone, ""},
      {"", ENOENT, FileKind::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilePlace place;
    EXPECT_EQ(LookAtName(c.name, place).Code(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(place.Kind, c.kind);
      EXPECT_EQ(place.Leaf, c.leaf);
    }
    ReleasePlace(place);
  }
}

TEST_F(FilePlaceTest, NewFileReplacesTheEntryTheLookFoundNotWhatALinkLeadsToLater) {
  WriteFile("decoy.bmp", "decoy");
  WriteFile("game.bd", "cave file");
  ASSERT_TRUE(MakeSymlink("decoy.bmp", "pic.bmp"));
  FilePlace place;
  ASSERT_EQ(LookAtName("pic.bmp", place).Code(), 0);
  // Turned to the cave file between the look and the writing.
  fs::remove("pic.bmp");
  ASSERT_TRUE(MakeSymlink("game.bd", "pic.bmp"));
  EXPECT_EQ(Put(place, "picture"), 0);
  ReleasePlace(place);
  EXPECT_EQ(ReadFile("game.bd"), "cave file");
  EXPECT_EQ(ReadFile("decoy.bmp"), "picture");
  EXPECT_TRUE(fs::is_symlink("pic.bmp"));
  EXPECT_EQ(Names(), (std::set<std::string>{"decoy.bmp", "game.bd", "pic.bmp"}));
}

TEST_F(FilePlaceTest, FolderHeldWhileItsPathIsRenamed) {
  fs::create_directory("pics");
  FilePlace place;
  ASSERT_EQ(LookAtName("pics/a.bmp", place).Code(), 0);
  fs::rename("pics", "moved");
  fs::create_directory("pics");
  EXPECT_EQ(Put(place, "picture"), 0);
  ReleasePlace(place);
  EXPECT_EQ(ReadFile("moved/a.bmp"), "picture");
  EXPECT_EQ(Names("pics"), std::set<std::string>{});
}

TEST_F(FilePlaceTest, ReplacedLinkOfTheLogLeavesItsTarget) {
  WriteFile("picture.bmp", "picture");
  ASSERT_TRUE(MakeSymlink("picture.bmp", "log.txt"));
  FilePlace place;
  ASSERT_EQ(LookAtName("log.txt", place, true).Code(), 0);
  EXPECT_EQ(place.Kind, FileKind::kLink);
  FileId picture;
  ASSERT_TRUE(GetFileId("picture.bmp", picture));
  EXPECT_TRUE(place.Id == picture);  // for the checks: what the link led to
  EXPECT_EQ(Put(place, "log"), 0);
  ReleasePlace(place);
  EXPECT_EQ(ReadFile("picture.bmp"), "picture");
  EXPECT_EQ(ReadFile("log.txt"), "log");
  EXPECT_FALSE(fs::is_symlink("log.txt"));
}

TEST_F(FilePlaceTest, TemporaryNameStaysWithinTheLongestEntry) {
  // Where files without a name are at hand the temporary name lives only between link and
  // rename; an old file of the longest name must be replaceable all the same.
  const std::string name(255, 'x');
  WriteFile(name, "old");
  FilePlace place;
  ASSERT_EQ(LookAtName(name, place).Code(), 0);
  EXPECT_EQ(Put(place, "new"), 0);
  ReleasePlace(place);
  EXPECT_EQ(ReadFile(name), "new");
  EXPECT_EQ(Names(), std::set<std::string>{name});
}

TEST_F(FilePlaceTest, NewFileKeepsTheReplacedFilesPermissionsButNoSetIdBits) {
  struct Case {
    mode_t old_mode;
    mode_t new_mode;
  };
  // The set-user-ID, set-group-ID and sticky bits of the old file are not carried over: a
  // picture made by root over a set-ID program must not become one.
  for (const Case c : {Case{0640, 0640}, Case{0755, 0755}, Case{06755, 0755}, Case{01644, 0644},
                       Case{04700, 0700}}) {
    SCOPED_TRACE(c.old_mode);
    WriteFile("pic.bmp", "old");
    ASSERT_EQ(chmod("pic.bmp", c.old_mode), 0);
    const mode_t old_mask = umask(077);
    FilePlace place;
    ASSERT_EQ(LookAtName("pic.bmp", place).Code(), 0);
    EXPECT_EQ(Put(place, "new"), 0);
    ReleasePlace(place);
    umask(old_mask);
    struct stat st;
    ASSERT_EQ(stat("pic.bmp", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.new_mode);
  }
}

}  // namespace
}  // namespace cavalith

#endif  // _WIN32
