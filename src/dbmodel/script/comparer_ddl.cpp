/*
 * Turns model items into DDL text by filling the comparer's data objects and letting them write
 * themselves in style_. Tables, keys, checks, indices, triggers, exceptions and generators use a
 * short-lived object tied to objects_, and the caller adds the terminator. CreateDomain instead
 * leaves its object in objects_, so domains have to be written before the tables whose columns
 * name them. Procedures go another way: their source is parsed into a separate TObjs, and the
 * statement is built from what the parser read.
 */
#include "dbmodel/script/comparer_ddl.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "base/text/ascii_case.h"
#include "dbcomparer/model/constraint.h"
#include "dbcomparer/model/containers.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/index.h"
#include "dbcomparer/model/routine.h"
#include "dbcomparer/model/table.h"
#include "dbcomparer/model/trigger.h"
#include "dbcomparer/parser/body_parser.h"
#include "dbmodel/model/case_objects.h"
#include "sql/utf8_text.h"

namespace dbm {
namespace {

// "NONE" names no collation in a model.
std::string CollationOf(const std::string& collation) {
  return collation == "NONE" ? std::string() : collation;
}

// Goes through the catalog's form of the type, so that a domain and a column of the same model
// type fill their TFldData alike.
void SetType(dbc::TFldData& field, const TypeData& type, const std::string& charset,
             const std::string& collation) {
  const CatalogType catalog = CatalogTypeOf(type);
  field.RawFieldType = catalog.field_type;
  field.FieldType = dbc::TFldData::FieldTypeFromRDB(catalog.field_type, 3);
  field.SubType = catalog.sub_type;
  field.FieldLength = catalog.length;
  field.CharLength = catalog.char_length;
  field.SegmentSize = catalog.segment_size;
  field.Precision = catalog.precision;
  // The sign is turned: a catalog scale of -2 becomes 2 here.
  field.Scale = -catalog.scale;
  if (type.TypeCode == kTypeNumeric || type.TypeCode == kTypeDecimal) {
    // The storage type has to be saved before FieldType is overwritten with NUMERIC or DECIMAL.
    field.BaseFieldType = field.FieldType;
    field.FieldType = type.TypeCode == kTypeNumeric ? dbc::ftype::kNumeric : dbc::ftype::kDecimal;
  }
  field.CharsetName = charset;
  field.CollationName = CollationOf(collation);
}

// The procedure the comparer's parser reads from a model's source; null (and the parser's messages
// in errors) when it reads none.
const dbc::TPrcData& ProcedureOf(const dbc::TObjs& objects) {
  // The first procedure wins. ParseProcedure has already made sure that there is one, so the throw
  // marks a broken call order and not a bad source.
  for (const auto& object : objects.Objects) {
    if (object->Kind == dbc::ObjKind::Procedure) {
      return static_cast<const dbc::TPrcData&>(*object);
    }
  }
  throw std::logic_error("no procedure was read");
}

// Wraps the source in a one-statement script and parses it into a TObjs of its own, which the
// caller must keep alive while it uses the procedure in it. On failure the result is null and
// errors gains one entry that joins the parser's messages.
std::unique_ptr<dbc::TObjs> ParseProcedure(const std::string& name, const std::string& source,
                                           std::vector<std::string>& errors) {
  auto objects = std::make_unique<dbc::TObjs>();
  objects->ServerOptions.SQLServerVersion = dbc::TIBSQLServerVersionType::st_Firebird_30;
  dbc::TIbExParser parser;
  parser.ServerOptions.SQLServerVersion = dbc::TIBSQLServerVersionType::st_Firebird_30;
  parser.ReportProgress = false;
  std::vector<std::string> messages;
  parser.OnErrorMessage = [&messages](const std::string& text) { messages.push_back(text); };
  // The terminator is switched to ^ so that the semicolons inside the body do not end the
  // statement.
  parser.ParseScript("SET TERM ^ ;\nCREATE PROCEDURE " + name + " " + source + "\n^\n", objects.get());
  const bool read = std::any_of(objects->Objects.begin(), objects->Objects.end(),
                                [](const auto& object) { return object->Kind == dbc::ObjKind::Procedure; });
  // A message counts as failure even when a procedure was read, since its header or body could
  // then be incomplete.
  if (!read || !messages.empty()) {
    std::string error = "The procedure " + name + " cannot be read from the model";
    for (const std::string& message : messages) {
      error += "; " + message;
    }
    errors.push_back(error + ".");
    return nullptr;
  }
  return objects;
}

}  // namespace

ComparerDdl::ComparerDdl(bool upper_case_names) : objects_(std::make_unique<dbc::TObjs>()) {
  objects_->ServerOptions.SQLServerVersion = dbc::TIBSQLServerVersionType::st_Firebird_30;
  style_.extracted = true;
  // Parameters keep their domains, TYPE OF and collations.
  style_.typed_parameters = true;
  // The flag is captured by value because the function lives on in style_ after the constructor
  // ends. A writer therefore keeps one name rule for life, and another rule needs another
  // ComparerDdl.
  style_.name = [upper_case_names](std::string_view name) {
    return FormatName(std::string(name), upper_case_names);
  };
}

ComparerDdl::~ComparerDdl() = default;

std::string ComparerDdl::CreateDomain(const TCDomain& domain, bool with_check) {
  auto owned = std::make_unique<dbc::TDmnData>(objects_.get());
  dbc::TDmnData& object = *objects_->Add(std::move(owned));
  object.Name = domain.Name;
  dbc::TFldData& body = *object.Body;
  // A BLOB domain passes no collation, but its character set still goes along.
  SetType(body, domain.Type(), domain.CharacterSet, domain.TypeCode == kTypeBlob ? "" : domain.Collation);
  body.DefaultSource = base::Trim(domain.DefaultValue);
  body.NotNull = domain.NotNull;
  if (const std::string check = base::Trim(domain.Check); with_check && !check.empty()) {
    body.CheckSource = "(" + check + ")";
  }
  return object.Ddl().CreateSQL(style_);
}

std::string ComparerDdl::CreateTable(const TCaseTable& table) const {
  dbc::TTblData object(objects_.get());
  object.Name = table.Name();
  object.GlobalTemporary = table.Kind() == kTemporaryDeleteRows || table.Kind() == kTemporaryPreserveRows;
  // The commit action is 2 for a table that preserves its rows, 1 for one that deletes them and 0
  // for a table that is not temporary.
  object.OnCommit = table.Kind() == kTemporaryPreserveRows ? 2 : (object.GlobalTemporary ? 1 : 0);
  if (table.Kind() == kExternalTable) {
    object.ExternalFile = table.ExternalFile();
  }
  for (const auto& field : table.Fields.Items()) {
    if (!field->Generate) {
      continue;
    }
    auto column = std::make_unique<dbc::TFldData>(objects_.get());
    column->Name = field->Name;
    column->ParentName = table.Name();
    // A column takes its type from the first of three sources that applies: its expression, its
    // domain or its own type. A domain column carries just the domain's name and its own
    // collation, and the rest stays with the domain.
    if (!field->ComputedBy.empty()) {
      column->Source = "(" + base::Trim(field->ComputedBy) + ")";
    } else if (!field->DomainName.empty()) {
      column->FieldType = dbc::ftype::kDomainType;
      column->DomainName = field->DomainName;
      column->CollationName = CollationOf(field->Collation);
    } else {
      SetType(*column, field->Type(), field->CharacterSet, field->Collation);
    }
    // An identity column gets neither default nor NOT NULL from the model, and a computed column
    // gets neither as well.
    if (field->IdentityKind >= 0) {
      column->Identity = static_cast<std::uint8_t>(field->IdentityKind == 0 ? 2 : 1);
    } else if (field->ComputedBy.empty()) {
      column->DefaultSource = base::Trim(field->DefaultValue);
      column->NotNull = field->NotNull;
    }
    object.AddField(std::move(column));
  }
  return object.Ddl().CreateSQL(style_);
}

// Writes the key as it is given. A foreign key without RefColumns is not completed here; the
// script producer does that first in ResolvedReference.
std::string ComparerDdl::AddKey(const TCaseTable& table, const TCKey& key) const {
  dbc::TCtrData object(objects_.get());
  object.SetConstraintType(
      key.Kind == kForeignKey
          ? dbc::TConstraintType::ForeignKey
          : (key.Kind == kUniqueKey ? dbc::TConstraintType::Unique : dbc::TConstraintType::PrimaryKey));
  // A name the server gave stays the server's to give.
  object.Name = base::TrimView(key.Name).empty() || key.Name.starts_with("INTEG_") ? std::string() : key.Name;
  object.TableName = table.Name();
  object.KeyColumns = key.Columns;
  object.RefTableName = key.RefTable;
  object.RefColumns = key.RefColumns;
  // The model's rules (1 CASCADE, 2 SET NULL, 3 SET DEFAULT) in the catalog's numbering.
  const auto rule = [](std::int32_t model_rule) -> std::uint8_t {
    // Model rule 2, SET NULL, becomes 4, while 3 stays 3. Any other number, 0 included, gives 0.
    return model_rule == 1 ? 2 : (model_rule == 2 ? 4 : (model_rule == 3 ? 3 : 0));
  };
  object.UpdateRule = rule(key.UpdateRule);
  object.DeleteRule = rule(key.DeleteRule);
  return object.Ddl().CreateSQL(style_);
}

std::string ComparerDdl::AddCheck(const TCaseTable& table, const std::string& name,
                                  const std::string& expression) const {
  dbc::TCtrData object(objects_.get());
  object.SetConstraintType(dbc::TConstraintType::Check);
  object.Name = base::Trim(name);
  object.TableName = table.Name();
  // The parentheses are added here, so the expression comes without them: QTY > 0 is written as
  // (QTY > 0). An empty name leaves the constraint unnamed.
  object.Source = "(" + base::Trim(expression) + ")";
  return object.Ddl().CreateSQL(style_);
}

std::string ComparerDdl::CreateIndex(const TCaseTable& table, const TCIndex& index) const {
  dbc::TIdxData object(objects_.get());
  object.Name = index.Name;
  object.TableName = table.Name();
  object.Unique = index.Unique;
  object.Descending = index.Descending;
  object.IndexColumns = index.Columns;
  object.Source = base::Trim(index.ComputedBy);
  return object.Ddl().CreateSQL(style_);
}

std::string ComparerDdl::CreateTrigger(const TCTrigger& trigger) const {
  dbc::TTrgData object(objects_.get());
  object.Name = trigger.Name;
  object.RelationName = trigger.TableName;
  // The model counts the catalog's table trigger types from 0.
  object.TriggerType = std::int64_t{trigger.TriggerType} + 1;
  object.TriggerPosition = trigger.Position;
  std::string body = trigger.Source;
  // A source that starts at its declarations or at BEGIN gets its AS here. One that already begins
  // with AS, in any case and after any blanks, is passed on unchanged.
  if (!base::AsciiSameText(base::TrimView(body).substr(0, 2), "AS")) {
    body = "AS\r\n" + body;
  }
  return object.Ddl().ExtractedHeadSQL(style_, !trigger.Active) + object.Ddl().ExtractedBodySQL(style_, body);
}

// The message is stored as the model file held it; old models hold it in the ANSI code page.
std::string ComparerDdl::CreateException(const TCException& exception) const {
  dbc::TExcData object(objects_.get());
  object.Name = exception.Name;
  object.Message = qvs::EnsureUTF8(exception.Message);
  return object.Ddl().CreateSQL(style_);
}

// Parses resolved_source and not procedure.Source, because the stub is created before the tables
// that a TYPE OF in the source may refer to. Just the header is taken from the parsed procedure;
// the body is the comparer's empty one.
std::string ComparerDdl::CreateProcedureStub(const TCProcedure& procedure, const std::string& resolved_source,
                                             std::vector<std::string>& errors) const {
  const std::unique_ptr<dbc::TObjs> objects =
      ParseProcedure(procedure.GetFormattedName(), resolved_source, errors);
  if (objects == nullptr) {
    return {};
  }
  const dbc::TPrcData& routine = ProcedureOf(*objects);
  return "CREATE " + routine.Ddl().ExtractedHeaderSQL(style_, false) + routine.Ddl().GetEmptyBody();
}

// Parses the procedure's own source, with its TYPE OF references as written, since the tables
// exist by the time this runs. The text is parsed separately from the stub's, so a source that
// cannot be read is reported once by each of the two.
std::string ComparerDdl::AlterProcedure(const TCProcedure& procedure,
                                        std::vector<std::string>& errors) const {
  const std::unique_ptr<dbc::TObjs> objects =
      ParseProcedure(procedure.GetFormattedName(), procedure.Source, errors);
  if (objects == nullptr) {
    return {};
  }
  const dbc::TPrcData& routine = ProcedureOf(*objects);
  return "ALTER " + routine.Ddl().ExtractedHeaderSQL(style_, false) +
         base::Trim(routine.Ddl().ExtractedBodySQL());
}

std::string ComparerDdl::DescribeObject(const dbc::DescribedObject& object, const std::string& text,
                                        dbc::TUpdateDescriptionType mode) const {
  return dbc::ExtractedObjectDescription(object, text, mode, style_);
}

std::string ComparerDdl::DescribeColumn(const std::string& table, const std::string& column,
                                        const std::string& text, dbc::TUpdateDescriptionType mode) const {
  return dbc::ExtractedColumnDescription(table, column, false, text, mode, style_);
}

std::string ComparerDdl::CreateGenerator(const std::string& name) const {
  dbc::TGnrData object(objects_.get());
  object.Name = name;
  return object.Ddl().CreateSQL(style_);
}

std::string ComparerDdl::SetGenerator(const std::string& name, std::int64_t value) const {
  dbc::TGnrData object(objects_.get());
  object.Name = name;
  return object.Ddl().ValueSQL(style_, value);
}

}  // namespace dbm
