/*
 * Holds the program's fixed texts and writes them to the console: the banner, a usage text, a
 * one-line hint and the paged help. ShowUsage prints kUsage in one go, while ShowHelp walks
 * through HelpPages and waits after each page when someone is at a terminal. The two texts are
 * separate tables that describe many of the same options, so a change to an option may need an
 * edit in both. The banner and the hint go to standard error, the usage text and the pages to
 * standard output. No function here returns a status; the caller chooses the exit status.
 */
#include "src/app/help.h"

#include <vector>

#include "platform/platform.h"
#include "src/base/version.h"

namespace prask {
namespace {

// The banner: a notice ending in V, the version, two blanks and the
// release date.
constexpr const char kBannerNotice[] = "prask INI, GRP and ICM file tool V";
// Fixed text, not taken from the build, so it changes only when edited here. The version printed
// before it comes from kVersion in another header, and the two have to be kept in step by hand.
constexpr const char kReleaseDate[] = "1995.05.05";

// The help pages, line by line; each page ends with its prompt and a pause.
// Trailing blanks and the vertical tab of page 3 are part of the text.
const std::vector<std::vector<const char*>>& HelpPages() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and a run without help does not build the tables. Each entry is one line without its line
  // feed, which ShowHelp adds; an empty string gives a blank line. The entries are string
  // literals, so bare pointers are enough, but a pointer into a temporary string would dangle.
  // Keep the comma after each entry: without it the compiler joins two neighbouring literals into
  // one line and reports nothing.
  static const std::vector<std::vector<const char*>> pages = {
      // Page 1
      {
          "",
          "Usage:",
          "prask {[options] <filename> [options]} ",
          "Options:  starts with - or /",
          "/b         Create Backupfile",
          "/c         Compile GRI into GRP file",
          "           When only one filename is specified,",
          "           a ICM file is used",
          "/g         GRP & CMD file",
          "/h /?      Display this help-screen",
          "/l=<file>  Log messages to file",
          "/n         Creates INI files, if they do no exist",
          "/o         Overwrite same file",
          "/s         Swap GRP-Header",
          "/v[0-9]    Verbose mode",
          "       /v0 Display no messages",
          "       /v9 Display all messages",
          "",
      },
      // Page 2
      {
          "+[section]key=value  Lines will be added to the section",
          "&[section]key=value  Same as ADD, but the vaule is always inserted",
          "*[section]key=value  Same as &, but the case must match",
          "-[section]key=value  Deletes the key, only if it has the same value",
          "_[section]key=value  Same as -, but value must match case",
          "-[section]key        Lines with key will be deleted from the section",
          "-[section]           Deletes the entiere section",
          "~[section]key=value  Deletes the numeric key, only if it has the same value",
          "~[section]key        Lines with key+numeric will be deleted from the section",
          "#[section]key=value  Comment the key with ; but only if it has the same value",
          "#[section]key        Lines with key will be commented with ; from the section",
          "#[section]           Comments the complete section with ;",
          "@[section]key=value  Uncomment the key, but only if it has the same value",
          "@[section]key        Uncomments the line with key",
          "@[section]           Uncomments the complete section",
          ">[section]key=value  Add value to the existing values of key",
          "/[section]key=value  Same as > but value is inserted in front of other values",
          "<[section]key=value  Remove value from the existing values of key",
          "![section]key=value  Add a key with numeric value",
          "r[section]Txt1=Txt2  Each occurence of Txt1 is replaced with Txt2",
          "R[section]Txt1=Txt2  Same as r-command, but case must match",
          "s[section]Txt1=EVar  Then environment variable EVar is set to the",
          "                     corresponding value of Section/key",
      },
      // Page 3
      {
          "------ Conditional execution of commands -----------",
          "IFMEMBER <group> <command>           If User is member of netware group, the",
          "                                     command is excecuted",
          "IFNMEMBER <group> <command>          If User is NOT member of netware group,",
          "                                     the command is excecuted.",
          "",
          "IFEXISTENV <ENVVAR> <command>        If the environment variable",
          "                                     ENVVAR exists, the cmd is excecuted",
          "IFNEXISTENV <ENVVAR> <command>       If the environment variable ENVVAR does",
          "                                     exist, the cmd is excecuted",
          "",
          "IFEXISTFILE <file> <command>         If the file <file> exists,",
          "                                     the cmd is excecuted",
          "IFNEXISTFILE<file> <command>         If the file <file> does not exist,",
          "                                     the cmd is excecuted",
          "",
          "IFENV <%ENVVAR%> <string> <command>  If %ENVVAR% is equal to <string>,",
          "                                     the command is excecuted",
          "IFNENV <%ENVVAR%> <string> <command> If %ENVVAR% is NOT equal to <string>,",
          "                                     the command is excecuted",
          "",
          "Section and Key are not case sensitive, the value is case sensitive",
          "",
          "Lines with ; are comments, when a ? is in front of the command,",
          "then the action is only done if the key does not already exists.",
          "When a string contains %xxx%  then the corresponding environment variable",
          "is inserted. %% Is converted to %, so F:%%USER%%TEMP gives F:%USER%TEMP",
          "&[386enh]device=F:user%USER%TEMP\vtda.386",
          "%USER% is replaced with the value of the environment variable",
          "%..% can be used in the Section, Key and Values of the CMD-File.",
      },
      // Page 4
      {
          "You can use full IF-ELSE-ENDIF constructs.",
          "",
          "IF .....condition.....  ",
          "........normal commands....",
          "ELSE",
          "........normal commands....",
          "ENDIF",
          "",
          "You can't nest IF structures",
      },
      // Page 5
      {
          "Allowed conditions:",
          "VIDEO and MONITOR not supported for non-dos OS",
          "MEMBER OF ...... ",
          "ENV xx == != yyy ",
          "EXIST FILE xxx   ",
          "EXIST DIR  xxx   ",
          "EXIST ENV  xxx   ",
          "NEXIST FILE xxx   ",
          "NEXIST DIR  xxx   ",
          "NEXIST ENV  xxx   ",
      },
      // Page 6
      {
          "---- Example CMD-File ------",
          "+[miracle]font=Helv : Adds key with value to section",
          "                    : If the section does not exist, it is created",
          "                    : If the key already exists only the value is changed",
          "&[section]key=value : The key with this value is inserted in the INI-File",
          "                    : regardless if already a key with this name exists",
          "                    : Is used for SYSTEM.INI section [devices]",
          "-[turbo]font=Helv   : The key Font is only deleted if it has the value Helv",
          "                    : Is used for SYSTEM.INI Section [devices]",
          "-[turbo]Font        : Deletes the key Font from the section Turbo",
          "-[Turbo]            : Deletes the complete section [Turbo]",
          "![Section]key=value : Is added in Section, as Key1=value.",
          "                    : If Key1 already exists, Key2 is added.",
          "r[Section]Txt1=Txt2 : In Section, each string Txt1 is replaced with Txt2.",
          "r[]Txt1=Txt2        : In the entiere ini-file Txt1 is replaced with Txt2.",
          "                    : You can even rename sections with this option.",
      },
  };
  // Pages may differ in length, page 4 having 9 lines and page 5 having 10, and ShowHelp loops
  // over whatever is listed, so a new page needs no change elsewhere in the code.
  return pages;
}

// The text of --help. The synopses keep the order of the file names that
// each mode takes.
constexpr const char* kUsage[] = {
    "usage: prask [options] FILE.INI FILE.CMD       edit an INI file with a CMD file",
    "usage: prask /c [options] FILE.GRP FILE.GRI    compile GRI text into a group file",
    "usage: prask /d [options] FILE.GRP FILE.GRI    decompile a group file into GRI text",
    "usage: prask /g [options] FILE.GRP FILE.CMD    edit a group file with a CMD file",
    "usage: prask /c [options] FILE.ICM             run an ICM batch of prask command lines",
    "usage: prask [options] --cmd LINE... FILE.INI  edit an INI file with CMD lines",
    "usage: prask /g [options] --cmd LINE... FILE.GRP",
    "                                               edit a group file with CMD lines",
    "usage: prask --get FILE.INI [section]key       print the value of one key",
    "usage: prask --get FILE.INI [section]          print the key lines of a section",
    "usage: prask --get FILE.INI                    print the section headers",
    "",
    "Options begin with - or /; the letter counts, in any case:",
    "  /b          keep a backup file (FILE.bak)",
    "  /c          compile GRI into GRP; with one file name, run an ICM batch",
    "  /d          decompile GRP into GRI",
    "  /g          edit a group file with a CMD file",
    "  /h, /?      show the help screens",
    "  /l=FILE     write the messages to FILE",
    "  /n          rebuild the INI file from the adding commands alone (a",
    "              missing one is created); an existing file's old content is",
    "              kept under the backup name, and the file is not edited when",
    "              that name is taken and /b is not given",
    "  /o          overwrite same file (/c: also one that is not a group file,",
    "              /d: also one that is not a GRI text)",
    "  /s          swap the GRP header: GRI items named by their command lines",
    "  /v, /v0-/v9 verbosity: 0 internal errors only, 9 every step (/v is /v1)",
    "  /!          no banner line",
    "  --cmd LINE  a line of the CMD file, given here (repeatable); the edit",
    "              then takes no CMD file",
    "  --check     change no file: print \"would change: FILE\" for each file",
    "              the run would change",
    "  --diff      print a unified diff of each file the run changes",
    "              (or would change, with --check)",
    "  --get       print the value of [section]key of FILE.INI, the key=value",
    "              lines of [section], or the section headers",
    "  --help      print this text",
    "  --keep-layout change only the lines the commands change; every other",
    "              byte of the INI file stays as it is (also a word of ICM lines)",
    "  --version   print the version",
    "",
    "Exit status:",
    "  0  done (also with warnings); --check: no file would change",
    "  1  out of memory, or the membership service cannot be reached",
    "  2  the group file cannot be created",
    "  3  the run did not do what it was asked (a file that cannot be read",
    "     or written, a wrong number of file names, ...)",
    "  4  internal error of the INI engine",
    "  5  --check: some file would change; --get: nothing to print",
    "",
    "See prask(1).",
};

// Carries its own line feed because ShowUsageHint hands it to Err as it stands, unlike the entries
// of kUsage, which get theirs from ShowUsage.
constexpr const char kUsageHint[] = "usage: prask [options] FILE.INI FILE.CMD (prask --help shows every mode)\n";

}  // namespace

