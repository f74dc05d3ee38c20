/*
 * Reads a service's JSON list of REST endpoints into plain records and offers the two steps that
 * turn a record into an address: finding a template by a piece of its text, and filling in its
 * placeholders. ParseEndpointList is tolerant of bad entries, skipping them one by one instead of
 * failing. The functions keep no state, so the caller holds the list and passes it to
 * FindTemplate.
 */
#include "kelvarn/api_endpoints.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

namespace kelvarn {
namespace {

using nlohmann::json;

// A value that is missing or not a string passes the turn to the fallback key. An empty string
// counts as found: with "name" set to "", "description" is not looked at.
std::string FirstString(const json& object, const char* key, const char* fallback_key) {
  for (const char* name : {key, fallback_key}) {
    const auto it = object.find(name);
    if (it != object.end() && it->is_string()) {
      return it->get<std::string>();
    }
  }
  return {};
}

std::string AsciiUpper(std::string text) {
  // The unsigned char matters here and below: toupper and tolower are undefined for negative
  // values, which bytes above 0x7f may be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool SameAsciiText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Empty (the base URL itself) or "/" and a path: no blank, control character or backslash that a
// URL parser could read as the end of the authority or of the request line.
bool IsPathTemplate(std::string_view text) {
  if (text.empty()) {
    return true;
  }
  // Bytes above 0x7f fail whether char is signed (they are negative) or unsigned (they exceed
  // 0x7f).
  return text.front() == '/' &&
         std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f && c != '\\'; });
}

}  // namespace

std::vector<TApiEndpoint> ParseEndpointList(std::string_view json_text, std::vector<std::string>* refused) {
  // Without exceptions, broken text gives a discarded value, which is not an array either.
  const json list = json::parse(json_text, nullptr, false);
  std::vector<TApiEndpoint> endpoints;
  if (!list.is_array()) {
    return endpoints;
  }
  for (const json& element : list) {
    if (!element.is_object()) {
      continue;
    }
    TApiEndpoint endpoint;
    endpoint.Name = FirstString(element, "name", "description");
    if (endpoint.Name.empty()) {
      continue;
    }
    endpoint.Method = AsciiUpper(FirstString(element, "method", "type"));
    if (endpoint.Method.empty()) {
      endpoint.Method = "GET";
    }
    // A string "endpoint" wins over "url" and is taken as it is, so "api/x" is refused below.
    // Under "url" the same text gets its slash and passes as "/api/x". With neither key the
    // template stays empty, which means the base URL.
    if (const auto it = element.find("endpoint"); it != element.end() && it->is_string()) {
      endpoint.EndpointTemplate = it->get<std::string>();
    } else if (const auto url = element.find("url"); url != element.end() && url->is_string()) {
      endpoint.EndpointTemplate = url->get<std::string>();
      if (endpoint.EndpointTemplate.empty() || endpoint.EndpointTemplate.front() != '/') {
        endpoint.EndpointTemplate.insert(0, "/");
      }
    }
    if (!IsPathTemplate(endpoint.EndpointTemplate)) {
      if (refused != nullptr) {
        refused->push_back(endpoint.Name);
      }
      continue;
    }
    endpoints.push_back(std::move(endpoint));
  }
  return endpoints;
}

std::optional<std::string> FindTemplate(const std::vector<TApiEndpoint>& endpoints, std::string_view fragment,
                                        std::string_view method) {
  // The list's order decides between several matches, so a short fragment may hit an earlier
  // entry.
  for (const TApiEndpoint& endpoint : endpoints) {
    if (endpoint.EndpointTemplate.find(fragment) != std::string::npos &&
        (method.empty() || SameAsciiText(endpoint.Method, method))) {
      return endpoint.EndpointTemplate;
    }
  }
  return std::nullopt;
}

std::string ReplaceAllNoCase(std::string text, std::string_view placeholder, std::string_view value) {
  // An empty placeholder would match at each position and the loop would not end.
  if (placeholder.empty()) {
    return text;
  }
  std::size_t at = 0;
  while (at + placeholder.size() <= text.size()) {
    if (SameAsciiText(std::string_view(text).substr(at, placeholder.size()), placeholder)) {
      text.replace(at, placeholder.size(), value);
      // Skips the inserted text, so a value that contains the placeholder is not replaced again.
      // In "/a/{ID}/b" with "{id}" and "7" the match is at 3, the text becomes "/a/7/b" and the
      // search goes on at 4.
      at += value.size();
    } else {
      ++at;
    }
  }
  return text;
}

}  // namespace kelvarn
