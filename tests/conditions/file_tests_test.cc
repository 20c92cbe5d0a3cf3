/*
 * Checks PathExists, which looks up a path without regard to the case of its parts and refuses
 * wildcards. The fixture builds a small tree whose names differ in case or hold unusual
 * characters, so it needs a file system that tells Data from data.
 */
#include "src/conditions/file_tests.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "src/base/text.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

class PathExistsTest : public ::testing::Test {
 protected:
  PathExistsTest() {
    ::mkdir(dir_.File("Data").c_str(), 0755);
    ::mkdir(dir_.File("data").c_str(), 0755);
    ::mkdir(dir_.File("Sub").c_str(), 0755);
    dir_.Write("Data/x.ini", "");
    dir_.Write("data/other.txt", "");
    dir_.Write("MiXeD.TxT", "");
    // These two names exist literally, so a false answer for them comes from the wildcard rule and
    // not from a missing file.
    dir_.Write("a*b", "");
    dir_.Write("q?", "");
    dir_.Write("back\\slash.ini", "");
  }
  TestPlatform platform_;
  ScratchDir dir_;
};

TEST_F(PathExistsTest, FindsPathsWithoutRegardToCase) {
  struct Row {
    std::string path;  // below the scratch folder
    bool exists;
  };
  // A lookup may not settle for the first folder that matches: DATA/OTHER.TXT is found only if
  // data is tried as well as Data. A trailing slash demands a folder, so SUB/ exists and
  // MIXED.TXT/ does not. A missing folder is not cancelled by the two dots after it.
  const std::vector<Row> rows = {
      {"MiXeD.TxT", true},
      {"MIXED.TXT", true},
      {"mixed.txt", true},
      {"MIXED.TX", false},
      {"MIXED.TXT.", false},
      {"Data/x.ini", true},
      {"DATA/X.INI", true},
      // Data and data both match DATA; only the second holds OTHER.TXT.
      {"DATA/OTHER.TXT", true},
      {"DATA/NONE.TXT", false},
      {"SUB", true},
      {"SUB/", true},
      {"MIXED.TXT/", false},
      {"MIXED.TXT/X", false},
      {"DATA//X.INI", true},
      {"DATA/./X.INI", true},
      {"SUB/../DATA/X.INI", true},
      {"NOSUCH/../DATA/X.INI", false},
      {"BACK\\SLASH.INI", true},  // a backslash is an ordinary name character here
      {"BACK/SLASH.INI", false},
      {"a*b", false},  // wildcards never exist, even as names
      {"A*B", false},
      {"q?", false},
      {"*", false},
      {"DATA/*.INI", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(PathExists(dir_.File(row.path)), row.exists);
  }
}

TEST_F(PathExistsTest, WholePathMayBeUpperCased) {
  // Here the folders above the scratch folder are upper-cased too, so matching has to work from
  // the root down.
  EXPECT_TRUE(PathExists(UpperCase(dir_.File("Data/x.ini"))));
  EXPECT_TRUE(PathExists(UpperCase(dir_.path())));
  EXPECT_FALSE(PathExists(UpperCase(dir_.File("Data/y.ini"))));
}

TEST_F(PathExistsTest, EmptyAndRootPaths) {
  EXPECT_FALSE(PathExists(""));
  EXPECT_TRUE(PathExists("/"));
  EXPECT_TRUE(PathExists("//"));
}

TEST_F(PathExistsTest, RelativePathsStartInTheCurrentDirectory) {
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
  // The current directory belongs to the whole process, so the answers are only stored here and
  // judged after it has been restored.
  bool upper = PathExists("DATA/X.INI");
  bool dotted = PathExists("./SUB");
  bool missing = PathExists("SUB/X.INI");
  ASSERT_EQ(::chdir(saved), 0);
  EXPECT_TRUE(upper);
  EXPECT_TRUE(dotted);
  EXPECT_FALSE(missing);
}

}  // namespace
}  // namespace prask
