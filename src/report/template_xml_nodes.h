#pragma once

// Reading and writing template elements: the helpers the template format's files share.

#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "report/report_value.h"

namespace report::xml {

inline const char* Chars(const xmlChar* s) {
  return reinterpret_cast<const char*>(s);
}
inline const xmlChar* XmlChars(const char* s) {
  return reinterpret_cast<const xmlChar*>(s);
}

// One element being read: hands out attributes and complains about any left unread.
class ElementReader {
 public:
  explicit ElementReader(xmlNode* node) : node_(node) {
    for (xmlAttr* a = node->properties; a != nullptr; a = a->next) {
      unread_.insert(Chars(a->name));
    }
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw ReportError("template line " + std::to_string(node_->line) + ": <" + Chars(node_->name) +
                      ">: " + message);
  }

  std::optional<std::string> Get(const char* name) {
    unread_.erase(name);
    xmlChar* value = xmlGetNoNsProp(node_, XmlChars(name));
    if (value == nullptr) {
      return std::nullopt;
    }
    std::string text = Chars(value);
    xmlFree(value);
    return text;
  }

  std::string Text(const char* name, std::string fallback = {}) {
    return Get(name).value_or(std::move(fallback));
  }

  std::string Required(const char* name) {
    auto value = Get(name);
    if (!value || value->empty()) {
      Fail(std::string("attribute '") + name + "' is required");
    }
    return *value;
  }

  double Number(const char* name, double fallback) {
    const auto text = Get(name);
    return text ? ParseNumber(name, *text) : fallback;
  }

  double ParseNumber(const char* name, const std::string& text) const {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "nan" and "inf" parse too, but no length or size can be one.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
      Fail(std::string("attribute '") + name + "' is not a number: '" + text + "'");
    }
    return value;
  }

  bool Flag(const char* name, bool fallback) {
    const auto text = Get(name);
    if (!text) {
      return fallback;
    }
    if (*text == "true") {
      return true;
    }
    if (*text == "false") {
      return false;
    }
    Fail(std::string("attribute '") + name + "' must be true or false");
  }

  std::optional<std::uint32_t> Color(const char* name) {
    const auto text = Get(name);
    if (!text) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    if (text->size() != 7 || (*text)[0] != '#' ||
        std::from_chars(text->data() + 1, text->data() + 7, value, 16).ptr != text->data() + 7) {
      Fail(std::string("attribute '") + name + "' must be a colour #RRGGBB");
    }
    return value;
  }

  template <typename Enum>
  Enum Choice(const char* name, const std::map<std::string, Enum>& names, Enum fallback) {
    const auto text = Get(name);
    if (!text) {
      return fallback;
    }
    const auto it = names.find(*text);
    if (it == names.end()) {
      Fail(std::string("attribute '") + name + "' has an unknown value '" + *text + "'");
    }
    return it->second;
  }

  // Call when every attribute has been asked for.
  void Finish() const {
    if (!unread_.empty()) {
      Fail("unknown attribute '" + *unread_.begin() + "'");
    }
  }

  xmlNode* node() const { return node_; }

 private:
  xmlNode* node_;
  std::set<std::string> unread_;
};

// The element children of a node; text other than whitespace is an error.
std::vector<xmlNode*> Children(xmlNode* node);
std::string Name(xmlNode* node);
// The text content of an element that may hold only text.
std::string ElementText(xmlNode* node);

std::string NumberText(double value);
std::string ColorText(std::uint32_t color);
void Set(xmlNode* node, const char* name, const std::string& value);
// Only when the value is not empty, or not the default.
void SetIf(xmlNode* node, const char* name, const std::string& value);
void SetNumber(xmlNode* node, const char* name, double value, double fallback);
void SetFlag(xmlNode* node, const char* name, bool value, bool fallback);

}  // namespace report::xml
