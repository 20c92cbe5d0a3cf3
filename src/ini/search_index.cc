#include "src/ini/search_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/ini/additions.h"
#include "src/ini/command_kinds.h"
#include "src/ini/key_actions.h"
#include "src/ini/numbered_keys.h"
#include "src/ini/pair_scan.h"
#include "src/ini/replacements.h"
#include "src/ini/command_store.h"
#include "src/base/text.h"

namespace prask {
namespace {

constexpr char kWholeFile[] = "[]";

// Commands are known by their position in the command list, 0 for the newest,
// so "the newest of several" is the smallest position, and the walk's first
// choice is the smallest position among the commands that would decide.
// Sections, keys and values are found through tables that hash a text
// upper-cased (or as written, for the tests that heed case) and compare it
// with the commands' own texts, so no text is copied or upper-cased, neither
// when the index is built nor for a line.

constexpr int32_t kNone = std::numeric_limits<int32_t>::max();  // no position
constexpr int32_t kNoEntry = -1;                                // no section, key, value or family

uint64_t Mix(uint64_t hash, uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
  return hash ^ (hash >> 29);
}

// A hash of `text` (upper-cased when `fold`), started from `seed`, eight
// bytes at a time; its low bits serve as a table index.
uint32_t HashText(uint32_t seed, std::string_view text, bool fold) {
  uint64_t hash = (static_cast<uint64_t>(seed) << 32) ^ text.size();
  const char* data = text.data();
  size_t left = text.size();
  for (; left >= 8; data += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, data, 8);
    hash = Mix(hash, fold ? UpperWord(word) : word);
  }
  if (left > 0) {
    // The last bytes: the eight that end the text, without those hashed
    // already, or the few of a short text one by one.
    uint64_t word = 0;
    if (text.size() >= 8) {
      std::memcpy(&word, data + left - 8, 8);
      word >>= 8 * (8 - left);
    } else {
      for (size_t i = 0; i < left; ++i) word |= static_cast<uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    }
    hash = Mix(hash, fold ? UpperWord(word) : word);
  }
  hash *= 0xBF58476D1CE4E5B9ull;
  return static_cast<uint32_t>(hash >> 32);
}

// An open-addressing table of entries (indexes into the caller's records),
// found by a hash and a test of an entry that the caller gives. A slot takes
// eight bytes; at most half the slots are in use.
class EntryTable {
 public:
  template <typename Same>
  int32_t Find(uint32_t hash, Same same) const {
    if (slots_.empty() || !MayHold(hash)) return kNoEntry;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == kNoEntry) return kNoEntry;
      if (slot.hash == hash && same(slot.entry)) return slot.entry;
    }
  }

  void Add(uint32_t hash, int32_t entry) {
    if (2 * (count_ + 1) > slots_.size()) Grow(slots_.empty() ? 16 : slots_.size() * 2);
    Place(hash, entry);
    ++count_;
    Mark(hash);
  }

 private:
  // Most texts looked up (the headers of a file, its keys) are in no table;
  // a bit for each hash kept, four bits per slot, few enough to stay in the
  // processor's cache while the file streams through it, tells most of them
  // without a look at the slots.
  bool MayHold(uint32_t hash) const {
    const size_t bit = (hash >> 7) & (filter_.size() * 64 - 1);
    return (filter_[bit / 64] >> (bit % 64)) & 1;
  }
  void Mark(uint32_t hash) {
    const size_t bit = (hash >> 7) & (filter_.size() * 64 - 1);
    filter_[bit / 64] |= uint64_t{1} << (bit % 64);
  }

  struct Slot {
    uint32_t hash = 0;
    int32_t entry = kNoEntry;
  };

  void Place(uint32_t hash, int32_t entry) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].entry != kNoEntry) i = (i + 1) & mask;
    slots_[i] = Slot{hash, entry};
  }

  void Grow(size_t slots) {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(slots, Slot());
    filter_.assign(slots / 16, 0);
    for (const Slot& slot : old) {
      if (slot.entry != kNoEntry) {
        Place(slot.hash, slot.entry);
        Mark(slot.hash);
      }
    }
  }

  std::vector<Slot> slots_;
  std::vector<uint64_t> filter_;
  size_t count_ = 0;
};

