// prask.exe started as Windows starts programs (CreateProcessW, a UTF-16
// command line, standard handles of its own), on files in a scratch folder;
// what it writes is read back with the Windows profile API.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/win32.h"
#include "tests/testing/fakes.h"

namespace prask {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Name is taken relative to the source tree, so the tests run from a build folder anywhere. The
// two literals join first, and the "+" then works on a std::string.
std::string Source(const std::string& name) { return ReadFileBytes(PRASK_SOURCE_DIR "/" + name); }

// Turns "a/b.ini" into "a\b.ini". The backslashes matter twice: prask takes an argument that
// starts with "/" for an option, and names behind the "\\?\" prefix used below get no slash
// translation from Windows.
std::wstring WindowsName(const std::string& path) {
  std::wstring name = WideOf(path);
  std::replace(name.begin(), name.end(), L'/', L'\\');
  return name;
}

// One argument as the C runtime and CommandLineToArgvW read it back.
std::wstring Quoted(const std::wstring& arg) {
  // Backslashes are special only in front of a quote, so an argument without blank, tab or quote
  // goes as it is. An empty one must be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  // Backslashes seen but not yet written: how many to write depends on the character that ends
  // their run.
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    // Before a quote, n backslashes become 2n+1: n pairs that are read back as n, and one that
    // escapes the quote. So one backslash and a quote are written as three backslashes and a
    // quote. Before another character the n are written unchanged.
    quoted.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
    slashes = 0;
    quoted += c;
  }
  quoted.append(2 * slashes, L'\\');
  return quoted + L"\"";
}

struct Outcome {
  // Stays so when the program never started, so that a missing run cannot pass for one that ended
  // with 0.
  DWORD status = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

// The third field of the attributes makes the handle inheritable; without it the child could not
// use the handle, even though CreateProcessW is told to hand handles on.
HANDLE InheritableFile(const std::wstring& name, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A started prask.exe (or `program`); Finish waits for it and collects what
// it wrote.
class Child {
 public:
  // The program runs with `dir` as its current folder, so plain file names in `args` are looked up
  // there. It starts at once; Finish or EndsWithin may be called later, which lets a test act
  // while it runs.
  Child(const ScratchDir& dir, const std::vector<std::string>& args,
        const std::wstring& program = WindowsName(PRASK_EXE)) {
    // By convention the first word of a command line is the program itself; the arguments prask
    // sees begin after it.
    std::wstring line = Quoted(program);
    for (const std::string& arg : args) line += L" " + Quoted(WideOf(arg));
    out_name_ = WindowsName(capture_.File("out.txt"));
    err_name_ = WindowsName(capture_.File("err.txt"));
    HANDLE in = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = InheritableFile(out_name_, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = InheritableFile(err_name_, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // Without this flag Windows ignores the three handles below.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION info = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant. The TRUE lets the child inherit the three files.
    started_ = ::CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                WindowsName(dir.path()).c_str(), &startup, &info) != 0;
    ::CloseHandle(in);
    ::CloseHandle(out);
    ::CloseHandle(err);
    // The child has its own copies of the standard handles by now. Of the two handles returned,
    // the process one is kept for waiting and for the exit code.
    if (started_) {
      ::CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
  }
  // Closing the handle neither waits for the process nor ends it; a test that needs it over calls
  // Finish first.
  ~Child() {
    if (process_ != nullptr) ::CloseHandle(process_);
  }

  // True when the process ended within `ms` milliseconds.
  bool EndsWithin(DWORD ms) { return started_ && ::WaitForSingleObject(process_, ms) == WAIT_OBJECT_0; }

  // Waits without a time limit, so whatever holds the child up must be released before the call.
  // The exit code and both files are read after the end, when they are complete.
  Outcome Finish() {
    Outcome outcome;
    EXPECT_TRUE(started_) << "prask.exe did not start";
    if (!started_) return outcome;
    ::WaitForSingleObject(process_, INFINITE);
    ::GetExitCodeProcess(process_, &outcome.status);
    outcome.out = capture_.Read("out.txt");
    outcome.err = capture_.Read("err.txt");
    return outcome;
  }

 private:
  // A folder apart from the one the program works in, so that out.txt and err.txt do not turn up
  // in a Listing of the tested folder.
  ScratchDir capture_;
  std::wstring out_name_, err_name_;
  bool started_ = false;
  HANDLE process_ = nullptr;
};

// The temporary Child lives to the end of the whole expression, so its capture folder is still
// there while Finish reads from it.
Outcome RunPrask(const ScratchDir& dir, const std::vector<std::string>& args) { return Child(dir, args).Finish(); }

// Sorted, because the order in which a folder is listed is not to be relied on and the tests
// compare whole vectors.
std::vector<std::string> Listing(const ScratchDir& dir) {
  std::vector<std::string> names;
  EXPECT_TRUE(NativePlatform().fs->ListDirectory(dir.path(), &names).ok);
  std::sort(names.begin(), names.end());
  return names;
}

// Returns "(none)" when the file, section or key is missing, which keeps a deleted key apart from
// one with an empty value. The full path is needed: the profile API looks for a bare file name in
// the Windows folder. Values are cut at 255 characters.
std::string Profile(const ScratchDir& dir, const char* file, const char* section, const char* key) {
  char value[256] = {};
  const std::string path = Utf8Of(WindowsName(dir.File(file)));
  ::GetPrivateProfileStringA(section, key, "(none)", value, sizeof value, path.c_str());
  return value;
}

// The same through the W function: the characters the profile API reads
// from the file's ANSI bytes.
std::wstring ProfileW(const ScratchDir& dir, const char* file, const wchar_t* section, const wchar_t* key) {
  // The size passed for this buffer counts characters, not bytes, hence 256 below where the A
  // function takes sizeof.
  wchar_t value[256] = {};
  ::GetPrivateProfileStringW(section, key, L"(none)", value, 256, WindowsName(dir.File(file)).c_str());
  return value;
}

class PraskExe : public ::testing::Test {
 protected:
  // The environment belongs to the whole test process and passes to the programs it starts, so a
  // value one test sets would otherwise reach the runs of the next.
  void SetUp() override {
    // The example's conditions ask for these; the runs see them unset.
    ::SetEnvironmentVariableW(L"OFFICE", nullptr);
    ::SetEnvironmentVariableW(L"USER", nullptr);
  }
  ScratchDir dir_;
};

// The example edit under another name: Windows and Wine map sections of a
// file named WIN.INI to the registry for the profile API.
TEST_F(PraskExe, TheExampleEditAsThePosixBuildMakesItReadByTheProfileApi) {
  // Kept in a variable because the backup is compared with it after the edit.
  const std::string ini = Source("examples/WIN.INI");
  dir_.Write("SHARED.INI", ini);
  dir_.Write("SETUP.CMD", Source("examples/SETUP.CMD"));
  Outcome run = RunPrask(dir_, {"/!", "/b", "SHARED.INI", "SETUP.CMD"});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.err, "");
  // Compared byte for byte, line ends included; the profile API further down would not notice a
  // difference in blank lines or comments.
  EXPECT_EQ(dir_.Read("SHARED.INI"), Source("tests/golden/example_WIN.INI"));
  EXPECT_EQ(dir_.Read("SHARED.bak"), ini);
  // The full listing also proves that neither a temporary file nor a lock file stays behind.
  EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"SETUP.CMD", "SHARED.INI", "SHARED.bak"}));

