/*
 * Builds JSON text by appending to one string. The openers, Key and the value methods call
 * BeforeValue first, which decides whether a comma is due. Each Begin pushes a flag onto first_
 * and its End pops it, so the calls must pair up and nest.
 */
#include "scriptrunner/block/vm/json_writer.h"

#include <cstdio>

namespace qvs {

void JsonWriter::BeforeValue() {
  // The comma already went in before the key, so its value takes none: Key a, Integer 1, Key b,
  // Integer 2 inside an object gives {"a":1,"b":2}.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!first_.empty()) {
    if (!first_.back()) {
      text_ += ',';
    }
    first_.back() = false;
  }
}

void JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  first_.push_back(true);
}

void JsonWriter::EndObject() {
  text_ += '}';
  first_.pop_back();
}

void JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  first_.push_back(true);
}

void JsonWriter::EndArray() {
  text_ += ']';
  first_.pop_back();
}

void JsonWriter::Key(std::string_view name) {
  BeforeValue();
  Quote(name);
  text_ += ':';
  after_key_ = true;
}

void JsonWriter::String(std::string_view text) {
  BeforeValue();
  Quote(text);
}

void JsonWriter::Quote(std::string_view text) {
  text_ += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        text_ += "\\\"";
        break;
      case '\\':
        text_ += "\\\\";
        break;
      case '\n':
        text_ += "\\n";
        break;
      case '\r':
        text_ += "\\r";
        break;
      case '\t':
        text_ += "\\t";
        break;
      default:
        // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed, and
        // would be escaped as control characters.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          text_ += escaped;
        } else {
          text_ += c;  // UTF-8 passes through
        }
    }
  }
  text_ += '"';
}

void JsonWriter::Integer(std::int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
}

void JsonWriter::Raw(std::string_view json) {
  BeforeValue();
  text_ += json;
}

void JsonWriter::Boolean(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
}

}  // namespace qvs
