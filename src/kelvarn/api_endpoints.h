#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarn {

// One entry of the service's own list of its REST interface.
struct TApiEndpoint {
  std::string Name;
  std::string Method;            // upper case
  std::string EndpointTemplate;  // a path beginning with "/", with placeholders
};

// The body of "/api/list": a JSON array of objects. Entries without a name and elements that are
// not objects are dropped; text that is not a JSON array gives an empty list. A template must be a
// path (a "/" and visible ASCII characters after it): one that could name another host when put
// after the base URL is dropped too, its entry's name added to `refused`.
std::vector<TApiEndpoint> ParseEndpointList(std::string_view json_text,
                                            std::vector<std::string>* refused = nullptr);

// The first template containing `fragment` (case-sensitive), optionally of that method (any case).
std::optional<std::string> FindTemplate(const std::vector<TApiEndpoint>& endpoints, std::string_view fragment,
                                        std::string_view method = {});

// Replaces every `placeholder` (any letter case) by `value`.
std::string ReplaceAllNoCase(std::string text, std::string_view placeholder, std::string_view value);

}  // namespace kelvarn