  struct Key {
    const char* section;
    const char* key;
    const char* value;
  } keys[] = {
      {"windows", "DoubleClickSpeed", "452"},  // changed
      {"windows", "CursorBlinkRate", "530"},   // added to its section
      {"Setup", "ManagedBy", "prask"},         // a new section
      {"intl", "sCountry", "United States"},   // the ELSE branch: OFFICE unset
      {"windows", "NullPort", "(none)"},       // deleted
      {"windows", "load", "nwpopup.exe"},      // uncommented
      {"Old Game", "Level", "(none)"},         // the whole section deleted
  };
  for (const Key& k : keys) EXPECT_EQ(Profile(dir_, "SHARED.INI", k.section, k.key), k.value) << k.key;
}

TEST_F(PraskExe, AnLfOnlyIniFileStaysLf) {
  dir_.Write("SMB.INI", "[a]\nk=0\n");
  // "+[section]key=value" sets a key. Here k exists, so its line is changed in place; a section
  // that is missing is added at the end after a blank line, as the next test shows.
  dir_.Write("T.CMD", "+[a]k=1\n");
  Outcome run = RunPrask(dir_, {"/!", "SMB.INI", "T.CMD"});
  EXPECT_EQ(run.status, 0u);
  // A single "\r" brought in by the rewrite would fail this comparison.
  EXPECT_EQ(dir_.Read("SMB.INI"), "[a]\nk=1\n");
  EXPECT_EQ(Profile(dir_, "SMB.INI", "a", "k"), "1");
}

TEST_F(PraskExe, NonAsciiFileNames) {
  // UTF-8 bytes. The second name mixes a German and a Japanese character, which code page 1252
  // cannot hold together, so it survives only if the command line is read as UTF-16.
  const std::string ini = "B\xC3\xBCro.ini", cmd =
                                                 "\xC3\x84nderung \xE6\x97\xA5"
                                                 ".cmd";
  dir_.Write(ini, "[a]\r\nk=0\r\n");
  dir_.Write(cmd, "+[a]k=1\n+[b]\xC3\xBC=\xC3\xB6\n");
  Outcome run = RunPrask(dir_, {"/!", "/b", ini, cmd});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.err, "");
  // The CMD file ends its lines with LF, but the added section takes the CRLF of the INI file. The
  // bytes of the new key and value pass through unchanged.
  EXPECT_EQ(dir_.Read(ini), "[a]\r\nk=1\r\n\r\n[b]\r\n\xC3\xBC=\xC3\xB6\r\n");
  EXPECT_EQ(dir_.Read("B\xC3\xBCro.bak"), "[a]\r\nk=0\r\n");
  // A name prask reports comes back as the UTF-8 it was given.
  Outcome missing = RunPrask(dir_, {"/!", "/v1", ini,
                                    "N\xC3\xA9"
                                    "ant.cmd"});
  // The literal is split after \xA9 because the "a" that follows is a hex digit and would be read
  // as part of the escape.
  EXPECT_EQ(missing.err,
            "Can't open CMD-File: N\xC3\xA9"
            "ant.cmd\r\n");
}