// Prints the text of --help without banner or pause, so it can be piped or redirected whole. An
// empty entry of kUsage comes out as a blank line.
void ShowUsage() {
  Console& console = *Sys().console;
  for (const char* line : kUsage) {
    console.Out(line);
    console.Out("\n");
  }
  // RunCommandLine returns right after ShowUsage and does not reach the FlushOut that closes a
  // normal run, so text still held back has to be sent out here.
  console.FlushOut();
}

// Called after the banner when the command line is empty; the run then ends with kExitNotDone.
// Standard error is used so that a script capturing standard output does not take the hint for a
// result.
void ShowUsageHint() { Sys().console->Err(kUsageHint); }

std::string BannerLine() { return std::string(kBannerNotice) + kVersion + "  " + kReleaseDate; }

// Writes whenever it is called and does not look at the options itself; for an ordinary run
// RunCommandLine tests NoBanner first. With --get the banner is left out by not calling this at
// all.
void ShowBanner() { Sys().console->Err(BannerLine() + "\n"); }

// Writes the banner, then for each page its lines, the prompt and a possible wait. At a terminal
// the six pages mean six reads, the last one after page 6, so the program does not end before that
// page has been answered too. The banner goes to standard error, so a redirected copy of standard
// output begins with page 1.
void ShowHelp() {
  ShowBanner();
  Console& console = *Sys().console;
  for (const auto& page : HelpPages()) {
    for (const char* line : page) {
      console.Out(line);
      console.Out("\n");
      console.FlushOut();
    }
    // Printed whether or not anyone can answer it, so help redirected to a file holds the prompt
    // after each page as well.
    console.Out(kHelpPrompt);
    console.Out("\n");
    // This flush has to come before ReadChar: a prompt still held back would leave the user at a
    // waiting program with nothing on the screen to say why.
    console.FlushOut();
    // One character satisfies a pause; at the end of input nothing waits.
    // Only someone at a terminal can answer it: into a pipe or a file the
    // pages go on at once, and the input is left to whoever reads it.
    if (console.Interactive()) console.ReadChar();
  }
}

}  // namespace prask