// The replacements that apply to the lines of one scope, in list order, and
// the distinct texts they look for: ranges of the index's pools.
struct ReplaceScope {
  uint32_t entries_begin = 0;
  uint32_t entries_end = 0;
  uint32_t texts_begin = 0;
  uint32_t texts_end = 0;
};

// Everything that names one section. The lists of its commands run through
// the per-position arrays of the index, newest first.
struct SectionInfo {
  std::string_view name;            // a Section naming it, as written
  int32_t section_command = kNone;  // the newest DeleteSection or CommentSection
  int32_t first_adding = kNone;     // the adding commands (next_adding_)
  int32_t first_reviver = kNone;    // those that revive a commented header (next_reviver_)
  int32_t first_uncomment = kNone;  // the UncommentSection commands (next_pending_)
  int32_t replaces = kNoEntry;      // its own replacements and the whole file's (in own_scopes_)
  bool has_keys = false;            // some command decides key lines here
  bool has_family = false;          // a numbered kind names a family here
  bool has_uncomment = false;
  bool flushed = false;  // after its first flush nothing of it is pending
};

// The values a key-line command may need the line to have.
enum ValueTag : uint8_t {
  kUpperValue,      // the kinds that compare the value upper-cased
  kExactValue,      // the kinds that compare it as written
  kFamilyValue,     // DeleteNumberedKeyValue, for the members of its family
  kNumberedValue,   // AddKeyNumeric: only pending ones decide (next_pending_)
  kUncommentValue,  // UncommentKeyValue, at commented key lines (next_pending_)
};

// The key-line commands of one section whose Key, upper-cased, is the same.
struct KeyInfo {
  int32_t section;
  std::string_view key;              // a Key naming it, as written
  int32_t first_any = kNone;         // the newest that decides without a value test
  int32_t first_delete_num = kNone;  // the newest DeleteNumberedKey: it also decides family members
  int32_t first_uncomment = kNone;   // the UncommentKey commands (next_pending_)
  int32_t first_family = kNoEntry;   // the newest family of its AddKeyNumeric commands
  int32_t raised = 0;                // the member number counted for all its AddKeyNumeric commands
  uint8_t value_tags = 0;            // a bit for each ValueTag it has values of
};

// The commands of one key that need one value: the newest, or the head of a
// list of which only the pending ones count.
struct ValueInfo {
  int32_t key;
  ValueTag tag;
  std::string_view value;
  int32_t first;
};

// The AddKeyNumeric commands of one section and one Key as written (the
// commands RaiseKeyNumber raises together).
struct FamilyInfo {
  int32_t newest;           // position of its newest command
  int32_t next = kNoEntry;  // the next family of the same key, by newest
  int32_t raised = 0;       // the number raised for all of it
};

// Where an AddKeyNumeric command keeps its raises.
struct NumberSlot {
  const CmdNode* node;
  int32_t family;
  int32_t key;
};

struct ReplaceEntry {
  ReplaceStep step;
  int32_t section;  // kNoEntry: the whole file
  uint32_t text;    // its text among the distinct texts (upper-cased)
};

uint8_t TagBit(ValueTag tag) { return static_cast<uint8_t>(1u << tag); }

// When a line's replacements look for this many distinct texts or fewer,
// each text is looked for; with more, the filter first tells which may be
// there.
constexpr size_t kFilterFrom = 8;

class CommandIndex : public CommandSearch, public NumberKeeper {
 public:
  explicit CommandIndex(CommandSet commands) : CommandSearch(std::move(commands)) {
    IndexCommands();
    IndexReplaces();
  }

  void EnterSection(const std::string& section) override {
    current_name_.assign(section);
    // The header was looked up as the scope of its replacements already,
    // unless a replacement changed it.
    const bool looked_up = header_known_ && EqualUpper(header_, section);
    current_ = looked_up ? header_section_ : FindSection(section);
    header_known_ = false;
  }

