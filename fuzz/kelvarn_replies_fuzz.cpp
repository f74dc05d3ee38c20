// What the hardware service sends, read as the client reads it: the endpoint list, status messages,
// replies and escaped message texts. Nothing may crash, and only the client's own errors may escape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "kelvarn/api_endpoints.h"
#include "kelvarn/kelvarn_client.h"
#include "kelvarn/kelvarn_status.h"
#include "kelvarn/unicode_escapes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 8192) {
    return 0;
  }
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The first byte only selects the reader and is left out of text, so a one-byte input runs its
  // reader on an empty string. Byte 7, for instance, gives 7 % 5 = 2 and goes to the escape
  // decoder.
  switch (data[0] % 5) {
    case 0:
      for (const kelvarn::TApiEndpoint& endpoint : kelvarn::ParseEndpointList(text)) {
        FUZZ_CHECK(!endpoint.Name.empty() && !endpoint.Method.empty());
        FUZZ_CHECK(endpoint.EndpointTemplate.empty() || endpoint.EndpointTemplate.front() == '/');
      }
      break;
    case 1: {
      kelvarn::TKelvarnStatus status;
      try {
        status.LoadFromJSON(text);
      } catch (const nlohmann::json::exception&) {
        // A load that throws must leave the fresh status undefined, not half filled from the
        // message.
        FUZZ_CHECK(status.GlobalStatus() == kelvarn::TKelvarnStatus::kUndefined);
      }
      // Reached after a failed load too, so both calls must cope with a status whose load threw.
      status.Gist();
      status.GetScannerRedirectURLs();
      break;
    }
    case 2: {
      const std::string decoded = kelvarn::DecodeUnicodeEscapes(text);
      // Without a backslash there is nothing to decode, so the text must come back byte for byte.
      if (text.find('\\') == std::string::npos) {
        FUZZ_CHECK(decoded == text);
      }
      break;
    }
    case 3: {
      const kelvarn::TKelvarnClient client(kelvarn::TKelvarnSettings{});
      // A JSON library exception that got out of ParseResponse is not caught here and would end
      // the run.
      try {
        const nlohmann::json reply = client.ParseResponse(text);
        FUZZ_CHECK(reply.is_object());
      } catch (const kelvarn::EKelvarnError&) {
      }
      break;
    }
    default:
      kelvarn::ParseServiceTimestamp(text);
      break;
  }
  return 0;
}