// INI files are ANSI text to the profile API, and so is what goes through
// the environment into them and out of them.
TEST_F(PraskExe, TheEnvironmentCarriesAnsiText) {
  // An ASSERT, since the bytes expected below stand for these letters in code page 1252 and the
  // rest of the test would tell nothing under another one.
  ASSERT_EQ(::GetACP(), 1252u);  // u with diaeresis is 0xFC there
  // SETUP.CMD copies the printer into PRINTER, and USER.CMD writes it back,
  // as the lines of SETUP.ICM run them.
  dir_.Write("OFFICE.INI", "[windows]\r\ndevice=B\xFCro Drucker\r\n");
  dir_.Write("SETUP.CMD", "S[windows]device=PRINTER\n");
  dir_.Write("USER.CMD", "+[prask]Printer=%PRINTER%\n");
  // The second line can write the printer only if the variable set by the first is still there, so
  // this also tests that the lines of a batch share one environment.
  dir_.Write("SETUP.ICM", "/b OFFICE.INI SETUP.CMD\n/b OFFICE.INI USER.CMD\n");
  Outcome batch = RunPrask(dir_, {"/!", "/c", "SETUP.ICM"});
  EXPECT_EQ(batch.status, 0u);
  EXPECT_EQ(batch.err, "");
  // The letter must come back as the single byte FC. Two bytes, C3 BC, would mean that UTF-8
  // leaked from the environment into the file.
  EXPECT_EQ(dir_.Read("OFFICE.INI"),
            "[windows]\r\ndevice=B\xFCro Drucker\r\n\r\n[prask]\r\nPrinter=B\xFCro Drucker\r\n");
  EXPECT_EQ(ProfileW(dir_, "OFFICE.INI", L"windows", L"device"), L"B\u00FCro Drucker");
  EXPECT_EQ(ProfileW(dir_, "OFFICE.INI", L"prask", L"Printer"), L"B\u00FCro Drucker");

  // A value from the environment prask is started with, written and compared
  // in ANSI.
  ::SetEnvironmentVariableW(L"OFFICE", L"Z\u00FCrich");
  dir_.Write("A.INI", "[a]\r\n");
  // The text compared differs from the variable in the case of "RICH" alone, so the match needs
  // both a comparison that ignores case and a variable turned into ANSI first: its FC then meets
  // the FC in the CMD file.
  dir_.Write("A.CMD", "+[a]office=%OFFICE%\nIF ENV OFFICE = Z\xFCRICH\n+[a]match=yes\nENDIF\n");
  Outcome run = RunPrask(dir_, {"/!", "/v3", "A.INI", "A.CMD"});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.err, "");
  EXPECT_NE(dir_.Read("A.INI").find("\r\noffice=Z\xFCrich\r\n"), std::string::npos) << dir_.Read("A.INI");
  EXPECT_EQ(ProfileW(dir_, "A.INI", L"a", L"office"), L"Z\u00FCrich");
  EXPECT_EQ(ProfileW(dir_, "A.INI", L"a", L"match"), L"yes");

  // Characters the code page lacks are written as "?", and said.
  ::SetEnvironmentVariableW(L"OFFICE", L"\u6771\u4EAC");
  // Runs on the A.INI the first run left, so office is replaced, not added. The loss is reported
  // but does not change the status.
  Outcome lossy = RunPrask(dir_, {"/!", "/v3", "A.INI", "A.CMD"});
  EXPECT_EQ(lossy.status, 0u);
  // One message for each use of the variable: the "+" line writes it, the IF line compares it.
  EXPECT_EQ(lossy.err,
            "Not in the ANSI code page, written as ?: OFFICE\r\n"
            "Not in the ANSI code page, compared as ?: OFFICE\r\n");
  // Two characters were lost, and each became one "?".
  EXPECT_EQ(Profile(dir_, "A.INI", "a", "office"), "??");
}

