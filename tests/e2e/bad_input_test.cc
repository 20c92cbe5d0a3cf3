// Malformed and hostile input given to the binary: what each gets (the
// messages, the exit status) and that everything else in the folder stays
// exactly as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <optional>

#include "gtest/gtest.h"
#include "src/base/exit.h"
#include "tests/testing/app_samples.h"
#include "tests/testing/app_spawn.h"
#include "tests/testing/fakes.h"
#include "tests/testing/grp_builder.h"

namespace prask {
namespace {

// A file whose name ends in "/" is made as a folder.
using Files = std::vector<std::pair<std::string, std::string>>;

// Each Row is one run of the binary in a scratch folder of its own. The test makes the files and
// links, notes what the folder holds, runs args there, then compares the status, both output
// streams and the folder with what the row gives. The builders below supply the input that is
// awkward to write in a row: groups with one damaged part, bytes that are no text, and a GRI text
// too large to compile. A new case is normally just a new row, since the loop at the end of the
// test treats them alike.
struct Row {
  const char* name;
  // Made in list order, so a folder has to stand before the files in it: "ro/" comes before
  // "ro/WIN.INI".
  Files files;
  std::vector<std::string> args;
  int status;
  // Here err stands before out, while the row types in cli_test.cc have out first. Both are
  // strings, so a swapped pair compiles and shows up only as a failed comparison.
  std::string err;
  std::string out;
  // These names are added to or replaced in the snapshot taken before the run, so a row cannot say
  // that a file disappears. A failed status does not imply an empty list: a CMD file stopped at
  // its second line ends with kExitNotDone, yet the k=1 from its first line is written.
  Files changed;        // files the run creates or rewrites, with their new bytes
  // The default lets a row leave this field out. A row that sets as_root has to give an explicit
  // {} here first, because the fields are filled by position.
  Files links = {};     // symbolic links made before the run: name, target
  // A row with false must also list a folder "ro/", because the loop takes the write permission
  // from exactly that name and stops the test if it is not there.
  bool as_root = true;  // false: the row shows nothing when run as root
};

// The value 0 matters: kAddK1 sets the same key to 1, so an edit that took place always differs
// from this text. The expected results keep the CR LF ends although the CMD lines end in LF alone.
const char kIni[] = "[a]\r\nk=0\r\n";
const char kGri[] = "; a GRI text\r\n[Group Info]\r\nPRGName=Main\r\n[Item]\r\nCommand=A.EXE\r\n";
const char kAddK1[] = "+[a]k=1\n";

std::string GroupWithSlotOutsideTheFile() {
  std::string image = SampleGroup(3);
  // The slots are 16-bit words that start at byte 34, so slot 1 is at 34 + 2 = 36. The offset put
  // there is 65520, far beyond the sample. The checksum has to be renewed after this change, not
  // before it, so that the bad slot is the only thing wrong with the group.
  SetLeWord(&image, 34 + 2 * 1, 0xFFF0);  // slot 1 lies past the end
  FixChecksum(&image);
  return image;
}

std::string TruncatedGroup() {
  // Slot 2 is the word at 34 + 4 = 38 and holds the start of the third record. Keeping 10 bytes
  // from that start leaves the record begun but not finished, which is why the row expects the
  // message to name item 2, counted from 0.
  std::string image = SampleGroup(3);
  // Cut inside the record of the last item.
  image.resize(LeWordAt(image, 34 + 2 * 2) + 10u);
  return image;
}

std::string GroupNamedWrongly() {
  std::string image = SampleGroup(3);
  // Four bytes replace four, so nothing behind the mark moves and the slots still point at their
  // records. Only the last letter of PMCC differs, which shows that the whole mark is compared.
  image.replace(0, 4, "PMCX");
  return image;
}

// The first bytes of an executable: NUL bytes, and a 0x1A that would end
// a text's data.
std::string Executable() {
  // The literal is split after \x7F because a hex escape takes as many hex digits as follow, and
  // the E of ELF is one. The length counts 1 + 3 + 3 = 7 bytes.
  std::string bytes(
      "\x7F"
      "ELF\x02\x01\x01",
      7);
  bytes += std::string(9, '\0') + "\x03\0\x3E\0[a]\nk=0\n\x1A" + std::string(40, '\xEE') + "\n[b]\n";
  return bytes;
}

// "[a]\r\nk=0\r\n" in UTF-16LE with its byte-order mark.
std::string Utf16Ini() {
  std::string bytes = "\xFF\xFE";
  // The copy into a string leaves out the NUL that ends the array; a loop over kIni itself would
  // add one more character. The 10 characters become 20 bytes, 22 with the mark. A zero high byte
  // is right only because the text is plain ASCII.
  for (char c : std::string(kIni)) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

std::string TooLargeGri() {
  std::string gri = "[Group Info]\r\nPRGName=Large\r\n";
  // The numbers run from 1000 to 1149, so each title has 96 + 4 = 100 characters and no two are
  // alike. Titles and commands give 150 * 200 = 30,000 bytes; the other 2,768 needed to reach
  // 32768 come from what a group stores besides them. The GRI text itself is only 31,979 bytes, so
  // the row tests the size of the group and not that of its source. Take care when lowering the
  // count or the lengths.
  for (int i = 0; i < 150; ++i) {
    gri += "[" + std::string(96, 't') + std::to_string(1000 + i) + "]\r\nCommand=" + std::string(100, 'c') + "\r\n";
  }
  return gri;
}

// The inode and the modification time of a file.
struct FileStamp {
  // Changes when another file is moved into the place of the old one, even if the bytes are equal.
  ino_t inode;
  // Catches a file that is rewritten in place, which keeps its inode, and a new file that happens
  // to get the inode number of a deleted one.
  long long mtime_ns;
  bool operator==(const FileStamp& other) const { return inode == other.inode && mtime_ns == other.mtime_ns; }
};

// The stamps of the regular files in `dir` and its sub-folders, by their
// paths relative to `dir`.
std::map<std::string, FileStamp> Stamps(const std::string& dir, const std::string& prefix = "") {
  // Recursion carries the path in prefix: for a folder "ro" the inner call gets "ro/" and returns
  // the key "ro/WIN.INI". That is the form in which rows name their files, so the keys can be
  // matched against a row's changed list.
  std::map<std::string, FileStamp> stamps;
  for (const std::string& name : NamesIn(dir)) {
    struct stat st;
    // lstat describes a link itself and not its target, so links match neither test below and get
    // no stamp. A name that cannot be examined is skipped; if it had a stamp before the run, the
    // final comparison reports it as replaced.
    if (::lstat((dir + "/" + name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (const auto& entry : Stamps(dir + "/" + name, prefix + name + "/")) stamps.insert(entry);
    } else if (S_ISREG(st.st_mode)) {
      // Seconds and nanoseconds are joined into one number, so 2 s and 5 ns give 2000000005. The
      // LL suffix makes the product long long whatever the width of time_t. Whole seconds would
      // not do, since a run can rewrite a file within the second in which it was made.
      stamps[prefix + name] = {st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
  }
  return stamps;
}

TEST(BadInput, EachGetsItsMessageAndStatusAndTouchesNothingElse) {
  const std::string group = SampleGroup(3);
  // Several rows sit exactly on a limit. "+[a]x=" is 6 bytes and 1017 more make 1023, which stops
  // a CMD file; "; " and 1021 make the same 1023 in an ICM file, where only that line is skipped
  // and the next still runs. The 33 bytes of a cut group are one short of the 34 before its slots.
  // Most rows pass /! to keep the banner out of err. The two with a mistyped or unknown long
  // option do not, and so also show that such a run ends before the banner.
  const Row rows[] = {
      {"INI file missing, without /n",
       {{"SETUP.CMD", kAddK1}, {"WIN.bak", "an older backup"}},
       {"/!", "/v1", "WIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "INI file not found: WIN.INI\nRename file failed: WIN.bak\nProblem: No such file or directory\n",
       "",
       {}},
      {"INI file missing, with /n",
       {{"SETUP.CMD", kAddK1}, {"WIN.bak", "an older backup"}},
       {"/!", "/v1", "/n", "WIN.INI", "SETUP.CMD"},
       0,
       "",
       "",
       {{"WIN.INI", "[a]\r\nk=1\r\n"}}},
      {"CMD file missing",
       {{"WIN.INI", kIni}},
       {"/!", "/v3", "WIN.INI", "NONE.CMD"},
       kExitNotDone,
       "Can't open CMD-File: NONE.CMD\nCMD-Scan  : No commands found to excecute\n",
       "",
       {}},
      {"CMD file that cannot be read (a folder)",
       {{"WIN.INI", kIni}, {"SETUP.CMD/", ""}},
       {"/!", "/v3", "WIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "Can't open CMD-File: SETUP.CMD\nCMD-Scan  : No commands found to excecute\n",
       "",
       {}},
      {"CMD line of 1023 bytes ends the reading",
       {{"WIN.INI", kIni}, {"SETUP.CMD", "+[a]k=1\n+[a]x=" + std::string(1017, 'y') + "\n+[a]j=2\n"}},
       {"/!", "/v3", "WIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "Line too long, reading stopped: SETUP.CMD:2\n",
       "",
       {{"WIN.INI", "[a]\r\nk=1\r\n"}}},
      {"ICM line of 1023 bytes is skipped",
       {{"WIN.INI", kIni}, {"A.CMD", kAddK1}, {"RUN.ICM", "; " + std::string(1021, 'x') + "\nWIN.INI A.CMD\n"}},
       {"/!", "/v1", "/c", "RUN.ICM"},
       kExitNotDone,
       "ICM-Line too long, skipped in: RUN.ICM\n",
       "",
       {{"WIN.INI", "[a]\r\nk=1\r\n"}}},
      {"ICM files nested too deep",
       {{"SELF.ICM", "/c SELF.ICM\n"}},
       {"/!", "/v1", "/c", "SELF.ICM"},
       kExitNotDone,
       "ICM-Files nested too deep: SELF.ICM\n",
       "",
       {}},
      {"GRP file shorter than its header, decompiled",
       {{"G.GRP", group.substr(0, 33)}},
       {"/!", "/v1", "/d", "G.GRP", "G.GRI"},
       kExitNotDone,
       "",
       "Inputfile error reading GRP Header\n",
       {}},
      {"GRP file shorter than its header, edited",
       {{"G.GRP", group.substr(0, 33)}, {"G.CMD", "+[Item 0]IconNr=2\n"}, {"tmp/", ""}},
       {"/!", "/v1", "/g", "G.GRP", "G.CMD"},
       kExitNotDone,
       "",
       "Inputfile error reading GRP Header\n",
       {}},
      {"GRP file without the PMCC mark",
       {{"G.GRP", GroupNamedWrongly()}, {"G.CMD", "+[Item 0]IconNr=2\n"}, {"tmp/", ""}},
       {"/!", "/v1", "/g", "G.GRP", "G.CMD"},
       kExitNotDone,
       "",
       "Invalid GRP file\n",
       {}},
      {"GRP file cut short",
       {{"G.GRP", TruncatedGroup()}, {"G.CMD", "+[Item 0]IconNr=2\n"}, {"tmp/", ""}},
       {"/!", "/v1", "/g", "G.GRP", "G.CMD"},
       kExitNotDone,
       "",
       "Can't read PRG Item Nr. 2\n",
       {}},
      {"GRP item offset outside the file",
       {{"G.GRP", GroupWithSlotOutsideTheFile()}, {"G.CMD", "+[Item 0]IconNr=2\n"}, {"tmp/", ""}},
       {"/!", "/v1", "/b", "/g", "G.GRP", "G.CMD"},
       kExitNotDone,
       "",
       "Can't read PRG Item Nr. 1\n",
       {}},
      {"GRI text for a group of 32768 bytes or more",
       {{"G.GRP", group}, {"BIG.GRI", TooLargeGri()}},
       {"/!", "/v1", "/b", "/c", "G.GRP", "BIG.GRI"},
       kExitNotDone,
       "",
       "GRP file too large, not written <G.GRP>\n",
       {}},
      {"GRI file missing",
       {{"G.GRP", group}},
       {"/!", "/v1", "/b", "/c", "G.GRP", "NONE.GRI"},
       kExitNotDone,
       "",
       "Can't open GRI-File\n",
       {}},
      {"group file that cannot be created",
       {{"G.GRI", "[Group Info]\r\nPRGName=Main\r\n"}},
       {"/!", "/v1", "/c", "NODIR/G.GRP", "G.GRI"},
       2,
       "",
       "Can't create outfile <NODIR/G.GRP>\n",
       {}},
      {"unknown option letters are reported and ignored",
       {{"WIN.INI", kIni}, {"SETUP.CMD", kAddK1}},
       {"/!", "-q", "/Z", "WIN.INI", "SETUP.CMD"},
       0,
       "Invalid Option <q> found\nInvalid Option <Z> found\n",
       "",
       {{"WIN.INI", "[a]\r\nk=1\r\n"}}},
      {"bad verbosity digit gives verbosity 1",
       {{"SETUP.CMD", kAddK1}},
       {"/!", "/vx", "WIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "Invalid Verbosemode </vx> found\nINI file not found: WIN.INI\nRename file failed: WIN.bak\n"
       "Problem: No such file or directory\n",
       "",
       {}},
      {"a third file name",
       {{"WIN.INI", kIni}, {"SETUP.CMD", kAddK1}},
       {"/!", "/v1", "WIN.INI", "SETUP.CMD", "THIRD.CMD"},
       kExitNotDone,
       "Wrong number of parameters for INI-file\n",
       "",
       {}},
      {"a third file name in a GRP edit",
       {{"G.GRP", group}, {"G.CMD", "+[Item 0]IconNr=2\n"}, {"tmp/", ""}},
       {"/!", "/v1", "/g", "G.GRP", "G.CMD", "X"},
       kExitNotDone,
       "Wrong number of parameters for GRP-CMD-file\n",
       "",
       {}},
      {"decompile of a missing GRP file over a GRI file",
       {{"keep.gri", kGri}},
       {"/!", "/v1", "/d", "nosuch.grp", "keep.gri"},
       kExitNotDone,
       "",
       "Can't open inputfile <nosuch.grp>\n",
       {}},
      {"decompile with the names swapped",
       {{"MAIN.GRP", group}, {"MAIN.GRI", kGri}},
       {"/!", "/v1", "/d", "MAIN.GRI", "MAIN.GRP"},
       kExitNotDone,
       "",
       "Invalid GRP file\n",
       {}},
      {"compile with the names swapped",
       {{"MAIN.GRP", group}, {"MAIN.GRI", kGri}},
       {"/!", "/v1", "/c", "MAIN.GRI", "MAIN.GRP"},
       kExitNotDone,
       "",
       "GRI file is not a text file <MAIN.GRP>\n",
       {}},
      {"compile over a file that is not a group file",
       {{"NOTES.TXT", "my notes\n"}, {"MAIN.GRI", kGri}},
       {"/!", "/v1", "/c", "NOTES.TXT", "MAIN.GRI"},
       kExitNotDone,
       "",
       "Not a group file, not replaced <NOTES.TXT>\n",
       {}},
      {"/n on an existing file keeps its old content in the backup",
       {{"WIN.INI", kIni}, {"SETUP.CMD", "+[b]j=1\n"}},
       {"/!", "/v3", "/n", "WIN.INI", "SETUP.CMD"},
       0,
       "Backupfile kept: WIN.bak\n",
       "",
       {{"WIN.INI", "[b]\r\nj=1\r\n"}, {"WIN.bak", kIni}}},
      {"/n again: the backup name holds the only copy of the old content",
       {{"WIN.INI", "[b]\r\nj=1\r\n"}, {"SETUP.CMD", "+[b]j=1\n"}, {"WIN.bak", kIni}},
       {"/!", "/v1", "/n", "WIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "Backupname in use, not edited: WIN.bak\n",
       "",
       {}},
      {"/n on a file that is its own backup name",
       {{"WIN.bak", kIni}, {"SETUP.CMD", kAddK1}},
       {"/!", "/v1", "/n", "/b", "WIN.bak", "SETUP.CMD"},
       kExitNotDone,
       "Backupname in use, not edited: WIN.bak\n",
       "",
       {}},
      {"decompile into the group file itself",
       {{"G.GRP", group}},
       {"/!", "/v1", "/d", "G.GRP", "G.GRP"},
       kExitNotDone,
       "",
       "GRI file is the GRP file <G.GRP>\n",
       {}},
      {"decompile into a link to the group file, with /o",
       {{"G.GRP", group}},
       {"/!", "/v1", "/o", "/d", "G.GRP", "G.GRI"},
       kExitNotDone,
       "",
       "GRI file is the GRP file <G.GRI>\n",
       {},
       {{"G.GRI", "G.GRP"}}},
      {"decompile of a file that is no group, named twice",
       {{"BAD.GRP", GroupNamedWrongly()}},
       {"/!", "/v1", "/d", "BAD.GRP", "BAD.GRP"},
       kExitNotDone,
       "",
       "Invalid GRP file\n",
       {}},
      {"decompile over a file that is no GRI text",
       {{"G.GRP", group}, {"NOTES.TXT", "my notes\n"}},
       {"/!", "/v1", "/d", "G.GRP", "NOTES.TXT"},
       kExitNotDone,
       "",
       "Not a GRI file, not replaced <NOTES.TXT>\n",
       {}},
      {"decompile over another group file",
       {{"G.GRP", group}, {"OLD.GRP", SampleGroup(2)}},
       {"/!", "/v1", "/d", "G.GRP", "OLD.GRP"},
       kExitNotDone,
       "",
       "Not a GRI file, not replaced <OLD.GRP>\n",
       {}},
      {"compile a group file into itself",
       {{"G.GRP", group}},
       {"/!", "/v1", "/c", "G.GRP", "G.GRP"},
       kExitNotDone,
       "",
       "GRP file is the GRI file <G.GRP>\n",
       {}},
      {"compile through a link to the group file",
       {{"G.GRP", group}},
       {"/!", "/v1", "/o", "/c", "G.GRP", "G.GRI"},
       kExitNotDone,
       "",
       "GRP file is the GRI file <G.GRP>\n",
       {},
       {{"G.GRI", "G.GRP"}}},
      {"a binary file as INI file",
       {{"BIN.INI", Executable()}, {"SETUP.CMD", kAddK1}},
       {"/!", "/v1", "/b", "BIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "Not a text file, not edited: BIN.INI\n",
       "",
       {}},
      {"a UTF-16 INI file",
       {{"WIDE.INI", Utf16Ini()}, {"SETUP.CMD", kAddK1}},
       {"/!", "/v1", "WIDE.INI", "SETUP.CMD"},
       kExitNotDone,
       "Not a text file, not edited: WIDE.INI\n",
       "",
       {}},
      {"a file of the backup name, without /b",
       {{"WIN.INI", kIni}, {"SETUP.CMD", kAddK1}, {"WIN.bak", "precious\n"}},
       {"/!", "/v5", "WIN.INI", "SETUP.CMD"},
       0,
       "INI-Scan  : WIN.INI\nCMD-Scan  : SETUP.CMD\nCMD-File  : +[a]k=1\nCMD-File  : SETUP.CMD\n"
       "Backupname in use, no backup made: WIN.bak\nInFile :WIN.INI\nOutFile:WIN.INI\n",
       "",
       {{"WIN.INI", "[a]\r\nk=1\r\n"}}},
      {"an INI file of LF line ends",
       {{"smb.conf", "[global]\n  workgroup = HOME\n\n[share]\n  path = /srv\n"},
        {"SETUP.CMD", "+[share]read only=no\n"}},
       {"/!", "/v1", "smb.conf", "SETUP.CMD"},
       0,
       "",
       "",
       {{"smb.conf", "[global]\n  workgroup = HOME\n\n[share]\n  path = /srv\nread only=no\n"}}},
      {"a CMD file that changes nothing",
       {{"WIN.INI", kIni}, {"SETUP.CMD", "+[a]k=0\n-[a]none\n"}},
       {"/!", "/v5", "WIN.INI", "SETUP.CMD"},
       0,
       "INI-Scan  : WIN.INI\nCMD-Scan  : SETUP.CMD\nCMD-File  : +[a]k=0\nCMD-File  : -[a]none\n"
       "CMD-File  : SETUP.CMD\nRename to :WIN.bak\nInFile :WIN.bak\nOutFile:WIN.INI\nINI file unchanged: WIN.INI\n",
       "",
       {}},
      {"an INI file in a folder that cannot be written",
       {{"ro/", ""}, {"ro/WIN.INI", kIni}, {"SETUP.CMD", kAddK1}},
       {"/!", "/v1", "ro/WIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "Rename file failed: ro/WIN.bak\nProblem: Permission denied\n",
       "",
       {},
       {},
       false},
      {"a CMD key written key = value names the key k",
       {{"WIN.INI", kIni}, {"SETUP.CMD", "+[a]k = 5\n"}},
       {"/!", "WIN.INI", "SETUP.CMD"},
       0,
       "",
       "",
       {{"WIN.INI", "[a]\r\nk=5\r\n"}}},
      {"a mistyped long option stops the run",
       {{"WIN.INI", kIni}, {"SETUP.CMD", kAddK1}},
       {"--chek", "WIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "Unknown option <--chek>\nDid you mean <--check>?\n",
       "",
       {}},
      {"a long option prask does not have stops the run",
       {{"WIN.INI", kIni}, {"SETUP.CMD", kAddK1}},
       {"/v5", "WIN.INI", "SETUP.CMD", "--dry-run"},
       kExitNotDone,
       "Unknown option <--dry-run>\n",
       "",
       {}},
      {"a failure at the default verbosity says why",
       {{"SETUP.CMD", kAddK1}},
       {"/!", "NOSUCH.INI", "SETUP.CMD"},
       kExitNotDone,
       "INI file not found: NOSUCH.INI\n",
       "",
       {}},
      {"a CMD line of 1,100 bytes says so at the default verbosity",
       {{"WIN.INI", kIni}, {"SETUP.CMD", "; a comment\n" + std::string(1100, 'x') + "\n+[a]k=1\n"}},
       {"/!", "WIN.INI", "SETUP.CMD"},
       kExitNotDone,
       "Line too long, reading stopped: SETUP.CMD:2\n",
       "",
       {}},
      {"a missing CMD file at the default verbosity says so",
       {{"WIN.INI", kIni}},
       {"/!", "WIN.INI", "NONE.CMD"},
       kExitNotDone,
       "Can't open CMD-File: NONE.CMD\n",
       "",
       {}},
      {"internal error",
       {{"WIN.INI", "[a]\r\n=x\r\n"}, {"SETUP.CMD", "@[a]\n"}},
       {"/!", "WIN.INI", "SETUP.CMD"},
       4,
       "Internal error:4\n",
       "",
       {}},
      {"internal error, with /b",
       {{"WIN.INI", "[a]\r\n=x\r\n"}, {"SETUP.CMD", "@[a]\n"}},
       {"/!", "/b", "WIN.INI", "SETUP.CMD"},
       4,
       "Internal error:4\n",
       "",
       {{"WIN.bak", "[a]\r\n=x\r\n"}}},
  };
  // The effective user decides what the system lets the child write, so that one is asked for, not
  // the real user.
  const bool root = ::geteuid() == 0;
  for (const Row& row : rows) {
    // Adds the row's name to each failure in this pass. A failed ASSERT still leaves the whole
    // test and the later rows unrun, so ASSERT is kept for the set-up, and results are checked
    // with EXPECT.
    SCOPED_TRACE(row.name);
    if (root && !row.as_root) continue;  // root may write any folder
    ScratchDir dir;
    for (const auto& [name, bytes] : row.files) {
      // The check for an empty name comes first because back() on an empty string is undefined.
      if (!name.empty() && name.back() == '/') {
        ASSERT_EQ(::mkdir(dir.File(name).c_str(), 0755), 0);
      } else {
        dir.Write(name, bytes);
      }
    }
    // The target is stored as written, and a relative one is resolved from the folder of the link,
    // so "G.GRP" means the file beside it.
    for (const auto& [name, target] : row.links) ASSERT_EQ(::symlink(target.c_str(), dir.File(name).c_str()), 0);
    if (!row.as_root) {
      // This has to wait until ro/WIN.INI has been written. Mode 0555 still lets the folder be
      // listed and entered, but no name in it can be made, renamed or removed, so the rename to
      // ro/WIN.bak fails with "Permission denied".
      ASSERT_EQ(::chmod(dir.File("ro").c_str(), 0555), 0);
    }
    // Taken after the whole set-up and before the run, so that only what the run itself does can
    // make a difference.
    std::map<std::string, std::string> expected = FolderSnapshot(dir.path());
    for (const auto& [name, bytes] : row.changed) expected[name] = bytes;
    // Every file the run does not rewrite keeps its inode and its time, not
    // only its bytes: it was not replaced by a copy of itself.
    std::map<std::string, FileStamp> stamps = Stamps(dir.path());
    // A name that the run creates has no stamp yet, and erasing it does nothing. The row whose CMD
    // file changes nothing has an empty list, so WIN.INI keeps its stamp here: after the move to
    // WIN.bak and the end of the edit, the very same file must stand under its old name.
    for (const auto& [name, bytes] : row.changed) stamps.erase(name);
    ChildSetup setup;
    setup.cwd = dir.path();
    // TEMP names a folder that exists only in rows that list "tmp/", which are the ones that edit
    // a group with /g.
    setup.env = {"TEMP=" + dir.File("tmp"), "TMP="};
    std::string out, err;
    // The run happens inside this comparison and fills out and err, so the checks on them have to
    // follow it.
    EXPECT_EQ(RunToEnd(row.args, setup, &out, &err), row.status);
    EXPECT_EQ(err, row.err);
    EXPECT_EQ(out, row.out);
    EXPECT_EQ(FolderSnapshot(dir.path()), expected);
    std::map<std::string, FileStamp> after = Stamps(dir.path());
    // Goes through the stamps from before the run, so it finds files that vanished or were
    // replaced; a file too many is left to the snapshot comparison above. count is asked first
    // because at() throws for a name that is not there.
    for (const auto& [name, stamp] : stamps) {
      EXPECT_TRUE(after.count(name) != 0 && after.at(name) == stamp) << name << " was replaced";
    }
    // Deleting a file needs write permission on its folder, so ro has to get it back before the
    // scratch folder can be cleared.
    if (!row.as_root) ::chmod(dir.File("ro").c_str(), 0755);
  }
}

}  // namespace
}  // namespace prask
