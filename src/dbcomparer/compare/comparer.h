#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbcomparer/compare/step_context.h"
#include "dbcomparer/engine/messages.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/script/sql_exec.h"

namespace dbc {

// One entry of the action list: what the comparison decided for an object.
struct TActionData {
  const TDbObj* Obj = nullptr;
  std::uint8_t Action = 0;  // 0 create, 1 drop, 2 alter, 3 description
};

namespace compare_action {
inline constexpr std::uint8_t kCreate = 0;
inline constexpr std::uint8_t kDrop = 1;
inline constexpr std::uint8_t kAlter = 2;
inline constexpr std::uint8_t kDescription = 3;
}  // namespace compare_action

// Pairs the objects of a master structure (the wanted state) and a target structure (the database
// to update) and writes the ordered update script into an executor.
class TDBComparer {
 public:
  TDBComparer();

  std::string Name = "DBComparer";
  TDatabaseType DatabaseType = TDatabaseType::dbAbstract;
  TCmpObjSetType CompareObjects = kDefaultObjectSet;
  TIBComparerOptions IBServerOptions;
  bool ShowFullLog = true;
  std::function<void(const std::string&)> OnLogNextLine;
  std::function<void(const std::string&)> OnErrorMessage;
  std::function<void()> OnBeforeCompare;

  void SetDBStructureMaster(TDBStructure* structure);
  void SetDBStructureTarget(TDBStructure* structure);
  TDBStructure* DBStructureMaster() const { return master_; }
  TDBStructure* DBStructureTarget() const { return target_; }
  // The executor that receives the script; without one, Compare uses an internal executor.
  void SetSQLExec(TCustomSQLExec* exec) { exec_ = exec; }
  TCustomSQLExec* SQLExec() const { return exec_ != nullptr ? exec_ : internal_exec_.get(); }

  bool IsCompared(ObjKind kind) const { return IsComparedKind(CompareObjects, kind); }
  // Writes nothing when a structure is missing or CompareOn is off.
  void Compare();
  bool CompareOn = true;

  const std::vector<TActionData>& Actions() const { return actions_; }
  const std::vector<TWarningData>& Warnings() const { return warnings_; }
  int PrivilegeStatementCount() const { return privilege_statements_; }
  TMsgManager& MsgManager() { return messages_; }

  void LinkCounterparts();
  void SortObjects();
  void BuildActionList();
  void AddWarning(std::uint8_t kind, const TDbObj* obj, std::string text, const TDbObj* other) {
    warnings_.push_back({kind, obj, other, std::move(text)});
  }

 private:
  void LinkStructures();
  void DoLogNextLine(const std::string& text);
  void DoErrorMessage(const std::string& text);
  void WriteScriptHeader(TCustomSQLExec& exec);
  void WriteCharsetUpdate(TCustomSQLExec& exec);
  void WriteSteps(TStepContext& context);
  void AddAction(const TDbObj* object, std::uint8_t action_code);

  TDBStructure* master_ = nullptr;
  TDBStructure* target_ = nullptr;
  TCustomSQLExec* exec_ = nullptr;
  std::unique_ptr<TIBSQLExec> internal_exec_;
  std::vector<TActionData> actions_;
  std::vector<TWarningData> warnings_;
  int privilege_statements_ = 0;
  TMsgManager messages_;
};

}  // namespace dbc