TEST_F(PraskExe, GroupFilesCompiledDecompiledAndEdited) {
  dir_.Write("MAIN.GRI", Source("examples/MAIN.GRI"));
  dir_.Write("MAIN.CMD", Source("examples/MAIN.CMD"));
  ASSERT_TRUE(NativePlatform().fs->Exists(dir_.path()));
  // TEMP is a folder's name: a character no code page of old has is kept.
  const std::string temp = dir_.File("tmp \xE6\x9D\xB1");
  ASSERT_TRUE(::CreateDirectoryW(WindowsName(temp).c_str(), nullptr));

  // With /c the group file to make comes first and its source text second; /d below likewise takes
  // the group file first.
  Outcome compiled = RunPrask(dir_, {"/!", "/c", "MAIN.GRP", "MAIN.GRI"});
  EXPECT_EQ(compiled.status, 0u);
  EXPECT_EQ(dir_.Read("MAIN.GRP").substr(0, 4), "PMCC");

  Outcome decompiled = RunPrask(dir_, {"/!", "/d", "MAIN.GRP", "BEFORE.GRI"});
  EXPECT_EQ(decompiled.status, 0u);
  // The text before the edit must contain the Clipboard Viewer, or its absence afterwards would
  // prove nothing about the edit.
  const std::string before = dir_.Read("BEFORE.GRI");
  EXPECT_NE(before.find("[Group Info]\r\n"), std::string::npos);
  EXPECT_NE(before.find("[Clipboard Viewer]\r\n"), std::string::npos);

  // The temporary GRI text of /g is made in TEMP and joined with "\".
  ::SetEnvironmentVariableW(L"TEMP", WindowsName(temp).c_str());
  // At /v9 the run prints the path of its temporary text, the one trace of where that file was, as
  // it is gone when the run ends.
  Outcome edited = RunPrask(dir_, {"/!", "/v9", "/g", "MAIN.GRP", "MAIN.CMD"});
  EXPECT_EQ(edited.status, 0u);
  EXPECT_NE(edited.err.find("TMP-Name&Path :" + Utf8Of(WindowsName(temp)) + "\\PRASK"), std::string::npos)
      << edited.err;
  RunPrask(dir_, {"/!", "/d", "MAIN.GRP", "AFTER.GRI"});
  const std::string after = dir_.Read("AFTER.GRI");
  EXPECT_EQ(after.find("[Clipboard Viewer]"), std::string::npos);
  EXPECT_NE(after.find("Command=CALC.EXE\r\n"), std::string::npos);
  EXPECT_NE(after.find("Path=C:\\WORK\r\n"), std::string::npos);
  EXPECT_NE(after.find("Display=SW_SHOWMAXIMIZED\r\n"), std::string::npos);
  std::vector<std::string> left;
  NativePlatform().fs->ListDirectory(temp, &left);
  EXPECT_TRUE(left.empty());  // the temporary text went
}

TEST_F(PraskExe, AnIcmBatchAsksTheGroupsOfTheToken) {
  dir_.Write("WHO.INI", "[who]\r\n");
  // Each condition writes a key of its own, so the keys in WHO.INI tell afterwards which
  // conditions held.
  dir_.Write("EVERY.CMD", "+[who]everyone=yes\n");
  dir_.Write("NOSUCH.CMD", "+[who]nosuch=no\n");
  dir_.Write("USERS.CMD", "IFMEMBER BUILTIN\\Users +[who]users=yes\nIFNMEMBER Everyone +[who]never=1\n");
  // Uses both forms of a condition in a batch: a block up to ENDIF, and a prefix to a single line.
  dir_.Write("RUN.ICM",
             "IF MEMBER OF Everyone\n"
             "/! WHO.INI EVERY.CMD\n"
             "ENDIF\n"
             "IFNMEMBER PRASK-NO-SUCH-GROUP /! WHO.INI NOSUCH.CMD\n"
             "/! WHO.INI USERS.CMD\n");
  Outcome run = RunPrask(dir_, {"/!", "/c", "RUN.ICM"});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "everyone"), "yes");
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "nosuch"), "no");
  // The first block has shown that the token holds Everyone, so the negated test of the same group
  // must not write its key.
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "never"), "(none)");
}

// Wine's token has no "Domain Users"; "Authenticated Users" has a blank too.
TEST_F(PraskExe, QuotedGroupsAndPathsWithBlanks) {
  ASSERT_TRUE(::CreateDirectoryW(WindowsName(dir_.File("Program Files")).c_str(), nullptr));
  // Empty, since the conditions ask only whether the file exists.
  dir_.Write("Program Files/app.exe", "");
  dir_.Write("WHO.INI", "[who]\r\n");
  // The names differ in case from the group and the file they mean, so the comparisons must ignore
  // case. The line without quotes must write no key, and with the blank in the name must not upset
  // the run either: standard error stays empty.
  dir_.Write("WHO.CMD",
             "IF MEMBER OF \"Authenticated Users\"\n"
             "+[who]authenticated=yes\n"
             "ENDIF\n"
             "IFMEMBER \"NT AUTHORITY\\authenticated users\" +[who]qualified=yes\n"
             "IFNMEMBER \"Authenticated Users\" +[who]never=1\n"
             "IFMEMBER Authenticated Users +[who]unquoted=1\n"
             "IFEXISTFILE \"program files\\APP.EXE\" +[who]app=found\n");
  dir_.Write("ICM.CMD", "+[who]batch=yes\n");
  dir_.Write("RUN.ICM",
             "IF EXIST FILE \"Program Files\\app.exe\"\n"
             "WHO.INI WHO.CMD\n"
             "ENDIF\n"
             "IFMEMBER \"Authenticated Users\" WHO.INI ICM.CMD\n");
  Outcome run = RunPrask(dir_, {"/!", "/c", "RUN.ICM"});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "authenticated"), "yes");
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "qualified"), "yes");
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "app"), "found");
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "batch"), "yes");
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "never"), "(none)");
  EXPECT_EQ(Profile(dir_, "WHO.INI", "who", "unquoted"), "(none)");
}

