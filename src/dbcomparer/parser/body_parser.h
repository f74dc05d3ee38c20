#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "dbcomparer/parser/ddl_parser.h"

namespace dbc {

// The script parser that also reads bodies (views, routines, triggers, packages, checks, computed
// columns, expression indices) and records which objects and columns each body uses.
class TIbExParser : public TIbParser {
 public:
  // Reads the stored source of an object that came from a database (a domain: its check).
  void ParseObjectBody(TDbObj& object);

 protected:
  void ReadBody(TDbObj& object, std::size_t start) override;
  void Error(const std::string& text) override;

 private:
  struct Relation {
    std::string name;
    std::string alias;
  };
  // One SELECT, INSERT, UPDATE, DELETE or MERGE, or the table an expression belongs to.
  struct Scope {
    std::size_t start = 0;  // offset of the word that opened it
    int depth = 0;          // parenthesis depth it lives at
    std::vector<Relation> relations;
    bool in_from = false;
  };

  enum class BodyShape { Block, Select, Expression };

  // Walks the body tokens twice: the first walk learns each scope's relations, the second resolves
  // names against them. Returns the end offset of the body.
  std::size_t WalkBody(TDbObj& object, BodyShape shape, const std::string& own_table);
  void Walk(TDbObj& object, BodyShape shape, const std::string& own_table, bool resolve);
  // The steps of a walk, one concern each. A step that takes the token has moved past what it read;
  // one that passes it leaves the walk to step over it.
  struct WalkState;
  enum class WalkStep { kNotMine, kPassed, kTaken, kBodyEnd };
  WalkStep WalkStructure(WalkState& walk);
  WalkStep WalkScopes(TDbObj& object, WalkState& walk);
  WalkStep WalkDependencies(TDbObj& object, WalkState& walk);
  WalkStep WalkNames(TDbObj& object, WalkState& walk, bool was_as);
  void OpenScope(std::size_t start, const WalkState& walk);
  // Closes the scopes that live at `level` or deeper; the own table's scope stays.
  void CloseScopes(int level);
  // The names a view without a column list gets from its select list; empty when one is unknown.
  std::vector<std::string> SelectListNames();
  bool BodyEnds(BodyShape shape, int depth, int block_depth, bool block_seen) const;
  void ReadRelation(TDbObj& object, bool resolve);
  void ReadQualifiedName(TDbObj& object, bool resolve);
  void ResolveName(TDbObj& object, const std::string& qualifier, const std::string& name);
  void ResolveCall(TDbObj& object, const std::string& qualifier, const std::string& name);
  void DependOnName(TDbObj& object, const std::string& name, std::initializer_list<ObjKind> kinds);
  TDbObj* FindRelation(const std::string& name) const;
  bool HasColumn(const TDbObj& relation, const std::string& column) const;

  TDbObj* body_object_ = nullptr;  // not owned; the object whose body is read
  std::vector<Scope> scopes_;
  std::map<std::size_t, std::vector<Relation>> learned_;  // scope start -> its relations
  std::set<std::string> locals_;
  std::size_t last_end_ = 0;     // end of an expression body's closing parenthesis
  bool semicolon_ends_ = false;  // the script's terminator is ";": a body's own ";" ends it
};

}  // namespace dbc
