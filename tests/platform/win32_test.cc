// The real Win32 layer, on a real scratch folder (run under Wine in CI).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>

#include <aclapi.h>
#include <sddl.h>

#include "gtest/gtest.h"
#include "platform/platform.h"
#include "platform/win32.h"
#include "src/conditions/evaluate.h"
#include "src/conditions/expand.h"
#include "src/conditions/membership.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {
namespace {

// Drives the native file system, locks, environment, console, clock and group lookup, and checks
// most results by another route: direct Win32 calls or the scratch folder's own Read and Exists. A
// file replacement runs from BeginReplace through writes to out() to Commit, which takes the
// FileIdentity of the target as it was before. Two tests put one native service among the fakes
// with ScopedPlatform, so that its effect on expansion, conditions and membership can be seen.
// Environment variables and the standard handles belong to the whole process, so what one test
// leaves there the next one finds.
FileSystem& Fs() { return *NativePlatform().fs; }

// Puts "|" after each line so that the line ends show in a comparison: a file of one line "[a]"
// gives "[a]|". A failed open is recorded with EXPECT, because ASSERT cannot return from a
// function with a result; the loop then has to cope with a null reader.
std::string Lines(const std::string& path) {
  std::unique_ptr<LineReader> reader;
  EXPECT_TRUE(Fs().OpenLines(path, &reader).ok);
  std::string all, line;
  while (reader && reader->ReadLine(&line)) all += line + "|";
  return all;
}

// True when the byte `offset` of the folder's lock file can be locked now;
// false also when there is no lock file.
constexpr DWORD kShareAllModes = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Finds out by really taking the lock for a moment. A Win32 byte lock belongs to the handle that
// took it, so this second handle conflicts with a lock held elsewhere in the same process too.
bool LockByteFree(const ScratchDir& dir, DWORD offset) {
  // Opened as prask opens it: for writing, shared with writers only.
  HANDLE h = ::CreateFileW(WideOf(dir.File(".prask.lock")).c_str(), GENERIC_WRITE | DELETE,
                           FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED where = {};
  where.Offset = offset;
  // Without LOCKFILE_FAIL_IMMEDIATELY the call would wait for the holder instead of answering. The
  // range is one byte at `where`, and closing the handle gives up a lock that was granted.
  const bool free = ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
  ::CloseHandle(h);
  return free;
}

TEST(Win32Names, Utf8AndTheAnsiCodePage) {
  EXPECT_TRUE(IsUtf8("B\xC3\xBCro \xE6\x97\xA5\xE6\x9C\xAC"));
  // In order: a lone Latin-1 byte, an overlong form of "/", the surrogate U+D800, U+110000 just
  // past the last code point, and a three-byte character cut off after two.
  const char* not_utf8[] = {"B\xFCro", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE6\x97"};
  for (const char* bytes : not_utf8) EXPECT_FALSE(IsUtf8(bytes)) << bytes;
  EXPECT_EQ(WideOf("B\xC3\xBCro \xE6\x97\xA5\xE6\x9C\xAC"), L"B\u00FCro \u65E5\u672C");
  EXPECT_EQ(Utf8Of(L"B\u00FCro \u65E5\u672C"), "B\xC3\xBCro \xE6\x97\xA5\xE6\x9C\xAC");
  // Bytes that are not UTF-8 are read in the ANSI code page. Only where that is 1252 is 0xFC known
  // to mean U+00FC, so other systems pass over this check.
  if (::GetACP() == 1252) {
    EXPECT_EQ(WideOf("B\xFCro"), L"B\u00FCro");
  }
}

TEST(Win32Names, ANonAsciiNameIsTheSameFileForEveryCall) {
  ScratchDir dir;
  const std::string name = "B\xC3\xBCro \xE6\x97\xA5\xE6\x9C\xAC.ini";
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(Fs().BeginReplace(dir.File(name), &replacement).ok);
  ASSERT_TRUE(WriteLine(replacement->out(), "[a]").ok);
  // Nothing has this name yet, so Commit gets a default identity instead of one filled by
  // Identify.
  ASSERT_TRUE(replacement->Commit(FileIdentity()).ok);
  // The system spells it with the characters meant, not their bytes.
  WIN32_FIND_DATAW found;
  // The pattern has only ASCII characters, so the name found is the system's own spelling and not
  // an echo of what was asked for.
  HANDLE search = ::FindFirstFileW((WideOf(dir.path()) + L"\\B*.ini").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  ::FindClose(search);
  EXPECT_STREQ(found.cFileName, L"B\u00FCro \u65E5\u672C.ini");
  std::vector<std::string> names;
  ASSERT_TRUE(Fs().ListDirectory(dir.path(), &names).ok);
  EXPECT_EQ(names, std::vector<std::string>{name});
  EXPECT_TRUE(Fs().Exists(dir.File(name)));
  EXPECT_EQ(Lines(dir.File(name)), "[a]|");
  ASSERT_TRUE(Fs().Link(dir.File(name), dir.File("B\xC3\xBCro.bak")).ok);
  // The link gave the file a second name, so neither is its only one any more. That this is seen
  // at all shows that both calls reached the same file.
  EXPECT_FALSE(Fs().IsOnlyNameOf(dir.File("B\xC3\xBCro.bak"), dir.File(name)));
}

TEST(Win32Replace, CommitReplacesAndAnUncommittedOneLeavesNothing) {
  ScratchDir dir;
  dir.Write("WIN.INI", "old\r\n");
  {
    // Leaving this block without Commit destroys the replacement, which has to take its temporary
    // file along and leave the target's bytes alone.
    std::unique_ptr<Replacement> dropped;
    ASSERT_TRUE(Fs().BeginReplace(dir.File("WIN.INI"), &dropped).ok);
    ASSERT_TRUE(dropped->out().Write("half").ok);
  }
  std::vector<std::string> names;
  ASSERT_TRUE(Fs().ListDirectory(dir.path(), &names).ok);
  EXPECT_EQ(names, std::vector<std::string>{"WIN.INI"});
  EXPECT_EQ(dir.Read("WIN.INI"), "old\r\n");

  // While an edit holds the locks (and another reader has the file open,
  // sharing its deletion), the replacement goes through.
  std::unique_ptr<FileLock> edit, rewrite;
  ASSERT_TRUE(Fs().LockForEdit(dir.File("WIN.INI"), nullptr, &edit).ok);
  ASSERT_TRUE(Fs().LockForRewrite(dir.File("WIN.INI"), nullptr, &rewrite).ok);
  // Taken before the replacement starts, so that Commit gets the identity of the file being
  // replaced.
  FileIdentity read;
  ASSERT_TRUE(Fs().Identify(dir.File("WIN.INI"), &read).ok);
  ASSERT_TRUE(read.exists && read.regular);
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(Fs().BeginReplace(dir.File("WIN.INI"), &replacement).ok);
  ASSERT_TRUE(WriteLine(replacement->out(), std::string(200000, 'x')).ok);
  ASSERT_TRUE(replacement->Commit(read).ok);
  EXPECT_EQ(dir.Read("WIN.INI"), std::string(200000, 'x') + "\r\n");
}

TEST(Win32Replace, TheTemporaryFileNamesItsTargetAndLeftoversOfThatTargetGo) {
  ScratchDir dir;
  dir.Write("WIN.INI", "old\r\n");
  // Each misses the form of a leftover of WIN.INI in one way: a letter among the digits, another
  // target, no leading dot, no digits at all. Removal must spare all four.
  const char* others[] = {".WIN.INI.prask-12a", ".OTHER.INI.prask-1", "WIN.INI.prask-1", ".WIN.INI.prask-"};
  for (const char* name : others) dir.Write(name, "");
  // These two are leftovers: leading zeros count as digits, and the case of the name does not
  // matter.
  dir.Write(".WIN.INI.prask-0012", "");
  dir.Write(".win.ini.PRASK-77", "");
  {
    std::unique_ptr<Replacement> open;
    ASSERT_TRUE(Fs().BeginReplace(dir.File("WIN.INI"), &open).ok);
    std::vector<std::string> names;
    ASSERT_TRUE(Fs().ListDirectory(dir.path(), &names).ok);
    // WIN.INI, the four others, the two leftovers and the temporary file now open make eight.
    // Starting a replacement therefore does not clear away old leftovers.
    EXPECT_EQ(names.size(), 8u);
    bool found = false;
    for (const std::string& name : names) {
      // The prefix ".WIN.INI.prask-" has 15 characters, so a longer name has something after it,
      // and the search from 15 makes sure that it is digits only. The planted "0012" has the same
      // form and must not be taken for the new file.
      if (name.rfind(".WIN.INI.prask-", 0) == 0 && name.size() > 15 && name != ".WIN.INI.prask-0012" &&
          name.find_first_not_of("0123456789", 15) == std::string::npos) {
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
  // The replacement is gone by now, so its own file cannot be among those left. The target is
  // given in lower case, yet leftovers in both spellings must go.
  Fs().RemoveLeftovers(dir.File("win.ini"));
  std::vector<std::string> names;
  ASSERT_TRUE(Fs().ListDirectory(dir.path(), &names).ok);
  // A directory listing promises no order, so both sides are sorted before they are compared.
  std::sort(names.begin(), names.end());
  std::vector<std::string> kept(std::begin(others), std::end(others));
  kept.push_back("WIN.INI");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names, kept);
}

TEST(Win32Replace, KeepsHiddenAndRefusesAReadOnlyFile) {
  ScratchDir dir;
  dir.Write("H.INI", "old\r\n");
  dir.Write("R.INI", "old\r\n");
  const std::wstring hidden = WideOf(dir.File("H.INI")), read_only = WideOf(dir.File("R.INI"));
  ASSERT_TRUE(::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_READONLY));
  for (const char* name : {"H.INI", "R.INI"}) {
    FileIdentity read;
    ASSERT_TRUE(Fs().Identify(dir.File(name), &read).ok);
    std::unique_ptr<Replacement> replacement;
    ASSERT_TRUE(Fs().BeginReplace(dir.File(name), &replacement).ok);
    ASSERT_TRUE(WriteLine(replacement->out(), "new").ok);
    // The read-only file is refused only here: BeginReplace and the writing succeed for both
    // files.
    Status committed = replacement->Commit(read);
    EXPECT_EQ(committed.ok, std::string(name) == "H.INI") << name << ": " << committed.error;
  }
  EXPECT_EQ(dir.Read("H.INI"), "new\r\n");
  // The content is new, so the hidden attribute has to be carried over from the file that was
  // replaced.
  EXPECT_NE(::GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(dir.Read("R.INI"), "old\r\n");
  ::SetFileAttributesW(read_only.c_str(), FILE_ATTRIBUTE_NORMAL);
  // Just the two targets: the refused Commit left no temporary file behind once its replacement
  // was destroyed at the end of the loop body.
  std::vector<std::string> names;
  ASSERT_TRUE(Fs().ListDirectory(dir.path(), &names).ok);
  EXPECT_EQ(names.size(), 2u);
}

TEST(Win32Files, BackupLinkCopyAndTemporaryFiles) {
  ScratchDir dir;
  dir.Write("WIN.INI", "a\r\n");
  // With a single link the file's path is its only name; the link made next turns the answer to
  // false.
  EXPECT_TRUE(Fs().IsOnlyNameOf(dir.File("WIN.INI"), dir.File("WIN.INI")));
  ASSERT_TRUE(Fs().Link(dir.File("WIN.INI"), dir.File("WIN.bak")).ok);
  EXPECT_FALSE(Fs().IsOnlyNameOf(dir.File("WIN.bak"), dir.File("WIN.INI")));
  EXPECT_FALSE(Fs().Link(dir.File("WIN.INI"), dir.File("WIN.bak")).ok);  // the name is taken
  ASSERT_TRUE(Fs().Copy(dir.File("WIN.INI"), dir.File("COPY.INI")).ok);
  EXPECT_EQ(dir.Read("COPY.INI"), "a\r\n");
  // Like Link, Copy does not overwrite a name that is taken.
  EXPECT_FALSE(Fs().Copy(dir.File("WIN.INI"), dir.File("COPY.INI")).ok);

  std::string first, second;
  ASSERT_TRUE(Fs().CreateTempFile(dir.path(), &first).ok);
  // The folder may be given with or without a backslash at its end.
  ASSERT_TRUE(Fs().CreateTempFile(dir.path() + "\\", &second).ok);
  EXPECT_NE(first, second);
  // What comes back is the bare name without the folder, which is why it can go to dir.Exists as
  // it is.
  EXPECT_EQ(first.rfind("PRASK", 0), 0u);
  EXPECT_TRUE(dir.Exists(first) && dir.Exists(second));
  std::string missing;
  Status status = Fs().CreateTempFile(dir.File("none"), &missing);
  EXPECT_FALSE(status.ok);
  EXPECT_FALSE(status.error.empty());
  // Even when the file cannot be created, the name that was tried is handed back, so a caller can
  // put it in a message.
  EXPECT_EQ(missing.rfind("PRASK", 0), 0u);

  std::string data;
  Status read = Fs().ReadAll(dir.File("none.ini"), &data);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, Win32Error(ERROR_FILE_NOT_FOUND).error);  // the system's own words
}

// The access list of the file at `path` in SDDL (e.g. "D:P(A;;FR;;;WD)").
std::wstring AccessListOf(const std::string& path) {
  // `list` points into the block that `sd` owns, so only `sd` is freed.
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (::GetNamedSecurityInfoW(WideOf(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &list,
                              nullptr, &sd) != ERROR_SUCCESS) {
    return L"?";
  }
  wchar_t* text = nullptr;
  // Stays "?" when the conversion fails, the same mark as for a failed query, and `sd` is still
  // freed on the way out.
  std::wstring sddl = L"?";
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                             nullptr)) {
    sddl = text;
    ::LocalFree(text);
  }
  ::LocalFree(sd);
  return sddl;
}

TEST(Win32Replace, TheNewFileKeepsTheAccessListOfItsOwn) {
  ScratchDir dir;
  dir.Write("ACL.INI", "old\r\n");
  // Shielded from the folder's entries: the administrators may do all,
  // everybody else only read.
  PSECURITY_DESCRIPTOR wanted = nullptr;
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;BA)(A;;FR;;;WD)", SDDL_REVISION_1,
                                                                     &wanted, nullptr));
  BOOL present = FALSE, defaulted = FALSE;
  PACL list = nullptr;
  ASSERT_TRUE(::GetSecurityDescriptorDacl(wanted, &present, &list, &defaulted));
  // `list` points into `wanted`, which therefore must not be freed before this call. The temporary
  // path string lives until the end of the full expression, long enough for the pointer passed;
  // the cast is there because the parameter is not const.
  const DWORD set = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(WideOf(dir.File("ACL.INI")).c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, list, nullptr);
  ::LocalFree(wanted);
  if (set != ERROR_SUCCESS) GTEST_SKIP() << "access lists cannot be set here";
  const std::wstring before = AccessListOf(dir.File("ACL.INI"));
  // Without this, two failed queries would compare equal at the end and the test would pass
  // without having looked at a list.
  ASSERT_NE(before, L"?");
  FileIdentity read;
  ASSERT_TRUE(Fs().Identify(dir.File("ACL.INI"), &read).ok);
  std::unique_ptr<Replacement> replacement;
  ASSERT_TRUE(Fs().BeginReplace(dir.File("ACL.INI"), &replacement).ok);
  ASSERT_TRUE(WriteLine(replacement->out(), "new").ok);
  ASSERT_TRUE(replacement->Commit(read).ok);
  // Says whether something of the old file's attributes could not be carried over; it has to be
  // asked before the replacement is destroyed.
  EXPECT_FALSE(replacement->not_kept().attributes);
  replacement.reset();
  EXPECT_EQ(dir.Read("ACL.INI"), "new\r\n");
  EXPECT_EQ(AccessListOf(dir.File("ACL.INI")), before);
}

TEST(Win32Locks, TheFolderLockFileHoldsTheLocksAndGoesWithThem) {
  ScratchDir dir;
  dir.Write("A.INI", "");
  dir.Write("B.INI", "");
  {
    std::unique_ptr<FileLock> rewrite;
    ASSERT_TRUE(Fs().LockForRewrite(dir.File("A.INI"), nullptr, &rewrite).ok);
    ASSERT_NE(rewrite, nullptr);
    EXPECT_FALSE(LockByteFree(dir, 0));  // every rewrite in the folder waits
    // Nobody can open the lock file to read it, so nobody can lock it so.
    HANDLE reader = ::CreateFileW(WideOf(dir.File(".prask.lock")).c_str(), GENERIC_READ, kShareAllModes, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);

    // A second rewrite in the folder waits until the first lock goes.
    bool second_granted = false;
    // Asks for the lock of another file in the same folder. It has to wait all the same, since the
    // rewrite lock covers the folder and not one file.
    std::thread second([&] {
      std::unique_ptr<FileLock> lock;
      Fs().LockForRewrite(dir.File("B.INI"), nullptr, &lock);
      // Read by the main thread only after join, so the plain bool needs no lock of its own.
      second_granted = lock != nullptr;
    });
    ::Sleep(100);
    EXPECT_FALSE(LockByteFree(dir, 0));
    // Has to come before join: the second thread waits for this lock, and joining first would
    // never end.
    rewrite.reset();
    second.join();
    EXPECT_TRUE(second_granted);
  }
  EXPECT_FALSE(dir.Exists(".prask.lock"));  // the last lock took its file along

  std::unique_ptr<FileLock> edit;
  // An edit lock needs its file to exist. On failure the pointer stays null, so there is nothing
  // to release.
  Status missing = Fs().LockForEdit(dir.File("NONE.GRP"), nullptr, &edit);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(edit, nullptr);
  ASSERT_TRUE(Fs().LockForEdit(dir.File("A.INI"), nullptr, &edit).ok);
  // LockByteFree is true only if the lock file exists, so this also shows that an edit lock
  // creates that file while leaving byte 0 to rewrites.
  EXPECT_TRUE(LockByteFree(dir, 0));  // an edit lock is not the rewrite lock
}

TEST(Win32Environment, NamesWithoutRegardToCaseKeepTheirSpelling) {
  Environment& env = *NativePlatform().env;
  ASSERT_TRUE(::SetEnvironmentVariableW(L"Prask_Test_Var", L"one"));
  EXPECT_EQ(env.Get("PRASK_TEST_VAR"), "one");
  // Another spelling must change the variable that is there, not add a second one beside it.
  ASSERT_TRUE(env.Set("prask_test_var", "two"));
  EXPECT_EQ(env.Get("Prask_Test_Var"), "two");
  bool spelled_as_before = false;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    // The block is a run of zero-terminated strings closed by an empty one, as in "A=1\0B=2\0\0".
    // The +1 steps over the terminator to the next entry.
    for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) {
      if (std::wcscmp(e, L"Prask_Test_Var=two") == 0) spelled_as_before = true;
    }
    ::FreeEnvironmentStringsW(block);
  }
  EXPECT_TRUE(spelled_as_before);
  // A variable that is not set gives nullopt, while one set to nothing gives "" further down;
  // callers can tell the two apart.
  EXPECT_EQ(env.Get("PRASK_NO_SUCH_VAR"), std::nullopt);
  EXPECT_EQ(env.GetPath("PRASK_NO_SUCH_VAR"), std::nullopt);
  EXPECT_FALSE(env.LosesCharacters("PRASK_NO_SUCH_VAR"));
  // "=" ends the name in an environment entry, so a name that contains it is refused.
  EXPECT_FALSE(env.Set("A=B", "x"));
  ASSERT_TRUE(env.Set("PRASK_EMPTY_VAR", ""));
  EXPECT_EQ(env.Get("PRASK_EMPTY_VAR"), "");
}