  // Below verbosity 9 a replacement sends no trace.
  std::string_view ReplaceLine(const Logger&, std::string_view line, const char* held_end) override {
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    header_known_ = false;
    if (replaces_.empty()) return line;
    // Most lines are no header, belong to a section without replacements of
    // its own and hold none of the whole file's texts; the scan tells them
    // from the bytes ahead, looked at once for many lines.
    std::string_view own;
    if (held_end != nullptr && scan_ != nullptr && (current_ == kNoEntry || sections_[current_].replaces == kNoEntry) &&
        !OwnScope(line, &own) && !scan_->MayHold(line, held_end)) {
      return line;
    }
    Replace(&line, held_end);
    return line;
  }

  void ViewsEnd() override {
    if (scan_ != nullptr) scan_->Forget();
  }

  SectionReach Reach() override {
    SectionReach reach;
    reach.replaces = ScopeOf(current_).entries_begin != ScopeOf(current_).entries_end;
    reach.decides_key_lines = current_ != kNoEntry && sections_[current_].has_keys;
    reach.uncomments = current_ != kNoEntry && sections_[current_].has_uncomment;
    reach.named = current_ != kNoEntry;
    return reach;
  }

  bool NamesSection(std::string_view header) override { return FindSection(header) != kNoEntry; }

  const char* ReplaceFreeUntil(const char* from, const char* held_end) override {
    if (ScopeOf(current_).entries_begin == ScopeOf(current_).entries_end) return held_end;
    // Only the whole file's texts are looked for ahead.
    if (scan_ == nullptr || (current_ != kNoEntry && sections_[current_].replaces != kNoEntry)) return from;
    return scan_->NextFrom(from, held_end);
  }

  const CmdNode* SectionCommand() override {
    if (current_ == kNoEntry) return nullptr;
    const int32_t position = sections_[current_].section_command;
    return position == kNone ? nullptr : nodes_[position];
  }

  bool RevivesSection() override {
    return current_ != kNoEntry && FirstPending(&sections_[current_].first_reviver, next_reviver_) != kNone;
  }

  bool UncommentsKeyLine(std::string_view line) override {
    if (current_ == kNoEntry || !sections_[current_].has_uncomment) return false;
    if (FirstPending(&sections_[current_].first_uncomment, next_pending_) != kNone) return true;
    SplitKeyLine(line, &parts_);
    const int32_t key = FindKey(current_, CommentedKey(parts_));
    if (key == kNoEntry) return false;
    if (FirstPending(&keys_[key].first_uncomment, next_pending_) != kNone) return true;
    return PendingWith(key, kUncommentValue) != kNone;
  }

  bool HasPendingAdditions() override {
    if (current_ == kNoEntry || sections_[current_].flushed) return false;
    return FirstPending(&sections_[current_].first_adding, next_adding_) != kNone;
  }

  LineFate HandleKeyLine(const Logger& log, const KeyLine& line, std::string* changed) override {
    // A section without key-line commands: nothing can touch the line.
    if (current_ == kNoEntry || !sections_[current_].has_keys) return LineFate::kKept;
    SplitKeyLine(line.text, &parts_);
    CmdNode* node = Decide();
    if (node == nullptr) return LineFate::kKept;
    return CarryOutKeyLine(log, node, parts_, line, current_name_, *this, changed);
  }

  void FlushSection(const Logger& log, IniWriter& out, SectionFate fate) override {
    SectionEnd end(log, out, current_name_, fate, *this);
    if (current_ != kNoEntry) FlushPending(current_, end);
  }

  void WriteNewSections(const Logger& log, IniWriter& out, PassState& state) override {
    for (size_t position = 0; position < nodes_.size(); ++position) {
      CmdNode& node = *nodes_[position];
      if (!IsPending(node)) continue;
      StartNewSection(out, node, state);
      SectionEnd end(log, out, state.CurrentSection, SectionFate::kKeep, *this);
      FlushPending(section_of_[position], end);
    }
  }

