#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvs {

class TQVSProcStatement;

// An error a block raises itself: EXCEPTION statements and failures of the block's own rules.
class EQVSBlockError : public std::runtime_error {
 public:
  EQVSBlockError(const TQVSProcStatement* statement, std::string statement_text, const std::string& message,
                 std::string exception_name = {});

  const TQVSProcStatement* Statement() const { return statement_; }
  const std::string& StatementText() const { return statement_text_; }
  const std::string& ExceptionName() const { return exception_name_; }

 private:
  const TQVSProcStatement* statement_;
  std::string statement_text_;
  std::string exception_name_;
};

// The kind of a recorded error, so that RAISE raises the same kind again.
enum class BlockErrorClass { kBlock, kDatabase, kOther };

// One error the block handled or reported.
struct TQVSBlockError {
  BlockErrorClass error_class = BlockErrorClass::kOther;
  std::string message;
  int sql_code = 0;
  std::vector<std::int64_t> gds_codes;
  std::string sql_state;
  std::string name;  // the EXCEPTION name, else the kind's name
  const TQVSProcStatement* statement = nullptr;

  static TQVSBlockError From(const std::exception& error, const TQVSProcStatement* statement);
  // Raises an exception of the recorded kind with the recorded message.
  [[noreturn]] void Raise() const;
};

// The errors of one run; cleared when a TRY section is entered.
class TQVSBlockErrorList {
 public:
  void Add(TQVSBlockError error) { items_.push_back(std::move(error)); }
  const TQVSBlockError* Last() const { return items_.empty() ? nullptr : &items_.back(); }
  std::size_t Count() const { return items_.size(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TQVSBlockError> items_;
};

}  // namespace qvs