// The tests of prask.exe and these assume Wine's Western code page.
TEST(Win32Environment, ValuesAreTextInTheAnsiCodePageAndNamesOfFoldersUtf8) {
  // Checked first because the expected bytes and characters below hold for code page 1252 only.
  ASSERT_EQ(::GetACP(), 1252u);
  Environment& env = *NativePlatform().env;
  // What S puts there is read as ANSI, and comes back with its bytes.
  ASSERT_TRUE(env.Set("PRASK_TEST_VAR",
                      "Gr\xFC\xDF"
                      "e"));
  wchar_t value[16] = {};
  ::GetEnvironmentVariableW(L"PRASK_TEST_VAR", value, 16);
  EXPECT_STREQ(value, L"Gr\u00FC\u00DFe");
  // The literal is in two pieces because a hex escape takes as many hex digits as follow: "\xDFe"
  // would be read as one escape.
  EXPECT_EQ(env.Get("PRASK_TEST_VAR"),
            "Gr\xFC\xDF"
            "e");
  EXPECT_FALSE(env.LosesCharacters("PRASK_TEST_VAR"));
  std::string every_byte;
  // Zero is left out because it would end the value. The counter is an int, since an unsigned char
  // could never reach 256 and the loop would not end.
  for (int c = 1; c < 256; ++c) every_byte += static_cast<char>(c);
  ASSERT_TRUE(env.Set("PRASK_TEST_VAR", every_byte));
  EXPECT_EQ(env.Get("PRASK_TEST_VAR"), every_byte);
  EXPECT_FALSE(env.LosesCharacters("PRASK_TEST_VAR"));

  // A value set by someone else: characters the code page lacks become "?",
  // not look-alikes; as a folder name the value is whole.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"PRASK_TEST_VAR", L"Z\u00FCrich \u03A9 \u6771"));
  EXPECT_EQ(env.Get("prask_test_var"), "Z\xFCrich ? ?");
  // Get alone cannot tell a replaced character from a real "?"; this call makes the difference
  // known.
  EXPECT_TRUE(env.LosesCharacters("prask_test_var"));
  EXPECT_EQ(env.GetPath("prask_test_var"), "Z\xC3\xBCrich \xCE\xA9 \xE6\x9D\xB1");
  ::SetEnvironmentVariableW(L"PRASK_TEST_VAR", nullptr);
}

