// The command store as its verbosity-9 dumps show it, for comparing with
// what a test expects. Header-only, so that it links into any test program
// that has the store.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/ini/command_store.h"
#include "tests/testing/fakes.h"
#include "tests/testing/options.h"

namespace prask {

// DumpedCommands / DumpedReplaces run DumpCommands (or DumpReplaces) over a
// command set at verbosity 9 and return one row per node, its four dump texts joined by |,
// e.g. "17 DoAllways|[a]|b|c". The header, footer and numbered labels are
// checked on the way (a test failure when they are off). What the console's
// error stream held before is kept. ErrLines gives the lines written to the
// error stream so far, without their LF.
namespace dump_detail {

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::vector<std::string> Parse(const std::string& dump, const std::string& what, const std::string& node_label) {
  std::vector<std::string> lines = SplitLines(dump);
  std::vector<std::string> rows;
  if (lines.size() < 2 || (lines.size() - 2) % 4 != 0) {
    ADD_FAILURE() << "dump of " << what << " has " << lines.size() << " lines:\n" << dump;
    return rows;
  }
  EXPECT_EQ(lines.front(), "-----BEGIN OF DUMP OF " + what + "-----" + "----------");
  EXPECT_EQ(lines.back(), "-----END OF DUMP OF " + what + "-----" + "----------");
  for (size_t n = 1; 4 * n < lines.size(); ++n) {
    std::string label = node_label + "  " + std::to_string(n) + " : ";
    std::string row;
    for (size_t i = 0; i < 4; ++i) {
      const std::string& line = lines[4 * (n - 1) + 1 + i];
      if (line.compare(0, label.size(), label) != 0) {
        ADD_FAILURE() << "line without label [" << label << "]: " << line;
        continue;
      }
      if (i > 0) row += "|";
      row += line.substr(label.size());
    }
    rows.push_back(row);
  }
  return rows;
}

template <typename DumpFn>
inline std::string Capture(FakeConsole& console, const CommandSet& commands, DumpFn dump) {
  std::string saved = console.err;
  console.err.clear();
  dump(LogAt(9), commands);
  std::string dumped = console.err;
  console.err = saved;
  return dumped;
}

}  // namespace dump_detail

inline std::vector<std::string> DumpedCommands(FakeConsole& console, const CommandSet& commands) {
  return dump_detail::Parse(dump_detail::Capture(console, commands, DumpCommands), "COMMANDS", "Command-CMD");
}

inline std::vector<std::string> DumpedReplaces(FakeConsole& console, const CommandSet& commands) {
  return dump_detail::Parse(dump_detail::Capture(console, commands, DumpReplaces), "REPLACES", "Replace-CMD");
}

inline std::vector<std::string> ErrLines(const FakeConsole& console) { return dump_detail::SplitLines(console.err); }

}  // namespace prask
