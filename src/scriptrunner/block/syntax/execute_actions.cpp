/*
 * Collects the clauses of EXECUTE STATEMENT and related block statements on the current statement,
 * as option texts, flags, parameter names and a dataset name. Words such as AUTONOMOUS, CALLER,
 * DATA or EXCESS arrive as plain tokens and are compared here in upper case, so a wrong word is
 * reported by the action itself. A duplicate clause is reported but still applied.
 */
#include "scriptrunner/block/syntax/execute_actions.h"

#include <string>

#include "scriptrunner/block/syntax/literals.h"
#include "scriptrunner/block/syntax/parser_state.h"

namespace qvs {

// A statement must be current: the result is dereferenced unchecked, whereas AsDataset tests for
// null.
TQVSProcStatement& ExecuteActions::Statement() {
  return *st_.Statement();
}

void ExecuteActions::AddOption(std::string_view prefix, const BlockSemantic& value) {
  Statement().options.push_back(std::string(prefix) + DequoteLiteral(st_.Text(value)));
}

void ExecuteActions::AddOptionText(std::string text) {
  Statement().options.push_back(std::move(text));
}

void ExecuteActions::QvsBlockName(const BlockSemantic& name) {
  TVar* var = st_.Current().FindVar(st_.Text(name), true);
  if (var == nullptr) {
    st_.Error(kErrUnknownBlock, name, std::string(st_.Text(name)));
    return;
  }
  // Naming the block counts as reading its variable. The statement takes the variable's own name,
  // not the token text; an unknown block leaves it unchanged.
  var->referenced = true;
  var->flags |= kVarRead;
  Statement().name = var->Name();
}

void ExecuteActions::CheckExecuteStatement(const BlockSemantic& word) {
  if (!st_.Current().block_mode && !st_.ServerIn(kNoServer | kFirebird15Up)) {
    st_.Error(kErrExecuteStatement, word);
  }
}

void ExecuteActions::ExecuteOption(std::uint32_t flag, const BlockSemantic& at, std::string_view duplicate) {
  TQVSProcStatement& statement = Statement();
  if ((statement.flags & flag) != 0) {
    st_.Error(kErrSyntax, at, std::string(duplicate));
  }
  // kStmtExecuteParams is raised with every option set here; TransactionOption sets just its own
  // flag.
  statement.flags |= flag | kStmtExecuteParams;
}

void ExecuteActions::TransactionOption(const BlockSemantic& word) {
  const std::string upper = st_.Upper(word);
  if (upper != "AUTONOMOUS" && upper != "COMMON") {
    st_.Error(kErrSyntax, word, "AUTONOMOUS/COMMON expected but " + std::string(st_.Text(word)) + " found");
    return;
  }
  TQVSProcStatement& statement = Statement();
  // The two choices exclude each other, so COMMON after AUTONOMOUS is a duplicate as well.
  if ((statement.flags & (kStmtAutonomousTransaction | kStmtCommonTransaction)) != 0) {
    st_.Error(kErrSyntax, word, "Duplicate WITH AUTONOMOUS/COMMON TRANSACTION clause");
  }
  statement.flags |= upper == "AUTONOMOUS" ? kStmtAutonomousTransaction : kStmtCommonTransaction;
}

void ExecuteActions::CallerPrivileges(const BlockSemantic& caller, const BlockSemantic& privileges) {
  if (st_.Upper(caller) != "CALLER" || st_.Upper(privileges) != "PRIVILEGES") {
    st_.Error(kErrSyntax, caller, "CALLER expected but " + std::string(st_.Text(caller)) + " found");
    return;
  }
  ExecuteOption(kStmtCallerPrivileges, caller, "Duplicate WITH CALLER PRIVILEGES clause");
}

void ExecuteActions::DataSource(const BlockSemantic& data, const BlockSemantic& source) {
  if (st_.Upper(data) != "DATA" || st_.Upper(source) != "SOURCE") {
    st_.Error(kErrSyntax, data,
              "DATA SOURCE expected but " + std::string(st_.Text(data)) + " " +
                  std::string(st_.Text(source)) + " found");
  }
}

void ExecuteActions::ExcessParam(const BlockSemantic& word) {
  if (st_.Upper(word) != "EXCESS" || !st_.ServerIn(kNoServer | kFirebird40)) {
    st_.Error(kErrFeatureNotSupported, word);
  }
}

void ExecuteActions::ExecuteParam(const BlockSemantic* name) {
  // An unnamed parameter adds an empty string, so the list keeps one entry per parameter, in
  // order.
  Statement().execute_param_names.push_back(name != nullptr ? st_.Upper(*name) : std::string());
}

void ExecuteActions::AsDataset(const BlockSemantic& word, const BlockSemantic& name) {
  TParseContext& context = st_.Current();
  if (st_.Upper(word) != "DATASET") {
    st_.Error(kErrFeatureNotSupported, word);
    return;
  }
  st_.stmt.BlockOnly(word);
  TQVSProcStatement* statement = st_.Statement();
  if (statement == nullptr) {
    return;
  }
  if (!statement->dataset_name.empty()) {
    st_.Error(kErrSyntax, word, "Duplicate AS DATASET clause");
  }
  // A second clause replaces the first name after the error above.
  statement->dataset_name = context.Normalize(st_.Text(name));
  // If no variable has the dataset's name, a local variant is declared at this token, so that
  // FindVar can resolve later uses of the name. An existing variable is left as it is.
  if (context.FindVar(st_.Text(name), true) == nullptr) {
    TVar& var = context.NewVar();
    var.direction = kDirLocal;
    var.data_type = kTypeVariant;
    var.SetName(st_.Text(name), context.dialect);
    var.display_name = std::string(st_.Text(name));
    var.declaration_position = name.start;
    var.declaration_length = name.length;
  }
}

}  // namespace qvs
