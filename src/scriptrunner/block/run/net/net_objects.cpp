/*
 * Decides from an option list whether certificate checks go off, comparing the value trimmed and
 * in any case.
 */
#include "scriptrunner/block/run/net/net_objects.h"

#include "base/text/ascii_case.h"

namespace qvs {

bool InsecureOption(const TMyStringList& options) {
  const std::string value = base::AsciiUpper(base::Trim(options.GetStrValue("Insecure", "")));
  return HasWord(options, "Insecure") || value == "1" || value == "TRUE";
}

}  // namespace qvs
