/*
 * Compiles a pattern with PCRE2 and steps through its matches in one stored input. Setting an
 * expression drops the compiled code; the next Exec compiles it again, stores the input and
 * searches from byte 0, and ExecNext goes on from the offsets that search left in groups_. Replace
 * runs on the same two calls, so it overwrites the stored input and the current match.
 */
#include "scriptrunner/builtins/regular_expression.h"

// Must stand before pcre2.h: it maps the generic names used below to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace qvs {

TRegExpr::TRegExpr() : code_(nullptr, pcre2_code_free_8), match_data_(nullptr, pcre2_match_data_free_8) {}

TRegExpr::~TRegExpr() = default;

void TRegExpr::SetExpression(std::string expression) {
  expression_ = std::move(expression);
  code_.reset();
  match_data_.reset();
  groups_.clear();
}

void TRegExpr::Compile() {
  if (code_ != nullptr) {
    return;
  }
  if (expression_.empty()) {
    throw RegExpError("The regular expression is empty");
  }
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Text that is not well-formed UTF-8 is searched anyway; bad bytes simply never match.
  code_.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression_.data()), expression_.size(),
                            PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr));
  if (code_ == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw RegExpError("Regular expression error at offset " + std::to_string(offset) + ": " +
                      reinterpret_cast<const char*>(message));
  }
  match_data_.reset(pcre2_match_data_create_from_pattern(code_.get(), nullptr));
}

bool TRegExpr::SearchFrom(std::size_t offset) {
  groups_.clear();
  // An empty match at the very end makes ExecNext ask for size() + 1. An offset of size() is still
  // searched, since an empty match can stand there.
  if (offset > input_.size()) {
    return false;
  }
  const int count = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(input_.data()), input_.size(),
                                offset, 0, match_data_.get(), nullptr);
  if (count <= 0) {
    return false;
  }
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(match_data_.get());
  const std::uint32_t pairs = pcre2_get_ovector_count(match_data_.get());
  // Unset pairs are kept too, as PCRE2_UNSET: a pattern with two groups gives three pairs, so six
  // offsets.
  groups_.assign(vector, vector + 2 * pairs);
  return true;
}

bool TRegExpr::Exec(std::string input) {
  Compile();
  input_ = std::move(input);
  return SearchFrom(0);
}

bool TRegExpr::ExecNext() {
  if (groups_.empty()) {
    return false;
  }
  std::size_t next = groups_[1];
  if (groups_[1] == groups_[0]) {
    ++next;  // an empty match would be found again at the same place
    // Steps over UTF-8 continuation bytes: an empty match before a two-byte letter at 0 moves on
    // to 2, not 1.
    while (next < input_.size() && (static_cast<unsigned char>(input_[next]) & 0xC0) == 0x80) {
      ++next;
    }
  }
  return SearchFrom(next);
}

std::string TRegExpr::Match(int group) const {
  const std::size_t index = static_cast<std::size_t>(group) * 2;
  if (group < 0 || index + 1 >= groups_.size() || groups_[index] == PCRE2_UNSET) {
    return {};
  }
  return input_.substr(groups_[index], groups_[index + 1] - groups_[index]);
}

std::string TRegExpr::Replace(std::string input, std::string_view replacement, bool substitute) {
  std::string out;
  std::size_t copied = 0;
  for (bool found = Exec(std::move(input)); found; found = ExecNext()) {
    out.append(input_, copied, groups_[0] - copied);
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      // One digit is read, so "$12" is group 1 followed by the text "2"; a "$" before anything
      // else is copied as it stands.
      if (substitute && replacement[i] == '$' && i + 1 < replacement.size() && replacement[i + 1] >= '0' &&
          replacement[i + 1] <= '9') {
        out += Match(replacement[i + 1] - '0');
        ++i;
      } else {
        out += replacement[i];
      }
    }
    copied = groups_[1];
  }
  out.append(input_, copied);
  return out;
}

}  // namespace qvs