TEST(Win32Environment, AValueThatLostCharactersIsSaid) {
  TestPlatform platform;  // fakes but for the environment
  // A copy of the fake platform in use with just the environment exchanged, so messages still land
  // in platform.console.err.
  Platform with_env = Sys();
  with_env.env = NativePlatform().env;
  ScopedPlatform native_env(with_env);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"PRASK_OFFICE", L"Z\u00FCrich \u6771\u4EAC"));
  EXPECT_EQ(ExpandEnv(LogAt(3), "+[a]office=%PRASK_OFFICE%"), "+[a]office=Z\xFCrich ??");
  EXPECT_EQ(platform.console.err, "Not in the ANSI code page, written as ?: PRASK_OFFICE\n");
  platform.console.err.clear();
  size_t pos = 0;
  EXPECT_TRUE(EvalCondition(LogAt(3), "IFENV PRASK_OFFICE \"Z\xFCrich ??\" x", &pos));
  EXPECT_EQ(platform.console.err, "Not in the ANSI code page, compared as ?: PRASK_OFFICE\n");
  platform.console.err.clear();
  // This value fits the code page, so nothing may be reported even at level 9.
  ASSERT_TRUE(::SetEnvironmentVariableW(L"PRASK_OFFICE", L"Z\u00FCrich"));
  EXPECT_EQ(ExpandEnv(LogAt(9), "%PRASK_OFFICE%"), "Z\xFCrich");
  pos = 0;
  // The lower-case "z" still matches, so this form compares without regard to case.
  EXPECT_TRUE(EvalCondition(LogAt(9), "IF ENV PRASK_OFFICE = z\xFCrich", &pos));
  EXPECT_EQ(platform.console.err, "");
  ::SetEnvironmentVariableW(L"PRASK_OFFICE", nullptr);
}