  // NumberKeeper: a raise is kept with the family (RaiseFamily) or with
  // the key of a section (CountMember) and reaches a node when it settles.
  // A node settles before it is read and before it is done, so it takes
  // every raise made while it was pending and none made after. By the end
  // of the pass every AddKeyNumeric command is done, so every node holds
  // its count then.

  void RaiseFamily(const CmdNode& node, int32_t n) override {
    if (const NumberSlot* slot = SlotOf(node)) Raise(&families_[slot->family].raised, n);
  }

  void CountMember(const std::string& section, std::string_view act_key) override {
    const int32_t id = FindSection(section);
    if (id == kNoEntry) return;
    const int32_t number = KeyNumber(act_key);
    RaiseKey(FindKey(id, act_key), number);
    const std::string_view stem = WithoutNumber(act_key);
    if (stem.size() != act_key.size()) RaiseKey(FindKey(id, stem), number);
  }

  void Settle(CmdNode& node) override {
    if (node.Acted) return;
    const NumberSlot* slot = SlotOf(node);
    if (slot == nullptr) return;
    node.Number = std::max({node.Number, families_[slot->family].raised, keys_[slot->key].raised});
  }

 private:
  static void Raise(int32_t* count, int32_t n) {
    if (n > *count) *count = n;
  }

  void RaiseKey(int32_t key, int32_t n) {
    if (key != kNoEntry) Raise(&keys_[key].raised, n);
  }

  const NumberSlot* SlotOf(const CmdNode& node) const {
    if (!RowOf(node.Kind).numbered) return nullptr;
    auto found = std::lower_bound(number_slots_.begin(), number_slots_.end(), &node,
                                  [](const NumberSlot& slot, const CmdNode* n) { return std::less<>()(slot.node, n); });
    return found != number_slots_.end() && found->node == &node ? &*found : nullptr;
  }

  // The first command of the list at *head that is not done; the done ones
  // are stepped over for good.
  int32_t FirstPending(int32_t* head, const std::vector<int32_t>& next) const {
    while (*head != kNone && nodes_[*head]->Acted) *head = next[*head];
    return *head;
  }

  int32_t FindSection(std::string_view name) const {
    return section_table_.Find(HashText(0, name, true),
                               [&](int32_t id) { return EqualUpper(sections_[id].name, name); });
  }

  int32_t FindKey(int32_t section, std::string_view key) const {
    return key_table_.Find(HashText(static_cast<uint32_t>(section) + 1, key, true),
                           [&](int32_t id) { return keys_[id].section == section && EqualUpper(keys_[id].key, key); });
  }

  static uint32_t ValueSeed(int32_t key, ValueTag tag) { return static_cast<uint32_t>(key) * 8u + tag + 1u; }

  int32_t FindValue(int32_t key, ValueTag tag, std::string_view value) const {
    const bool fold = tag != kExactValue;
    return value_table_.Find(HashText(ValueSeed(key, tag), value, fold), [&](int32_t id) {
      const ValueInfo& info = values_[id];
      return info.key == key && info.tag == tag && (fold ? EqualUpper(info.value, value) : info.value == value);
    });
  }

  // The newest command of `key` whose value test with `tag` the line's
  // value passes, where done ones do not count for the pending tags.
  int32_t NewestWith(int32_t key, ValueTag tag) {
    if ((keys_[key].value_tags & TagBit(tag)) == 0) return kNone;
    const int32_t value = FindValue(key, tag, parts_.ActVal);
    return value == kNoEntry ? kNone : values_[value].first;
  }

  int32_t PendingWith(int32_t key, ValueTag tag) {
    if ((keys_[key].value_tags & TagBit(tag)) == 0) return kNone;
    const int32_t value = FindValue(key, tag, parts_.ActVal);
    return value == kNoEntry ? kNone : FirstPending(&values_[value].first, next_pending_);
  }

  // The replacements that apply to the lines of `section` (kNoEntry: one
  // that nothing names).
  const ReplaceScope& ScopeOf(int32_t section) const {
    return section != kNoEntry && sections_[section].replaces != kNoEntry ? own_scopes_[sections_[section].replaces]
                                                                          : whole_file_;
  }

