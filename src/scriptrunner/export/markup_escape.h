#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qvs {

struct CharEntity {
  char c;
  std::string_view entity;
};

// Each listed character replaced by its entity; other bytes stay as they are.
std::string ReplaceByEntities(std::string_view text, std::span<const CharEntity> entities);

// Bytes below 32 other than tab, line feed and carriage return: XML 1.0 cannot carry them.
bool IsXmlForbiddenControl(char c);

}  // namespace qvs
