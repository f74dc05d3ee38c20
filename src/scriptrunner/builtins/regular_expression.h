#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace qvs {

class RegExpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A Perl-like regular expression over UTF-8 text, compiled on first use, with the current match
// of the last search and its groups (group 0 is the whole match).
class TRegExpr {
 public:
  TRegExpr();
  ~TRegExpr();
  TRegExpr(const TRegExpr&) = delete;
  TRegExpr& operator=(const TRegExpr&) = delete;

  void SetExpression(std::string expression);
  const std::string& Expression() const { return expression_; }
  // Searches the input from its start; raises RegExpError for a malformed expression.
  bool Exec(std::string input);
  // Searches again after the current match.
  bool ExecNext();
  // Text of a group of the current match; empty for a group that took no part or does not exist.
  std::string Match(int group) const;
  // The input with every match replaced by `replacement`; with `substitute` "$0" .. "$9" stand for
  // the groups of each match.
  std::string Replace(std::string input, std::string_view replacement, bool substitute);

 private:
  void Compile();
  bool SearchFrom(std::size_t offset);

  std::string expression_;
  std::string input_;
  std::unique_ptr<pcre2_real_code_8, void (*)(pcre2_real_code_8*)> code_;
  std::unique_ptr<pcre2_real_match_data_8, void (*)(pcre2_real_match_data_8*)> match_data_;
  std::vector<std::size_t> groups_;  // start and end offsets per group; none when nothing matched
};

}  // namespace qvs
