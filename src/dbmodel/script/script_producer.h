#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "dbmodel/model/case_objects.h"
#include "dbmodel/model/document.h"
#include "dbmodel/script/block_language.h"

namespace dbm {

class ComparerDdl;

// Option bits of the script producer.
inline constexpr std::uint32_t kScriptUpperCaseNames = 0x01;
inline constexpr std::uint32_t kScriptDescriptions = 0x02;
inline constexpr std::uint32_t kScriptDescriptionsAsUpdates = 0x04;
inline constexpr std::uint32_t kScriptDescriptionsAsComments = 0x08;
inline constexpr std::uint32_t kScriptSetGenerators = 0x10;
inline constexpr std::uint32_t kScriptAnsiOutput = 0x20;

// Kinds of description statements.
enum class DescribedKind {
  kDomain = 1,
  kTable = 2,
  kProcedure = 3,
  kGenerator = 4,
  kTrigger = 5,
  kView = 6,
  kExternalFunction = 7,
  kException = 8,
  kRole = 9,
  kIndex = 10,
  kColumn = 11,
};

// The three lines of a section banner, each 80 characters wide for titles up to 76.
std::string SectionBanner(std::string_view title);

// Turns a model document into one Firebird DDL script: domains, generators, exceptions, procedure
// headers, tables and views in dependency order, keys, checks, indices, triggers, procedure bodies
// and descriptions, framed by the document's header and footer. The document's statement hook may
// rewrite every statement, its autoincrement hook adds code for autoincrement columns.
class TCaseScriptProducer {
 public:
  // Without a block language the hooks do not run and tables and views keep their name order.
  explicit TCaseScriptProducer(BlockLanguage* language = nullptr);
  ~TCaseScriptProducer();

  void SetDocument(TDocument& document);
  std::uint32_t Flags = 0;
  // Where the script goes; without a stream it is collected in OutputText.
  std::ostream* OutputStream = nullptr;
  const std::string& OutputText() const { return output_text_; }
  std::function<void(const std::string&)> OnProgress;

  // Writes the whole script. A stream that fails raises; problems of the hooks and procedures whose
  // source cannot be read are collected in Errors, and the script is written as far as they allow.
  void GenerateScript();
  const std::vector<std::string>& Errors() const { return errors_; }
  // What the script holds that the server will refuse, written as the model has it.
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // The statement after the statement hook; unchanged when there is none.
  std::string ProcessStatement(std::string text);
  // The text of a description statement, through the statement hook; empty for a blank description.
  std::string GetDescriptionSQL(DescribedKind kind, const std::string& name, const std::string& description,
                                const std::string& table_name = {});
  // TYPE OF COLUMN references to columns of model tables replaced by the columns' types (a
  // domain's for a column declared with one); a reference whose type the model cannot tell stays as
  // written and goes to Errors.
  std::string ResolveTypeOf(const std::string& text);
  // The foreign key with the columns it refers to (the referenced table's primary key when the model
  // names none); nothing, and an error of the call, when it cannot be written.
  std::optional<TCKey> ResolvedReference(const TCaseTable& table, const TCKey& key);
  // One pass of the dependency order over tables and views: an object moves behind the relations
  // its view query or computed columns read.
  void SortTablesAndViews(std::vector<std::pair<std::string, TCaseBox*>>& list);

 private:
  void WriteText(const std::string& text);
  void Progress(const std::string& text);
  void PrepareStatementHook();
  void RunAutoIncrementHook();
  void WriteDomains();
  void WriteGenerators();
  void WriteExceptions();
  void WriteProcedures(bool altering);
  void WriteTablesAndViews();
  void WriteTable(TCaseTable& table);
  void WriteView(TCaseView& view);
  void WriteTriggers();
  void WriteCollected(const std::string& title, const std::string& progress, const std::string& text);
  void Describe(DescribedKind kind, const std::string& name, const std::string& description,
                const std::string& table_name = {});
  std::vector<std::string> BlocksOf(TCaseBox& object) const;
  // The type, character set and collation of a stored column; none for a computed one or a type
  // the model does not know.
  std::optional<std::string> ColumnTypeText(const TCField& field) const;
  // The check reads a table or view of the model.
  bool CheckReadsModel(const std::string& check) const;

  BlockLanguage* language_;
  TDocument* document_ = nullptr;
  NamedList<TCaseTable> table_list_;
  std::unique_ptr<HookBlock> statement_hook_;
  std::unique_ptr<ComparerDdl> ddl_;
  std::string output_text_;
  std::vector<std::string> errors_;
  std::vector<std::string> warnings_;
  std::string primary_keys_;
  std::string unique_keys_;
  std::string foreign_keys_;
  std::string checks_;
  std::string indices_;
  std::string descriptions_;
  std::string auto_generators_;
  std::string auto_triggers_;
  std::string auto_procedures_;
};

}  // namespace dbm