  void IndexCommands();
  void IndexFamilies();
  void IndexReplaces();
  ReplaceScope AddScope(const std::vector<uint32_t>& entries);
  // Marks the texts of `scope` that occur in `line`; false when none does.
  // Every line of a file with replacements for the whole file comes here.
  bool MarkPresentTexts(const ReplaceScope& scope, std::string_view line) {
    if (++line_stamp_ == 0) {
      std::fill(texts_present_.begin(), texts_present_.end(), 0);
      line_stamp_ = 1;
    }
    bool any = false;
    if (scope.texts_end - scope.texts_begin <= kFilterFrom) {
      for (uint32_t i = scope.texts_begin; i < scope.texts_end; ++i) {
        const uint32_t text = scope_texts_[i];
        if (!texts_[text].In(line)) continue;
        texts_present_[text] = line_stamp_;
        any = true;
      }
      return any;
    }
    // Texts of other scopes may be marked too; only the scope's are asked.
    filter_->MayOccur(line, &may_occur_);
    for (uint32_t text : may_occur_) {
      if (!texts_[text].In(line)) continue;
      texts_present_[text] = line_stamp_;
      any = true;
    }
    return any;
  }

  int32_t AddSection(std::string_view name);
  int32_t AddKey(int32_t section, std::string_view key);
  ValueInfo& AddValue(int32_t key, ValueTag tag, std::string_view value);
  void Replace(std::string_view* line, const char* held_end);
  CmdNode* Decide();
  void RaiseFamiliesBefore(int32_t key, int32_t position, int32_t n);
  void FlushPending(int32_t section, SectionEnd& end);

  std::vector<CmdNode*> nodes_;  // by position
  // By position: the command's section, and the next older command of the
  // same list (kNone at the end).
  std::vector<int32_t> section_of_;
  std::vector<int32_t> next_adding_;
  std::vector<int32_t> next_reviver_;
  std::vector<int32_t> next_pending_;

  std::vector<SectionInfo> sections_;
  std::vector<KeyInfo> keys_;
  std::vector<ValueInfo> values_;
  std::vector<FamilyInfo> families_;
  EntryTable section_table_;
  EntryTable key_table_;
  EntryTable value_table_;
  std::vector<NumberSlot> number_slots_;  // by node address

  // The replacements in list order, their distinct texts, and the scope of
  // lines outside every section with replacements of its own; the scopes'
  // entries (indexes into replaces_) and texts (into texts_) are pooled.
  std::vector<ReplaceEntry> replaces_;
  std::vector<TextProbe> texts_;
  ReplaceScope whole_file_;
  std::vector<ReplaceScope> own_scopes_;
  std::vector<uint32_t> scope_entries_;
  std::vector<uint32_t> scope_texts_;
  std::unique_ptr<ReplaceFilter> filter_;  // over texts_, when some scope has many
  std::unique_ptr<PairScan> scan_;         // over the whole file's texts, when their pairs are few
  // Which texts occur in the line: texts_present_[text] == line_stamp_.
  std::vector<uint32_t> texts_present_;
  uint32_t line_stamp_ = 0;

  // The section being read (kNoEntry when nothing names it).
  std::string current_name_;
  int32_t current_ = kNoEntry;
  // The header of the line ReplaceLine gave, as it was looked up there.
  std::string_view header_;
  int32_t header_section_ = kNoEntry;
  bool header_known_ = false;

  // Reused from line to line.
  KeyLineParts parts_;
  std::string replaced_;  // the line once a replacement changed it
  std::vector<uint32_t> may_occur_;
  LineReplacer replacer_;
};

int32_t CommandIndex::AddSection(std::string_view name) {
  int32_t id = FindSection(name);
  if (id != kNoEntry) return id;
  id = static_cast<int32_t>(sections_.size());
  sections_.emplace_back();
  sections_.back().name = name;
  section_table_.Add(HashText(0, name, true), id);
  return id;
}

int32_t CommandIndex::AddKey(int32_t section, std::string_view key) {
  int32_t id = FindKey(section, key);
  if (id != kNoEntry) return id;
  id = static_cast<int32_t>(keys_.size());
  keys_.emplace_back();
  keys_.back().section = section;
  keys_.back().key = key;
  key_table_.Add(HashText(static_cast<uint32_t>(section) + 1, key, true), id);
  return id;
}

