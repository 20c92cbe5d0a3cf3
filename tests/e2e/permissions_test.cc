// Runs of the binary that replace a file with access lists, extended
// attributes and an owner of its own: the new file has all of them before
// it takes the name, and a user who cannot give them back is told. Files of
// other users need root; the tests skip without it, and where the file
// system keeps no access lists or attributes.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/e2e/preloaded.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "tests/testing/fakes.h"
#include "tests/testing/processes.h"

namespace prask {
namespace {

constexpr uid_t kOther = 65534;
const char kIni[] = "[a]\r\nk=0\r\n";
const char kEdited[] = "[a]\r\nk=1\r\n";

// Every extended attribute of the file at `path` this process can read
// (links not followed), by name.
std::map<std::string, std::string> Attributes(const std::string& path) {
  std::map<std::string, std::string> found;
  std::vector<char> names(1 << 16);
  const ssize_t size = ::llistxattr(path.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < size;) {
    const std::string name(names.data() + at);
    at += static_cast<ssize_t>(name.size()) + 1;
    std::vector<char> value(1 << 16);
    const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) found[name] = std::string(value.data(), static_cast<size_t>(got));
  }
  return found;
}

// Runs `command` with /bin/sh; true when it ends with 0.
bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

struct Stamp {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  std::map<std::string, std::string> attributes;
};

Stamp StampOf(const std::string& path) {
  struct stat st = {};
  ::lstat(path.c_str(), &st);
  return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), Attributes(path)};
}

TEST(Permissions, TheNewFileHasTheOwnerAccessListAndAttributesOfTheOldBeforeItTakesTheName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give files to other users";
  ScratchDir dir;
  const std::string ini = dir.File("W.INI");
  dir.Write("W.INI", kIni);
  dir.Write("T.CMD", "+[a]k=1\n");
  // 0640 root:staff, and user nobody may write it: `ls -l` shows the
  // list's mask rw- in the group bits, though the group may only read.
  ASSERT_EQ(::chown(ini.c_str(), 4321, 50), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
  if (!Shell("setfacl -m u:65534:rw '" + ini + "' 2>/dev/null")) GTEST_SKIP() << "no access lists here (setfacl)";
  const std::string user_value = "kept with the file";
  if (::setxattr(ini.c_str(), "user.prask.note", user_value.data(), user_value.size(), 0) != 0) {
    GTEST_SKIP() << "no user attributes here";
  }
  ::setxattr(ini.c_str(), "security.prask", "label", 5, 0);
  ::setxattr(ini.c_str(), "trusted.prask", "root's own", 10, 0);
  const Stamp before = StampOf(ini);
  ASSERT_EQ(before.mode, 0660u) << "the mask stands in the group bits";
  ASSERT_EQ(before.attributes.count("system.posix_acl_access"), 1u);

  // Held just before the rename: the new file beside the old one has it all.
  PraskChild held({"/!", "/v1", "W.INI", "T.CMD"}, HeldAt(dir.path(), "rename:1"));
  ASSERT_TRUE(held.WaitForStop(kHangGuard)) << held.Err();
  std::string temp;
  for (const std::string& name : NamesIn(dir.path())) {
    if (IsReplacementTemp(name)) temp = name;
  }
  ASSERT_FALSE(temp.empty());
  const Stamp new_file = StampOf(dir.File(temp));
  EXPECT_EQ(new_file.uid, before.uid);
  EXPECT_EQ(new_file.gid, before.gid);
  EXPECT_EQ(new_file.mode, before.mode);
  EXPECT_EQ(new_file.attributes, before.attributes);
  held.Continue();
  EXPECT_EQ(held.Wait(), 0);
  EXPECT_EQ(held.Err(), "");

  EXPECT_EQ(dir.Read("W.INI"), kEdited);
  const Stamp after = StampOf(ini);
  EXPECT_EQ(after.uid, before.uid);
  EXPECT_EQ(after.gid, before.gid);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.attributes, before.attributes) << "the access list, the label and the user attribute stay";
}

TEST(Permissions, ANewFileGetsNoAccessListTheOldDidNotHave) {
  // A folder's default list would give a new file entries of its own.
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.File("f").c_str(), 0755), 0);
  dir.Write("f/W.INI", kIni);
  ASSERT_EQ(::chmod(dir.File("f/W.INI").c_str(), 0644), 0);
  dir.Write("T.CMD", "+[a]k=1\n");
  if (!Shell("setfacl -d -m u:65534:rw '" + dir.File("f") + "' 2>/dev/null")) {
    GTEST_SKIP() << "no access lists here (setfacl)";
  }
  ChildSetup setup;
  setup.cwd = dir.path();
  EXPECT_EQ(RunToEnd({"/!", "f/W.INI", "T.CMD"}, setup), 0);
  EXPECT_EQ(dir.Read("f/W.INI"), kEdited);
  const Stamp after = StampOf(dir.File("f/W.INI"));
  EXPECT_EQ(after.mode, 0644u);
  EXPECT_EQ(after.attributes.count("system.posix_acl_access"), 0u) << "nobody got in through the folder's list";
}

TEST(Permissions, WhatTheUserCannotGiveBackIsToldAndTheEditGoesOn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  ScratchDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.File("mine").c_str(), 0755), 0);
  ASSERT_EQ(::chown(dir.File("mine").c_str(), kOther, kOther), 0);
  // Root's file in the other user's folder, with a label only root may set.
  dir.Write("mine/W.INI", kIni);
  ASSERT_EQ(::chmod(dir.File("mine/W.INI").c_str(), 0644), 0);
  if (::setxattr(dir.File("mine/W.INI").c_str(), "security.prask", "label", 5, 0) != 0) {
    GTEST_SKIP() << "no security attributes here";
  }
  dir.Write("T.CMD", "+[a]k=1\n");
  ChildSetup setup;
  setup.cwd = dir.path();
  setup.run_as = kOther;
  std::string err;
  EXPECT_EQ(RunToEnd({"/!", "/v1", "mine/W.INI", "T.CMD"}, setup, nullptr, &err), 0);
  EXPECT_EQ(err, "Owner not kept: mine/W.INI\nAttributes not kept: mine/W.INI\n");
  EXPECT_EQ(dir.Read("mine/W.INI"), kEdited);
  const Stamp after = StampOf(dir.File("mine/W.INI"));
  EXPECT_EQ(after.uid, kOther);
  EXPECT_EQ(after.mode, 0644u);

  // The user's own file keeps everything, and nothing is said.
  dir.Write("T.CMD", "+[a]k=2\n");
  ASSERT_EQ(::chown(dir.File("mine/W.INI").c_str(), kOther, kOther), 0);
  const Stamp own = StampOf(dir.File("mine/W.INI"));
  EXPECT_EQ(RunToEnd({"/!", "/v1", "mine/W.INI", "T.CMD"}, setup, nullptr, &err), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(StampOf(dir.File("mine/W.INI")).attributes, own.attributes);
  EXPECT_EQ(StampOf(dir.File("mine/W.INI")).uid, kOther);
}

}  // namespace
}  // namespace prask
