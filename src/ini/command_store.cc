#include "src/ini/command_store.h"

#include "src/base/log.h"

namespace prask {

namespace {

struct Requirement {
  const char* ignore_label;
  const char* no_key;
  const char* no_value;  // null: the value is optional
  CmdKind kind;
};

// The parts each adding, list and environment command needs, with the
// messages for a missing part.
const Requirement* RequirementOf(CmdCode code) {
  static const Requirement kAdd = {"Ignoring CMD ADD, Section :", "No key-name to ADD....", nullptr, AddKey};
  static const Requirement kAdn = {"Ignoring CMD ADN, Section :", "No key-name to ADD....", nullptr,
                                   AddKeyNumeric};
  static const Requirement kAds = {"Ignoring CMD ADS, Section :", "No key-name to ADS....",
                                   "No value-name to ADS....", AddKeyAnyway};
  static const Requirement kAdu = {"Ignoring CMD ADU, Section :", "No key-name to ADU....",
                                   "No value-name to ADU....", AddKeyAnywayU};
  static const Requirement kDeu = {"Ignoring CMD DEU, Section :", "No key-name to DEU....", "No value to DEU....",
                                   DeleteKeyValU};
  static const Requirement kSky = {"Ignoring CMD SKY, Section :", "No key-name to SKY....", "No value to SKY....",
                                   StripKey};
  static const Requirement kSete = {"Ignoring CMD SETE, Section :", "No key-name to SETE....",
                                    "No value to SETE....", SetEnv};
  static const Requirement kMkf = {"Ignoring CMD MKF, Section :", "No key-name to MKF....", "No value to MKF....",
                                   MergeFKey};
  static const Requirement kMky = {"Ignoring CMD MKY, Section :", "No key-name to MKY....", "No value to MKY....",
                                   MergeKey};
  switch (code) {
    case ADD: return &kAdd;
    case ADN: return &kAdn;
    case ADS: return &kAds;
    case ADU: return &kAdu;
    case DEU: return &kDeu;
    case SKY: return &kSky;
    case SETE: return &kSete;
    case MKF: return &kMkf;
    case MKY: return &kMky;
    default: return nullptr;
  }
}

void StoreCommand(CmdKind kind, int do_allways, const std::string& section, const std::string& key,
                  const std::string& value, CommandSet* commands) {
  CmdNode& node = commands->CommandList.emplace_front();
  node.Kind = kind;
  node.DoAllways = do_allways;
  node.Section = section;
  node.Key = key;
  node.Value = value;
}

}  // namespace

CmdCode GetCmdCode(std::string_view command) {
  if (command.empty()) return NOCMD;
  switch (command[0]) {
    case '+': return ADD;
    case '&': return ADS;
    case '*': return ADU;
    case '!': return ADN;
    case '-': return DEL;
    case '_': return DEU;
    case '~': return DEN;
    case '#': return COM;
    case '@': return UCO;
    case '/': return MKF;
    case '>': return MKY;
    case 'r': return REP;
    case 'R': return REU;
    case '<': return SKY;
    case 'S': return SETE;
    default: return NOCMD;
  }
}

void AddCommand(const RunOptions& options, CmdCode code, int do_allways, const std::string& section,
                const std::string& key, const std::string& value, CommandSet* commands) {
  if (const Requirement* need = RequirementOf(code)) {
    if (key.empty()) {
      LogMsg(options.Verbose, 3, need->ignore_label, section);
      LogMsg(options.Verbose, 3, need->no_key, "");
      return;
    }
    if (need->no_value != nullptr && value.empty()) {
      LogMsg(options.Verbose, 3, need->ignore_label, section);
      LogMsg(options.Verbose, 3, need->no_value, "");
      return;
    }
    StoreCommand(need->kind, do_allways, section, key, value, commands);
    return;
  }
  switch (code) {
    case DEL:
      StoreCommand(key.empty() ? DeleteSection : value.empty() ? DeleteKey : DeleteKeyVal, do_allways, section,
                   key, value, commands);
      return;
    case DEN:
      StoreCommand(value.empty() ? DeleteKeyNum : DeleteKeyValNum, do_allways, section, key, value, commands);
      return;
    case COM:
      StoreCommand(key.empty() ? CommentSection : value.empty() ? CommentKey : CommentKeyVal, do_allways,
                   section, key, value, commands);
      return;
    case UCO:
      StoreCommand(key.empty() ? UCommentSection : value.empty() ? UCommentKey : UCommentKeyVal, do_allways,
                   section, key, value, commands);
      return;
    case REP:
    case REU: {
      // At the end, so that replacements apply in the order of the CMD file.
      ReplaceNode& node = commands->ReplaceList.emplace_back();
      node.Section = section;
      node.Txt1 = key;
      node.Txt2 = value;
      node.MatchCase = code == REU ? 1 : 0;
      return;
    }
    default:
      return;  // no command: dropped silently
  }
}

void DumpCommands(const RunOptions& options, const CommandSet& commands) {
  if (options.Verbose < 9) return;
  LogMsg(options.Verbose, 9, "-----BEGIN OF DUMP OF COMMANDS-----", "----------");
  int n = 1;
  for (const CmdNode& node : commands.CommandList) {
    std::string label = "Command-CMD  " + std::to_string(n++) + " : ";
    LogMsg(options.Verbose, 9, label,
           std::to_string(node.Kind) + (node.DoAllways != 0 ? " DoAllways" : " DoNotAllways"));
    LogMsg(options.Verbose, 9, label, node.Section);
    LogMsg(options.Verbose, 9, label, node.Key);
    LogMsg(options.Verbose, 9, label, node.Value);
  }
  LogMsg(options.Verbose, 9, "-----END OF DUMP OF COMMANDS-----", "----------");
}

void DumpReplaces(const RunOptions& options, const CommandSet& commands) {
  if (options.Verbose < 9) return;
  LogMsg(options.Verbose, 9, "-----BEGIN OF DUMP OF REPLACES-----", "----------");
  int n = 1;
  for (const ReplaceNode& node : commands.ReplaceList) {
    std::string label = "Replace-CMD  " + std::to_string(n) + " : ";
    LogMsg(options.Verbose, 9, label,
           std::to_string(n) + (node.MatchCase != 0 ? " Match Case" : " DoNot Match Case"));
    LogMsg(options.Verbose, 9, label, node.Section);
    LogMsg(options.Verbose, 9, label, node.Txt1);
    LogMsg(options.Verbose, 9, label, node.Txt2);
    ++n;
  }
  LogMsg(options.Verbose, 9, "-----END OF DUMP OF REPLACES-----", "----------");
}

}  // namespace prask
