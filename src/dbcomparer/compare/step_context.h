#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbcomparer/model/containers.h"
#include "dbcomparer/script/sql_exec.h"

namespace dbc {

// Warning kinds of the comparer.
namespace warning {
inline constexpr std::uint8_t kDataType = 0;
inline constexpr std::uint8_t kViewCycle = 1;
inline constexpr std::uint8_t kCollation = 2;
}  // namespace warning

// Whether the object set admits the kind; kinds without a member are always compared.
bool IsComparedKind(TCmpObjSetType set, ObjKind kind);

// A change the script cannot make, with the statement it would have needed.
struct TWarningData {
  std::uint8_t Kind = warning::kDataType;
  const TDbObj* Obj = nullptr;
  const TDbObj* Other = nullptr;
  std::string Text;
};

// A comment naming a change the script leaves out, with the statement it would have needed.
std::string SkippedChangeComment(std::uint8_t kind, const std::string& statement);

// What a comparer step writes with: both structures, the executor that receives the statements, the
// comparer's own server options (its version tests) and its warning list.
struct TStepContext {
  TObjs& Master;
  TObjs& Target;
  TCustomSQLExec& SQLExec;
  const TIBServerOptions& ComparerOptions;
  std::vector<TWarningData>& Warnings;
  TCmpObjSetType CompareObjects = kDefaultObjectSet;

  // Kinds without a member of the object set are always compared.
  bool IsCompared(ObjKind kind) const;
  // The script says what it leaves out, so that running it is never taken for the whole change.
  void AddWarning(std::uint8_t kind, const TDbObj* obj, std::string text, const TDbObj* other) {
    SQLExec.AddComment(SkippedChangeComment(kind, text));
    Warnings.push_back({kind, obj, other, std::move(text)});
  }
  TIBSQLServerVersionType Version() const { return ComparerOptions.SQLServerVersion; }
  const TIBCompareOptions& Options() const { return ComparerOptions.IBCompareOptions; }
};

// Each step writes its caption before its first statement and a blank line after its last one.
class StepCaption {
 public:
  StepCaption(TCustomSQLExec& exec, std::string caption) : exec_(exec), caption_(std::move(caption)) {}
  ~StepCaption() {
    if (done_) {
      exec_.AddComment("\r\n");
    }
  }
  StepCaption(const StepCaption&) = delete;
  StepCaption& operator=(const StepCaption&) = delete;
  void Write() { exec_.AddCaptionOnce(caption_, done_); }

 private:
  TCustomSQLExec& exec_;
  std::string caption_;
  bool done_ = false;
};

}  // namespace dbc
