#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbcomparer/model/db_object.h"
#include "dbcomparer/model/privileges.h"
#include "dbcomparer/options/compare_options.h"

namespace dbc {

class TCustomSQLExec;
class TDBStructure;
class TDmnData;
class TTblData;
class TViwData;
class TPrcData;
class TTrgData;
class TGnrData;
class TExcData;
class TIdxData;
class TUdfData;
class TPkgData;
class TRolData;
class TFldData;

// The objects of one database, owned, indexed by kind and name, with the options that describe the
// database and the privileges granted in it.
class TObjs {
 public:
  TObjs();
  ~TObjs();
  TObjs(const TObjs&) = delete;
  TObjs& operator=(const TObjs&) = delete;

  std::vector<std::unique_ptr<TDbObj>> Objects;
  TUserPrivilegesTable Privileges;
  TDBStructure* Structure = nullptr;
  TObjs* OtherContainer = nullptr;  // not owned
  std::string Terminator = ";";
  TCmpObjSetType ObjectSet = kDefaultObjectSet;
  TConnectionOptions ConnectionOptions;
  TIBServerOptions ServerOptions;
  TScriptOptions ScriptOptions;
  TDatabaseType DatabaseType = TDatabaseType::dbAbstract;
  std::uint8_t Side = 0;  // 0 none, 1 master, 2 target
  TCustomSQLExec* SQLExec = nullptr;

  void Clear();
  void FreeObjects();
  // Takes the object; triggers, indices and constraints are filed under their relation, which must
  // have been added before them.
  TDbObj* AddObject(std::unique_ptr<TDbObj> object);
  template <class T>
  T* Add(std::unique_ptr<T> object) {
    return static_cast<T*>(AddObject(std::move(object)));
  }

  // Frees the object and forgets every reference the container and its relations hold to it.
  void RemoveObject(const TDbObj* object);
  // Moves each collation made from another collation of the structure after that one; the rest keep
  // their order.
  void PutCollationBasesFirst();

  // The first object added under the key.
  TDbObj* FindByKey(const std::string& key) const;
  TDbObj* FindObject(const std::string& name, ObjKind kind) const;
  TDbObj* FindObjectOfKinds(const std::string& name, ObjKind first, ObjKind second) const;
  TDmnData* FindDomain(const std::string& name) const;
  TTblData* FindTable(const std::string& name) const;
  TViwData* FindView(const std::string& name) const;
  TPrcData* FindProcedure(const std::string& name) const;
  TPrcData* FindFunction(const std::string& name) const;
  TTrgData* FindTrigger(const std::string& name) const;
  TGnrData* FindGenerator(const std::string& name) const;
  TExcData* FindException(const std::string& name) const;
  TIdxData* FindIndex(const std::string& name) const;
  TUdfData* FindUDF(const std::string& name) const;
  TPkgData* FindPackage(const std::string& name) const;
  TRolData* FindRole(const std::string& name) const;
  TFldData* FindTableColumn(const std::string& owner, const std::string& column) const;
  TFldData* FindViewColumn(const std::string& owner, const std::string& column) const;
  TFldData* FindProcedureParameter(const std::string& owner, const std::string& column) const;
  TFldData* FindFunctionParameter(const std::string& owner, const std::string& column) const;

  void SetSide(std::uint8_t side) { Side = side; }
  void SetDatabaseType(TDatabaseType type) { DatabaseType = type; }
  TIBSQLServerVersionType GetServerVersion() const { return ServerOptions.SQLServerVersion; }
  // The ODS major version of the target side of a comparison; 0 when unknown.
  int GetTargetODSVersion() const;

 private:
  void FileUnderRelation(TDbObj* object);
  std::map<std::string, TDbObj*> keys_;
};

// What a structure tells the extractor that fills it (which lives above the model): that it goes
// away first.
class TStructureFiller {
 public:
  virtual void StructureGone(const TDBStructure* structure) = 0;

 protected:
  ~TStructureFiller() = default;
};

// One database's structure: the container and the extractor that fills it.
class TDBStructure {
 public:
  TDBStructure();
  // The extractor that fills it forgets it.
  virtual ~TDBStructure();
  TDBStructure(const TDBStructure&) = delete;
  TDBStructure& operator=(const TDBStructure&) = delete;

  TObjs& Container() { return *container_; }
  const TObjs& Container() const { return *container_; }
  TStructureFiller* Extractor = nullptr;  // set by the extractor whose structure this is; not owned

  virtual void Clear() { container_->Clear(); }
  TDbObj* AddObject(std::unique_ptr<TDbObj> object) { return container_->AddObject(std::move(object)); }
  void SetDatabaseType(TDatabaseType type) { container_->DatabaseType = type; }

 private:
  std::unique_ptr<TObjs> container_;
};

// The database itself.
class TDataBaseObj : public TDbObj {
 public:
  explicit TDataBaseObj(TObjs* owner) : TDbObj(owner) {}
  TConnectionOptions ConnectionOptions;
  TIBServerOptions ServerOptions;
  std::string GetCaption() const override {
    return ConnectionOptions.DatabaseName.empty() ? "Database" : ConnectionOptions.DatabaseName;
  }
};

}  // namespace dbc
