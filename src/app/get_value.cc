/*
 * Answers one question about an INI file for a script. RunGet turns the name count and the second
 * name into a GetRequest, opens the file, has Answer collect the result as lines, and prints them
 * once the reading has succeeded. Usage errors go to standard error and read failures to the log,
 * so RunGet itself writes nothing but the answer to standard output.
 */
#include "src/app/get_value.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/platform.h"
#include "src/base/exit.h"
#include "src/base/log.h"
#include "src/ini/lookup.h"

namespace prask {
namespace {

constexpr const char kGetUsage[] = "usage: prask --get FILE.INI [[section][key]]\n";
constexpr const char kCantRead[] = "Can't read INI-File: ";
constexpr const char kProblem[] = "Problem: ";

// What one --get asks for.
struct GetRequest {
  enum Kind { kValue, kSectionKeys, kSections } kind = kSections;
  KeyName name;  // kValue: section and key; kSectionKeys: the section
};

bool ReadRequest(int name_count, const std::string& key_text, GetRequest* request) {
  if (name_count == 1) {
    request->kind = GetRequest::kSections;
    return true;
  }
  if (name_count != 2) return false;
  // The key form is tried first: [386enh]device asks for a value, while [386enh] alone fails here
  // and is read as a section below.
  if (ParseKeyName(key_text, &request->name)) {
    request->kind = GetRequest::kValue;
    return true;
  }
  request->kind = GetRequest::kSectionKeys;
  return ParseSectionName(key_text, &request->name.section);
}

// The lines the request asks for, read from `in`.
Status Answer(const GetRequest& request, LineReader& in, std::vector<std::string>* lines) {
  switch (request.kind) {
    case GetRequest::kValue: {
      std::optional<std::string> value;
      Status status = LookupValue(in, request.name, &value);
      lines->clear();
      // No value leaves lines empty, which RunGet turns into kExitNotFound; a value that is an
      // empty string still counts as one line.
      if (value) lines->push_back(*value);
      return status;
    }
    case GetRequest::kSectionKeys:
      return ListSectionKeys(in, request.name.section, lines);
    case GetRequest::kSections:
      return ListSections(in, lines);
  }
  return Status::Ok();
}

}  // namespace

int RunGet(const Logger& log, int name_count, const std::string& ini, const std::string& key_text) {
  GetRequest request;
  if (!ReadRequest(name_count, key_text, &request)) {
    Sys().console->Err(kGetUsage);
    return kExitNotDone;
  }
  std::unique_ptr<LineReader> reader;
  Status status = Sys().fs->OpenLines(ini, &reader);
  std::vector<std::string> lines;
  if (status.ok) status = Answer(request, *reader, &lines);
  // A failure part way drops the lines collected so far, so no partial answer is printed.
  if (!status.ok) {
    log.Msg(1, kCantRead, ini);
    log.Msg(1, kProblem, status.error);
    return kExitNotDone;
  }
  if (lines.empty()) return kExitNotFound;
  Console& console = *Sys().console;
  for (const std::string& line : lines) {
    console.Out(line);
    console.Out("\n");
  }
  console.FlushOut();
  return kExitDone;
}

}  // namespace prask