ValueInfo& CommandIndex::AddValue(int32_t key, ValueTag tag, std::string_view value) {
  int32_t id = FindValue(key, tag, value);
  if (id == kNoEntry) {
    id = static_cast<int32_t>(values_.size());
    values_.push_back(ValueInfo{key, tag, value, kNone});
    value_table_.Add(HashText(ValueSeed(key, tag), value, tag != kExactValue), id);
    keys_[key].value_tags |= TagBit(tag);
  }
  return values_[id];
}

// The lists are built from the oldest command to the newest, each command
// put in front, so that every list runs newest first and every "newest" is
// the last one written.
void CommandIndex::IndexCommands() {
  for (CmdNode& node : commands_.CommandList) nodes_.push_back(&node);
  const size_t count = nodes_.size();
  // Room for as many sections, keys and values as there may be, so that no
  // store holds its old and its new room at once while it grows; room never
  // written takes no memory.
  sections_.reserve(count + commands_.ReplaceList.size());
  keys_.reserve(count);
  values_.reserve(count);
  section_of_.assign(count, kNoEntry);
  next_adding_.assign(count, kNone);
  next_reviver_.assign(count, kNone);
  next_pending_.assign(count, kNone);
  auto push = [](int32_t* head, std::vector<int32_t>* next, int32_t position) {
    (*next)[position] = *head;
    *head = position;
  };
  for (int32_t position = static_cast<int32_t>(count) - 1; position >= 0; --position) {
    CmdNode& node = *nodes_[position];
    const int32_t section_id = AddSection(node.Section);
    section_of_[position] = section_id;
    SectionInfo& section = sections_[section_id];
    const CmdKind kind = node.Kind;
    const KindRow& row = RowOf(kind);
    if (row.fate != SectionFate::kKeep) section.section_command = position;
    if (row.revives_header) push(&section.first_reviver, &next_reviver_, position);
    if (row.adds) push(&section.first_adding, &next_adding_, position);
    if (row.uncomments == Uncommenting::kAnyLine) {
      push(&section.first_uncomment, &next_pending_, position);
      section.has_uncomment = true;
    }
    if (!row.key_line) continue;
    section.has_keys = true;
    if (row.family) section.has_family = true;
    const int32_t key_id = AddKey(section_id, node.Key);
    KeyInfo& key = keys_[key_id];
    switch (row.test) {
      case ValueTest::kAny:
        key.first_any = position;
        if (row.family) key.first_delete_num = position;
        break;
      case ValueTest::kExact:
        AddValue(key_id, kExactValue, node.Value).first = position;
        break;
      case ValueTest::kUpper:
        AddValue(key_id, kUpperValue, node.Value).first = position;
        if (row.family) AddValue(key_id, kFamilyValue, node.Value).first = position;
        break;
      case ValueTest::kUpperAndNotActed:
        push(&AddValue(key_id, kNumberedValue, node.Value).first, &next_pending_, position);
        break;
    }
    if (row.uncomments == Uncommenting::kKey) {
      push(&keys_[key_id].first_uncomment, &next_pending_, position);
      section.has_uncomment = true;
    }
    if (row.uncomments == Uncommenting::kKeyValue) {
      push(&AddValue(key_id, kUncommentValue, node.Value).first, &next_pending_, position);
      section.has_uncomment = true;
    }
  }
  IndexFamilies();
}

