/*
 * Replaces characters by the entities of a caller's table in a single pass, so the ampersand of an
 * inserted entity is not escaped again, and tells which control bytes XML cannot hold.
 */
#include "scriptrunner/export/markup_escape.h"

namespace qvs {

std::string ReplaceByEntities(std::string_view text, std::span<const CharEntity> entities) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const CharEntity* found = nullptr;
    for (const CharEntity& entity : entities) {
      if (entity.c == c) {
        found = &entity;
        break;
      }
    }
    if (found != nullptr) {
      out += found->entity;
    } else {
      out += c;
    }
  }
  return out;
}

bool IsXmlForbiddenControl(char c) {
  // Without the cast, UTF-8 bytes above 127 would count as forbidden where char is signed.
  return static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\n' && c != '\r';
}

}  // namespace qvs
