// What an online shop answers, read as the export reads it: a SOAP reply, a fault, a service
// description and a category line. Nothing may crash, and only the reader's own errors may escape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/ecommerce/export_ecommerce.h"
#include "common/core/ecommerce/soap_message.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 16384) {
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      try {
        const common::soap::TSoapValue reply = common::soap::ParseResponse(text);
        FUZZ_CHECK(!reply.name.empty());
      } catch (const common::soap::TSoapFault&) {
      } catch (const common::soap::TSoapError&) {
      }
      break;
    case 1:
      try {
        FUZZ_CHECK(!common::soap::ServiceLocation(text).empty());
      } catch (const common::soap::TSoapError&) {
      }
      break;
    default:
      if (const auto category = common::ParseCategoryLine(text)) {
        FUZZ_CHECK(text.find('\t') != std::string::npos);
      }
      break;
  }
  return 0;
}
