#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbcomparer/model/ddl_style.h"
#include "dbcomparer/model/object_ddl.h"
#include "dbcomparer/model/object_kind.h"
#include "dbcomparer/model/object_state.h"
#include "dbcomparer/options/compare_options.h"

namespace dbc {

class TObjs;
class TDbObj;

// A dependency link; the target is not owned.
struct TDependObj {
  std::string Name;
  TDbObj* Target = nullptr;
};

// SQL string literal: single quotes, inner quotes doubled.
std::string SqlLiteral(std::string_view text);

// Every metadata object: kind, name, comparison states, difference set and dependency links; its
// statements are its kind's writer (Ddl()). The kinds override the comparison and the marking of
// what a change drags along. Over sixty members: each state bit and each kind has its named test,
// which the comparison steps read as their rules.
class TDbObj {
 public:
  explicit TDbObj(TObjs* owner);
  virtual ~TDbObj() = default;
  TDbObj(const TDbObj&) = delete;
  TDbObj& operator=(const TDbObj&) = delete;

  TDbObjState InitialStates = 0;
  TDbObjState States = 0;
  TDiffSet Differences = 0;
  TDbObj* Counterpart = nullptr;  // not owned
  TObjs* Owner = nullptr;         // not owned
  std::string Description;
  std::vector<TDependObj> Dependants;
  std::vector<TDependObj> Dependencies;
  std::string Source;
  std::string Name;
  int Position = -1;
  std::string AltCaption;
  ObjKind Kind = ObjKind::Database;

  // Overridable operations.
  virtual std::string GetCaption() const;
  virtual void SetSource(const std::string& text) { Source = text; }
  virtual int GetPosition() const { return Position; }
  virtual bool IsSameObject(const TDbObj* other) const;
  virtual std::string GetKey() const;
  virtual void SetRecreate(bool on);
  virtual void MarkDependents();
  virtual void SetMasterSide(bool on);
  virtual void SetDropped(bool on);
  virtual TDiffSet CompareWith(const TDbObj* other);
  TDiffSet CompareWithCounterpart() { return CompareWith(Counterpart); }
  virtual void CalculateDifferences();
  virtual std::string GetLogName() const { return Name; }

  // How the object's statements are written: its kind's writer.
  const ObjectDdl& Ddl() const { return *ddl_; }
  ObjectDdl& Ddl() { return *ddl_; }

  const std::string& GetName() const { return Name; }
  void SetName(std::string name) { Name = std::move(name); }
  void SetDescription(std::string text) { Description = std::move(text); }

  void SetCounterpart(TDbObj* other);
  bool HasCounterpart() const { return Counterpart != nullptr; }
  bool IsUnpaired() const { return Counterpart == nullptr; }
  void LinkCounterpart(TObjs& other_container);

  bool Has(TDbObjStateBit bit) const { return (States & StateBit(bit)) != 0; }
  bool IsDrop() const { return Has(osDrop); }
  bool IsAlter() const { return Has(osAlter); }
  bool IsCreate() const { return Has(osCreate); }
  bool IsRecreate() const { return Has(osRecreate); }
  bool IsDeactivated() const { return Has(osDeactivated); }
  bool IsDropped() const { return Has(osDropped); }
  bool IsCreated() const { return Has(osCreated); }
  bool IsMasterSide() const { return Has(osMasterSide); }
  bool IsTargetSide() const { return !IsMasterSide(); }
  bool WasDropped() const { return Has(osWasDropped); }
  bool IsRecreated() const { return Has(osRecreated); }

  // Sets or clears one bit; with mirror, the counterpart gets the same change (one level).
  void SetState(TDbObjStateBit bit, bool on, bool mirror);
  void AddState(TDbObjStateBit bit) { States |= StateBit(bit); }
  void RemoveState(TDbObjStateBit bit) { States &= ~StateBit(bit); }
  void SetCreate(bool on);
  void SetDrop(bool on);
  void SetAlter(bool on);
  void SetCreated(bool on);
  void SetDeactivated(bool on);
  void SetRecreated(bool on) { SetState(osRecreated, on, true); }
  void SetHeaderChanged(bool on);
  void SetBodyPending(bool on);
  void SetBodyChanged(bool on);
  void SetDropBody(bool on);
  void SetPositionsChanged(bool on) { SetState(osPositionsChanged, on, true); }
  void SetInterfaceChanged(bool on) { SetState(osInterfaceChanged, on, true); }

  bool IsTable() const { return Kind == ObjKind::Table; }
  bool IsView() const { return Kind == ObjKind::View; }
  bool IsRelation() const { return IsTable() || IsView(); }
  bool IsDomain() const { return Kind == ObjKind::Domain; }
  bool IsIndex() const { return Kind == ObjKind::Index; }
  bool IsTrigger() const { return Kind == ObjKind::Trigger; }
  bool IsPackage() const { return Kind == ObjKind::Package; }
  bool IsStoredFunction() const { return Kind == ObjKind::StoredFunction; }
  bool IsProcedureOrTrigger() const { return Kind == ObjKind::Procedure || IsTrigger(); }
  bool IsForeignKey() const { return Kind == ObjKind::ForeignKey; }
  bool IsPrimaryOrUnique() const { return Kind == ObjKind::PrimaryKey || Kind == ObjKind::Unique; }
  bool IsConstraint() const;
  // Views, procedures, triggers, packages and stored functions: re-created around a change they use.
  bool IsRecreatable() const;
  bool IsSystemObject() const { return Name.starts_with("RDB$"); }
  bool IsQVSObject() const { return Name.starts_with("QVS$"); }

  const TIBServerOptions* GetServerOptions() const;
  TIBSQLServerVersionType GetServerVersion() const;
  bool IsInterBaseServer() const { return dbc::IsInterBaseServer(GetServerVersion()); }
  TDatabaseType GetDatabaseType() const;
  TUpdateDescriptionType GetUpdateDescriptionMode() const;
  int GetSQLDialect() const;
  const TIBCompareOptions* GetCompareOptions() const;
  int GetStatementObjectType() const { return StatementObjectType(Kind); }
  // Records that user depends on used (or on one of used's columns).
  static void AddDependency(TObjs* container, TDbObj* user, TDbObj* used, std::string column_name);
  bool DependsOn(std::string_view name, ObjKind kind) const;

 protected:
  // The base comparison; true when there is an object of the same kind, so that the kind goes on
  // comparing its own properties.
  bool CompareBase(const TDbObj* other, TDiffSet& set);
  // Re-created in place of an alter: this (target) object is dropped, its counterpart created.
  void TurnAlterIntoRecreate();

  // A kind sets its own writer as it is made, and hands it out as its own type.
  void SetDdl(std::unique_ptr<ObjectDdl> writer) { ddl_ = std::move(writer); }
  template <class Writer>
  const Writer& DdlAs() const {
    return static_cast<const Writer&>(*ddl_);
  }
  template <class Writer>
  Writer& DdlAs() {
    return static_cast<Writer&>(*ddl_);
  }

 private:
  void LinkTo(TDbObj* used);

  std::unique_ptr<ObjectDdl> ddl_;
};

}  // namespace dbc
