#pragma once
// Names of database parameter block items. Not part of the public interface.

#include <optional>
#include <string>
#include <string_view>

namespace fb {

enum class DpbKind { kFlag, kInt, kString };

struct DpbItem {
  std::string_view name;  // lower case, without "isc_dpb_"
  unsigned char tag;
  DpbKind kind;
};

// Lower case, prefix removed; throws fb::Error for names the client does not know.
std::string NormaliseDpbName(std::string_view name);
const DpbItem& FindDpbItem(std::string_view normalised_name);

}  // namespace fb