// The bytes of a file by a name of any length (the test itself does not
// count on long path support).
std::string ReadLong(const std::wstring& name) {
  // The "\\?\" prefix lifts the MAX_PATH limit, but Windows then takes the name as it stands, so
  // it must be absolute and use backslashes.
  HANDLE h =
      ::CreateFileW((L"\\\\?\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The failure comes back as text that no test expects, and so shows up in the comparison at the
  // caller.
  if (h == INVALID_HANDLE_VALUE) return "(cannot open)";
  std::string bytes;
  char buffer[4096];
  // A successful read of 0 bytes marks the end of the file; a failed read ends the loop too.
  DWORD n = 0;
  while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
  ::CloseHandle(h);
  return bytes;
}

// Folders made one in another by names of any length, removed with all
// their files when it goes (the scratch folder's own clean-up stops at
// MAX_PATH).
class LongFolders {
 public:
  // The base folder belongs to the caller: it is not entered in `made_` and so not removed.
  explicit LongFolders(std::wstring base) : path_(std::move(base)) {}
  ~LongFolders() {
    // From the innermost folder outwards, because RemoveDirectoryW removes only empty folders.
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      WIN32_FIND_DATAW entry;
      HANDLE search = ::FindFirstFileW((L"\\\\?\\" + *folder + L"\\*").c_str(), &entry);
      if (search != INVALID_HANDLE_VALUE) {
        do {
          // Passes over "." and "..", which the search also returns. Folders made by Add inside
          // this one are gone by now.
          if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            ::DeleteFileW((L"\\\\?\\" + *folder + L"\\" + entry.cFileName).c_str());
          }
        } while (::FindNextFileW(search, &entry));
        ::FindClose(search);
      }
      ::RemoveDirectoryW((L"\\\\?\\" + *folder).c_str());
    }
  }
  bool Add(const std::wstring& name) {
    // The path grows even when the folder cannot be made, so after a false result path() names a
    // folder that does not exist and the caller has to stop.
    path_ += L"\\" + name;
    if (!::CreateDirectoryW((L"\\\\?\\" + path_).c_str(), nullptr)) return false;
    made_.push_back(path_);
    return true;
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
  std::vector<std::wstring> made_;
};

TEST_F(PraskExe, AnIniFileWhosePathIsLongerThanMaxPath) {
  // The program asks Windows for long paths.
  HMODULE exe = ::LoadLibraryExW(WindowsName(PRASK_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(exe, nullptr);
  // Loaded as a data file, the program is only mapped and none of its code runs; its resources can
  // still be found.
  HRSRC found = ::FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // the manifest
  ASSERT_NE(found, nullptr);
  // Copied before FreeLibrary unmaps the data. A resource has no terminating zero, so its length
  // comes from SizeofResource.
  const std::string manifest(static_cast<const char*>(::LockResource(::LoadResource(exe, found))),
                             ::SizeofResource(exe, found));
  ::FreeLibrary(exe);
  // The prefix ws2 means something only when bound to this namespace, so the declaration is
  // checked as well as the element that uses it.
  EXPECT_NE(manifest.find("<windowsSettings xmlns:ws2=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos);

  // Declared after the fixture's folder and so destroyed before it: the long names are gone when
  // the scratch folder cleans up.
  LongFolders folders(WindowsName(dir_.path()));
  // A name has 48 characters, 49 with its backslash, so six levels add 294 and pass MAX_PATH (260)
  // however short the scratch folder's own path is. A single name stays well below the limit for
  // one part of a path.
  for (int level = 0; level < 6; ++level) {
    ASSERT_TRUE(folders.Add(L"settings of the department number " + std::to_wstring(level) + L" (long names)"));
  }
  const std::wstring folder = folders.path();
  const std::wstring ini = folder + L"\\DEPT.INI";
  // Without this the test could pass without ever having used a long path.
  ASSERT_GT(ini.size(), static_cast<size_t>(MAX_PATH));
  HANDLE h = ::CreateFileW((L"\\\\?\\" + ini).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(h, "[a]\r\nk=0\r\n", 10, &written, nullptr);
  ::CloseHandle(h);
  dir_.Write("T.CMD", "+[a]k=1\n+[b]new=yes\n");

  // The path goes in without the "\\?\" prefix, so prask has to cope with its length itself.
  Outcome run = RunPrask(dir_, {"/!", "/b", Utf8Of(ini), "T.CMD"});
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadLong(ini), "[a]\r\nk=1\r\n\r\n[b]\r\nnew=yes\r\n");
  EXPECT_EQ(ReadLong(folder + L"\\DEPT.bak"), "[a]\r\nk=0\r\n");
  Outcome get = RunPrask(dir_, {"--get", Utf8Of(ini), "[b]new"});
  EXPECT_EQ(get.status, 0u);
  EXPECT_EQ(get.out, "yes\r\n");
}

// Failed runs must give the right status and message, leave their input files byte for byte as
// they were, and leave no file behind beyond those listed in `made`.
TEST_F(PraskExe, BadInputGetsItsMessageAndStatusInEveryMode) {
  struct Row {
    const char* name;
    Files files;
    std::vector<std::string> args;
    DWORD status;
    std::string err;                // the start of standard error
    std::string out;                // the start of standard output
    std::vector<std::string> made;  // the files the run adds
  } rows[] = {
      {"INI file missing",
       {{"T.CMD", "+[a]k=1\n"}},
       {"/!", "/v1", "WIN.INI", "T.CMD"},
       3,
       "INI file not found: WIN.INI\r\nRename file failed: WIN.bak\r\nProblem: " +
           Win32Error(ERROR_FILE_NOT_FOUND).error + "\r\n",
       "",
       {}},
      {"INI internal error: the backup made for the time of the edit goes",
       {{"WIN.INI", "[a]\r\n=x\r\n"}, {"T.CMD", "@[a]\n"}},
       {"/!", "WIN.INI", "T.CMD"},
       4,
       "Internal error:4\r\n",
       "",
       {}},
      {"INI internal error, with /b: the backup stays",
       {{"WIN.INI", "[a]\r\n=x\r\n"}, {"T.CMD", "@[a]\n"}},
       {"/!", "/b", "WIN.INI", "T.CMD"},
       4,
       "Internal error:4\r\n",
       "",
       {"WIN.bak"}},
      {"group file that cannot be created",
       {{"G.GRI", "[Group Info]\r\nPRGName=Main\r\n"}},
       {"/!", "/v1", "/c", "NODIR\\G.GRP", "G.GRI"},
       2,
       "",
       "Can't create outfile <NODIR\\G.GRP>\r\n",
       {}},
      {"decompile of a file that is no group",
       {{"G.GRP", "PMCX and more bytes than a header has, surely"}},
       {"/!", "/v1", "/d", "G.GRP", "G.GRI"},
       3,
       "",
       "Invalid GRP file\r\n",
       {}},
      {"GRP edit without its CMD file",
       {{"G.GRP", "PMCX and more bytes than a header has, surely"}},
       {"/!", "/v1", "/g", "G.GRP", "NONE.CMD"},
       3,
       "",
       "Invalid GRP file\r\n",
       {}},
      {"ICM file missing", {}, {"/!", "/v1", "/c", "NONE.ICM"}, 3, "Can't open ICM-File: NONE.ICM\r\n", "", {}},
      {"a slash path is an option on Windows (one name is left)",
       {},
       {"/!", "/v1", "/x/y.ini", "T.CMD"},
       3,
       "Invalid Option <x> found\r\n",
       "",
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each row, so that nothing left by one run counts against the next. TEMP
    // points to it as well, which makes a forgotten temporary file show in the listing.
    ScratchDir dir;
    ::SetEnvironmentVariableW(L"TEMP", WindowsName(dir.path()).c_str());
    for (const auto& file : row.files) dir.Write(file.first, file.second);
    // Taken before the run; with the files of `made` added and sorted again, it is the listing
    // expected after it.
    std::vector<std::string> listing = Listing(dir);
    listing.insert(listing.end(), row.made.begin(), row.made.end());
    std::sort(listing.begin(), listing.end());
    Outcome run = RunPrask(dir, row.args);
    EXPECT_EQ(run.status, row.status);
    // Only as much of the output is compared as the row gives. substr takes less when the output
    // is shorter, so a cut message fails the comparison instead of throwing.
    EXPECT_EQ(run.err.substr(0, row.err.size()), row.err) << run.err;
    EXPECT_EQ(run.out.substr(0, row.out.size()), row.out) << run.out;
    EXPECT_EQ(Listing(dir), listing);
    for (const auto& file : row.files) EXPECT_EQ(dir.Read(file.first), file.second) << file.first;
  }
}

TEST_F(PraskExe, AFileHeldByAnotherProgramIsLeftAsItWas) {
  const std::string ini = "[a]\r\nk=0\r\n";
  // Two ways to be in the way: without sharing, prask cannot even open the file; with its bytes
  // locked, opening succeeds and the reading fails.
  struct Hold {
    const char* name;
    DWORD share;
    bool lock_bytes;
  } holds[] = {
      {"open without sharing", 0, false},
      {"its bytes locked", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
  };
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.name);
    ScratchDir dir;
    dir.Write("WIN.INI", ini);
    dir.Write("T.CMD", "+[a]k=1\n");
    HANDLE h = ::CreateFileW(WindowsName(dir.File("WIN.INI")).c_str(), GENERIC_READ | GENERIC_WRITE, hold.share,
                             nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // Zeroed, it sets the start of the lock at byte 0; the two MAXDWORD are the low and high half
    // of the length, so the whole file is covered.
    OVERLAPPED all = {};
    if (hold.lock_bytes) {
      ASSERT_TRUE(::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &all));
    }
    Outcome run = RunPrask(dir, {"/!", "/v1", "WIN.INI", "T.CMD"});
    ::CloseHandle(h);
    EXPECT_EQ(run.status, 3u);
    // After its own message prask gives the system's reason on a line of its own.
    EXPECT_NE(run.err.find("\r\nProblem: "), std::string::npos) << run.err;
    EXPECT_EQ(dir.Read("WIN.INI"), ini);
    // Catches both the unfinished replacement, whose name contains ".prask-", and the lock file
    // .prask.lock.
    for (const std::string& name : Listing(dir)) EXPECT_EQ(name.find(".prask"), std::string::npos) << name;

    // The same command succeeds once the handle is closed, so the hold was what stopped the first
    // run.
    Outcome again = RunPrask(dir, {"/!", "WIN.INI", "T.CMD"});
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(Profile(dir, "WIN.INI", "a", "k"), "1");
  }
}

TEST_F(PraskExe, ARewriteWaitsForTheLockOfAnotherRun) {
  dir_.Write("WIN.INI", "[a]\r\nk=0\r\n");
  dir_.Write("T.CMD", "+[a]k=1\n");
  // The lock another prask run would hold while it rewrites a file here,
  // opened as prask opens it: for writing, shared with no reader.
  HANDLE lock = ::CreateFileW(WindowsName(dir_.File(".prask.lock")).c_str(), GENERIC_WRITE | DELETE,
                              FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  OVERLAPPED first = {};
  // Locks the first byte of the file, exclusively. Closing the handle further down releases it.
  ASSERT_TRUE(::LockFileEx(lock, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &first));
  Child waiting(dir_, {"/!", "WIN.INI", "T.CMD"});
  // Still running after half a second with the file unchanged: the run waits for the lock and does
  // not give up or write without it.
  EXPECT_FALSE(waiting.EndsWithin(500));
  EXPECT_EQ(dir_.Read("WIN.INI"), "[a]\r\nk=0\r\n");
  ::CloseHandle(lock);
  // Called only after the lock is released, since Finish waits without limit and the child would
  // wait for the lock just as long.
  Outcome run = waiting.Finish();
  EXPECT_EQ(run.status, 0u);
  EXPECT_EQ(dir_.Read("WIN.INI"), "[a]\r\nk=1\r\n");
  // The file was opened to be deleted on close, so it goes with the last handle to it.
  EXPECT_FALSE(dir_.Exists(".prask.lock"));
}

// A variable of this process, and so of the programs it starts, while the
// object lives.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, const std::wstring& value) : name_(name) {
    // Holds the longest value Windows allows for a variable, so the call below returns the length
    // of the value and not a size it would need.
    std::vector<wchar_t> old(32768);
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n = ::GetEnvironmentVariableW(name, old.data(), static_cast<DWORD>(old.size()));
    // The call returns 0 for an empty value and for a missing variable alike; the last error tells
    // them apart. It is cleared beforehand because a success need not reset it.
    had_ = n > 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    old_.assign(old.data(), n);
    ::SetEnvironmentVariableW(name, value.c_str());
  }
  // A null value deletes the variable, which puts back the state of one that was not set.
  ~ScopedVariable() { ::SetEnvironmentVariableW(name_, had_ ? old_.c_str() : nullptr); }
  // A copy would restore the old value a second time, possibly over a newer one.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

// The script has CRLF line ends and the README plain LF, so the CRs are dropped before the two are
// compared.
std::string WithoutCr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The login script of examples/, run by cmd.exe as Windows runs it at
// logon, from a folder that stands for the NETLOGON share; both that folder
// and the user's APPDATA folder have a blank in their names, as
// "C:\Users\Jane Doe\AppData\Roaming" has.
TEST_F(PraskExe, TheLoginScriptActsOnTheExitStatus) {
  const std::string script = Source("examples/LOGIN.BAT");
  EXPECT_NE(Source("README.md").find("```bat\n" + WithoutCr(script) + "```\n"), std::string::npos)
      << "README.md shows examples/LOGIN.BAT as it is";
  const std::string share = dir_.File("NETLOGON share");
  const std::string roaming = dir_.File("App Data");
  ASSERT_TRUE(::CreateDirectoryW(WindowsName(share).c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(WindowsName(roaming).c_str(), nullptr));
  dir_.Write("NETLOGON share/LOGIN.BAT", script);
  dir_.Write("NETLOGON share/USER.CMD", Source("examples/USER.CMD"));
  // The script, its CMD file and the program lie together in the share folder, while the runs
  // start in `dir_`, so the script cannot count on the current folder to find them.
  ASSERT_TRUE(::CopyFileW(WindowsName(PRASK_EXE).c_str(), WindowsName(share + "/prask.exe").c_str(), FALSE));
  ScopedVariable appdata(L"APPDATA", WindowsName(roaming));
  ScopedVariable user(L"USERNAME", L"fred");
  wchar_t system[MAX_PATH] = {};
  ::GetSystemDirectoryW(system, MAX_PATH);
  // Named by its full path, because CreateProcessW is given the program name directly and does not
  // search PATH for it.
  const std::wstring cmd = std::wstring(system) + L"\\cmd.exe";
  // Started in another folder, as a logon starts it.
  auto logon = [&]() { return Child(dir_, {"/c", Utf8Of(WindowsName(share + "/LOGIN.BAT"))}, cmd).Finish(); };
  const std::string ini_name = "App Data/USER.INI";
  const std::string ini = Utf8Of(WindowsName(dir_.File(ini_name)));

  // A new user: the file is made from the script's CMD file.
  Outcome first = logon();
  EXPECT_EQ(first.out, ini + " is up to date.\r\n");
  EXPECT_EQ(first.err, "");
  // Kept for the second logon, whose backup must be exactly this file.
  const std::string made = dir_.Read(ini_name);
  EXPECT_NE(made.find("\r\nWallpaper=fred.bmp\r\n"), std::string::npos) << made;
  EXPECT_NE(made.find("\r\nLastUser=fred\r\n"), std::string::npos) << made;
  // There was no earlier file to keep, so no backup may appear.
  EXPECT_FALSE(dir_.Exists("App Data/USER.bak"));

  // The next logon edits it and keeps the old file.
  {
    // Hides the "fred" set above until the block ends, then puts it back for the later logons.
    ScopedVariable anna(L"USERNAME", L"anna");
    Outcome second = logon();
    EXPECT_EQ(second.out, ini + " is up to date.\r\n");
    EXPECT_NE(dir_.Read(ini_name).find("\r\nLastUser=anna\r\n"), std::string::npos);
    EXPECT_EQ(dir_.Read("App Data/USER.bak"), made);
  }

  // Status 3: a read-only file is not replaced, and prask says why.
  const std::string before = dir_.Read(ini_name);
  ASSERT_TRUE(::SetFileAttributesW(WideOf(ini).c_str(), FILE_ATTRIBUTE_READONLY));
  // The attribute is taken off right after this run, before the checks, because the last part of
  // the test writes the file again.
  Outcome refused = logon();
  ::SetFileAttributesW(WideOf(ini).c_str(), FILE_ATTRIBUTE_NORMAL);
  // The sentence comes from the script, which picks it by prask's exit status; the reason itself
  // is prask's own and arrives on standard error.
  EXPECT_EQ(refused.out, ini + " was not updated (see the message above).\r\n");
  EXPECT_NE(refused.err.find("\r\nProblem: "), std::string::npos) << refused.err;
  EXPECT_EQ(dir_.Read(ini_name), before);

  // Status 4, from a CMD file that uncomments a section over a line "=x".
  dir_.Write("NETLOGON share/USER.CMD", "@[a]\n");
  dir_.Write(ini_name, "[a]\r\n=x\r\n");
  Outcome broken = logon();
  // Status 4 must lead to another sentence than status 3, and its promise that the file is as it
  // was is checked below.
  EXPECT_EQ(broken.out, "prask stopped on an internal error; " + ini + " is as it was.\r\n");
  EXPECT_EQ(broken.err, "Internal error:4\r\n");
  EXPECT_EQ(dir_.Read(ini_name), "[a]\r\n=x\r\n");
}

TEST_F(PraskExe, ConsoleLinesEndWithCrLf) {
  Outcome help = RunPrask(dir_, {"/?"});
  EXPECT_EQ(help.status, 0u);
  // The title goes to standard error and the help text to standard output, so the line ends of
  // both streams are covered.
  EXPECT_EQ(help.err, "prask INI, GRP and ICM file tool V2.00  1995.05.05\r\n");
  ASSERT_FALSE(help.out.empty());
  // `lf` counts all line ends and `crlf` those with a CR in front; they are equal only when no
  // bare LF is left.
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < help.out.size(); ++i) {
    if (help.out[i] != '\n') continue;
    ++lf;
    if (i > 0 && help.out[i - 1] == '\r') ++crlf;
  }
  // Guards the comparison below, which would also hold for a text with no line ends at all, as 0
  // equals 0.
  EXPECT_GT(lf, 10u);
  EXPECT_EQ(crlf, lf);
}

}  // namespace
}  // namespace prask