TEST(Win32Console, LinesEndWithCrLfOnStandardOutputAndError) {
  ScratchDir dir;
  Console& console = *NativePlatform().console;
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const std::wstring name = WideOf(dir.File("out.txt"));
    // CREATE_ALWAYS empties what the first pass wrote, so the second pass is compared with its own
    // output only.
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    HANDLE saved = ::GetStdHandle(which);
    ::SetStdHandle(which, file);
    if (which == STD_OUTPUT_HANDLE) {
      // A bare "\n" gains a "\r" and an existing "\r\n" is not doubled: "a\nb\r\n" comes out as
      // "a\r\nb\r\n".
      console.Out("a\nb\r\n");
      console.Out("\n");
      // Has to happen while the file is still the standard handle. The error branch has no such
      // call, so Err must have written its text by the time it returns.
      console.FlushOut();
    } else {
      console.Err("a\nb\r\n\n");
    }
    ::SetStdHandle(which, saved);
    ::CloseHandle(file);
    EXPECT_EQ(dir.Read("out.txt"), "a\r\nb\r\n\r\n");
  }
}

TEST(Win32Clock, TheTwentyFourCharacterForm) {
  const std::string text = NativePlatform().clock->LocalTimeText();
  // In a text such as "Sat Jan 14 09:05:30 1995" the colons are at 13 and 16 and the year starts
  // at 20. The length is asserted first because a shorter text would make the accesses below go
  // out of range.
  ASSERT_EQ(text.size(), 24u) << text;
  SYSTEMTIME now;
  ::GetLocalTime(&now);
  EXPECT_EQ(text.substr(20), std::to_string(now.wYear)) << text;
  EXPECT_EQ(text[3], ' ');
  EXPECT_EQ(text[13], ':');
  EXPECT_EQ(text[16], ':');
}