// The families, met from the newest command on, so that each key's list of
// families runs by their newest command.
void CommandIndex::IndexFamilies() {
  const size_t count = nodes_.size();
  std::map<std::pair<int32_t, std::string_view>, int32_t> family_ids;
  std::vector<int32_t> last_family(keys_.size(), kNoEntry);
  for (int32_t position = 0; position < static_cast<int32_t>(count); ++position) {
    const CmdNode& node = *nodes_[position];
    if (!RowOf(node.Kind).numbered) continue;
    const int32_t key = FindKey(section_of_[position], node.Key);
    auto family = family_ids.emplace(std::make_pair(section_of_[position], std::string_view(node.Key)),
                                     static_cast<int32_t>(families_.size()));
    if (family.second) {
      families_.push_back(FamilyInfo{position});
      const int32_t id = family.first->second;
      if (last_family[key] == kNoEntry) {
        keys_[key].first_family = id;
      } else {
        families_[last_family[key]].next = id;
      }
      last_family[key] = id;
    }
    number_slots_.push_back(NumberSlot{&node, family.first->second, key});
  }
  std::sort(number_slots_.begin(), number_slots_.end(),
            [](const NumberSlot& a, const NumberSlot& b) { return std::less<>()(a.node, b.node); });
}

// Each section with replacements of its own gets the list of those and the
// whole file's, merged in list order; any other line gets the whole file's.
// A replacement of an empty text never changes a line and is left out.
void CommandIndex::IndexReplaces() {
  std::unordered_map<std::string, uint32_t> text_ids;
  std::vector<uint32_t> whole_file;
  std::vector<std::vector<uint32_t>> own;
  for (const ReplaceNode& node : commands_.ReplaceList) {
    if (node.Find.empty()) continue;
    const uint32_t index = static_cast<uint32_t>(replaces_.size());
    replaces_.push_back(
        ReplaceEntry{ReplaceStep{&node, node.MatchCase ? node.Find : UpperCase(node.Find)}, kNoEntry, 0});
    if (node.Section == kWholeFile) {
      whole_file.push_back(index);
    } else {
      const int32_t section = AddSection(node.Section);
      replaces_.back().section = section;
      if (own.size() <= static_cast<size_t>(section)) own.resize(section + 1);
      own[section].push_back(index);
    }
  }
  // The distinct texts, upper-cased.
  std::vector<std::string_view> filter_texts;
  for (ReplaceEntry& entry : replaces_) {
    auto id = text_ids.emplace(UpperCase(entry.step.text), static_cast<uint32_t>(texts_.size()));
    if (id.second) {
      texts_.emplace_back(id.first->first);
      filter_texts.push_back(id.first->first);
    }
    entry.text = id.first->second;
  }
  texts_present_.assign(texts_.size(), 0);
  whole_file_ = AddScope(whole_file);
  bool many = whole_file_.texts_end - whole_file_.texts_begin > kFilterFrom;
  for (size_t id = 0; id < own.size(); ++id) {
    if (own[id].empty()) continue;
    std::vector<uint32_t> merged;
    std::merge(whole_file.begin(), whole_file.end(), own[id].begin(), own[id].end(), std::back_inserter(merged));
    sections_[id].replaces = static_cast<int32_t>(own_scopes_.size());
    own_scopes_.push_back(AddScope(merged));
    many = many || own_scopes_.back().texts_end - own_scopes_.back().texts_begin > kFilterFrom;
  }
  if (many) filter_ = std::make_unique<ReplaceFilter>(filter_texts);
  std::vector<std::string_view> whole_file_texts;
  for (uint32_t i = whole_file_.texts_begin; i < whole_file_.texts_end; ++i) {
    whole_file_texts.push_back(filter_texts[scope_texts_[i]]);
  }
  scan_ = std::make_unique<PairScan>(whole_file_texts);
  if (!scan_->usable()) scan_.reset();
}

ReplaceScope CommandIndex::AddScope(const std::vector<uint32_t>& entries) {
  ReplaceScope scope;
  scope.entries_begin = static_cast<uint32_t>(scope_entries_.size());
  scope_entries_.insert(scope_entries_.end(), entries.begin(), entries.end());
  scope.entries_end = static_cast<uint32_t>(scope_entries_.size());
  scope.texts_begin = static_cast<uint32_t>(scope_texts_.size());
  std::vector<uint32_t> texts;
  for (uint32_t entry : entries) texts.push_back(replaces_[entry].text);
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  scope_texts_.insert(scope_texts_.end(), texts.begin(), texts.end());
  scope.texts_end = static_cast<uint32_t>(scope_texts_.size());
  return scope;
}

