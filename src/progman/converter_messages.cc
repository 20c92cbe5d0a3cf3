/*
 * Words the refusal of a non-regular file itself and passes every other one to the base class.
 */
#include "src/progman/converter_messages.h"

namespace prask {
namespace {

constexpr char kNotRegularHead[] = "Not a regular file <";
constexpr char kNameTail[] = ">\n";

}  // namespace

void ConverterRewriteMessages::Refused(Failure why, const std::string& name, const std::string& problem) {
  if (why == Failure::kNotRegular) {
    // `problem` is not printed here; the line gives only the name.
    console_.Out(kNotRegularHead + name + kNameTail);
    return;
  }
  RewriteMessages::Refused(why, name, problem);
}

}  // namespace prask