TEST(Win32Membership, TheGroupsOfTheProcessToken) {
  // What the token says, asked directly.
  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  // The first call has no buffer and fails by design; it only fills in the size needed for the
  // second.
  DWORD size = 0;
  ::GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  std::vector<char> buffer(size);
  ASSERT_TRUE(::GetTokenInformation(token, TokenGroups, buffer.data(), size, &size));
  ::CloseHandle(token);
  std::vector<std::string> names, qualified;
  // The SID pointers in this structure point into `buffer`, which has to stay alive during the
  // loop; the token handle is no longer needed.
  const auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    // This SID stands for one logon session, not for a group that somebody could name.
    if ((groups->Groups[i].Attributes & SE_GROUP_LOGON_ID) != 0) continue;
    wchar_t name[256], domain[256];
    // Set anew for each group, because the lookup overwrites both sizes with the lengths it found.
    // After a success they leave out the terminator, so a domain_size of 0 means no domain.
    DWORD name_size = 256, domain_size = 256;
    SID_NAME_USE use;
    if (!::LookupAccountSidW(nullptr, groups->Groups[i].Sid, name, &name_size, domain, &domain_size, &use)) continue;
    names.push_back(Utf8Of(name));
    if (domain_size > 0) qualified.push_back(Utf8Of(domain) + "\\" + Utf8Of(name));
  }
  ASSERT_FALSE(names.empty());

  TestPlatform platform;  // fakes but for the group directory
  Platform with_groups = Sys();
  with_groups.groups = NativePlatform().groups;
  ScopedPlatform native_groups(with_groups);
  RunOptions options;
  options.Verbose = 0;
  EXPECT_FALSE(GetLoginName(LogAt(options.Verbose)).empty());
  for (const std::string& name : names) EXPECT_TRUE(IsGroupMember(LogAt(options.Verbose), name)) << name;
  for (const std::string& name : qualified) EXPECT_TRUE(IsGroupMember(LogAt(options.Verbose), name)) << name;
  std::string lower = names.front();
  // The names are UTF-8 and may hold bytes above 0x7F. These are negative where char is signed,
  // and tolower is undefined for such values, hence the cast to unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(IsGroupMember(LogAt(options.Verbose), lower));
  EXPECT_FALSE(IsGroupMember(LogAt(options.Verbose), "PRASK NO SUCH GROUP"));
  // The group exists but not in that domain, so the part before the backslash has to be compared
  // and not just dropped.
  EXPECT_FALSE(IsGroupMember(LogAt(options.Verbose), "NO SUCH DOMAIN\\" + names.front()));
}

}  // namespace
}  // namespace prask