void CommandIndex::Replace(std::string_view* line, const char* held_end) {
  // A header is its own scope, so a replacement can rename it.
  int32_t section = current_;
  std::string_view own;
  if (OwnScope(*line, &own)) {
    section = FindSection(own);
    header_ = own;
    header_section_ = section;
    header_known_ = true;
  }
  const ReplaceScope& scope = ScopeOf(section);
  if (scope.entries_begin == scope.entries_end) return;
  // A header of a section without replacements of its own: the scan over
  // the bytes ahead tells it too.
  if (held_end != nullptr && scan_ != nullptr && &scope == &whole_file_ && !scan_->MayHold(*line, held_end)) return;
  if (!MarkPresentTexts(scope, *line)) return;
  // A step whose text does not occur in the line has nothing to do; once a
  // step has changed the line, the texts are looked for in the new line.
  bool copied = false;
  for (uint32_t i = scope.entries_begin; i < scope.entries_end; ++i) {
    const ReplaceEntry& entry = replaces_[scope_entries_[i]];
    if (texts_present_[entry.text] != line_stamp_) continue;
    if (!copied) {
      replaced_.assign(*line);
      copied = true;
    }
    if (!replacer_.ApplyOne(entry.step, &replaced_)) continue;
    *line = replaced_;
    header_known_ = false;
    if (!MarkPresentTexts(scope, *line)) return;
  }
}

// The walk's choice without the walk: the candidates of a key line are the
// commands of its key and, for the numbered kinds, of its family name; the
// first the walk would choose is the newest among the newest command that
// needs no value test and the newest that the line's value passes.
CmdNode* CommandIndex::Decide() {
  const std::string_view act_key = parts_.ActKey;
  const int32_t direct = FindKey(current_, act_key);
  int32_t family = kNoEntry;
  if (sections_[current_].has_family) {
    const std::string_view stem = WithoutNumber(act_key);
    if (stem.size() != act_key.size()) family = FindKey(current_, stem);
  }
  if (direct == kNoEntry && family == kNoEntry) return nullptr;
  int32_t best = kNone;
  if (direct != kNoEntry) {
    best = std::min({keys_[direct].first_any, NewestWith(direct, kUpperValue), NewestWith(direct, kExactValue),
                     PendingWith(direct, kNumberedValue)});
  }
  if (family != kNoEntry) {
    best = std::min(
        {best, keys_[family].first_delete_num, NewestWith(family, kFamilyValue), PendingWith(family, kNumberedValue)});
  }
  // The walk raises the count of every numbered candidate it meets before
  // the one it chooses. Where a command is chosen and the line stays a live
  // key, and where none is, that comes to counting the line as a member of
  // its family, which CarryOutKeyLine does, or (no command) is done here.
  const int32_t number = KeyNumber(act_key);
  if (best == kNone) {
    RaiseKey(direct, number);
    RaiseKey(family, number);
    return nullptr;
  }
  CmdNode* node = nodes_[best];
  if (RowOf(node->Kind).removes_live_key) {
    RaiseFamiliesBefore(direct, best, number);
    RaiseFamiliesBefore(family, best, number);
  }
  return node;
}

void CommandIndex::RaiseFamiliesBefore(int32_t key, int32_t position, int32_t n) {
  if (key == kNoEntry) return;
  for (int32_t family = keys_[key].first_family; family != kNoEntry && families_[family].newest < position;
       family = families_[family].next) {
    Raise(&families_[family].raised, n);
  }
}

void CommandIndex::FlushPending(int32_t section, SectionEnd& end) {
  SectionInfo& info = sections_[section];
  if (info.flushed) return;
  for (int32_t position = info.first_adding; position != kNone; position = next_adding_[position]) {
    CmdNode& node = *nodes_[position];
    if (IsPending(node)) end.Add(node);
  }
  info.flushed = true;
}

}  // namespace

std::unique_ptr<CommandSearch> MakeCommandIndex(CommandSet commands) {
  return std::make_unique<CommandIndex>(std::move(commands));
}

}  // namespace prask
