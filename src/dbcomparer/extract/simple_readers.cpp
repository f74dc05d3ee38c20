/*
 * Reads the schema objects that need little more than one system table each: domains, collations,
 * external functions, generators, exceptions, roles, packages and grants. The readers share one
 * pattern: log a heading, run a query over non-system rows, pass over names the run's filter
 * skips, fill a model object and move it into run.Objects. Flags in run.Features keep a query or a
 * column read away from servers that lack the column. Grants differ, as they are filtered in the
 * SQL and go to run.Objects.Privileges. Domains and packages have to be read before the procedures
 * and functions that look them up.
 */
#include "dbcomparer/extract/simple_readers.h"

#include "base/text/ascii_case.h"
#include "dbcomparer/model/domain.h"
#include "dbcomparer/model/exception.h"
#include "dbcomparer/model/external_function.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/model/package.h"
#include "dbcomparer/model/role.h"

namespace dbc {
namespace {

// Gives a condition to append after an existing where clause. Either result ends in a space, so
// that order by can follow directly.
std::string QvsCondition(const TExtractRun& run, const std::string& column) {
  return run.IgnoreQVSObjects ? " and (" + column + " not like 'QVS$%') " : " ";
}

// Parses a leading number, so "12abc" gives 12. Empty text and a number too large for 64 bits make
// stoll throw, and both give 0.
std::int64_t ToInt64(const std::string& text) {
  try {
    return std::stoll(text);
  } catch (const std::exception&) {
    return 0;  // a value that is no number reads as 0
  }
}

}  // namespace

void ReadDomains(TExtractRun& run) {
  run.Log("Extracting domains...");
  const bool dialect3 = run.Objects.ServerOptions.IsDialect3Capable();
  // Names starting with RDB$ are the fields Firebird creates itself for columns and parameters
  // declared with a plain type. They are not domains a user defined, and ReadParameter uses the
  // same prefix to tell the two apart.
  run.ForEachRow(
      "select F.*, (select C.RDB$CHARACTER_SET_NAME from RDB$CHARACTER_SETS C "
      "where C.RDB$CHARACTER_SET_ID = F.RDB$CHARACTER_SET_ID) CHARSET_NAME, "
      "(select C1.RDB$COLLATION_NAME from RDB$COLLATIONS C1 where C1.RDB$CHARACTER_SET_ID = "
      "F.RDB$CHARACTER_SET_ID "
      "and C1.RDB$COLLATION_ID = F.RDB$COLLATION_ID) COLLATION_NAME "
      "from RDB$FIELDS F where (F.RDB$SYSTEM_FLAG <> 1 or F.RDB$SYSTEM_FLAG is null) "
      "and (F.RDB$FIELD_NAME not like 'RDB$%') order by F.RDB$FIELD_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$FIELD_NAME");
        if (run.Skip(name, filter_code::kDomain)) {
          return;
        }
        auto domain = std::make_unique<TDmnData>(&run.Objects);
        domain->SetName(name);
        // The type, default and check of a domain live in its Body, the same class that describes
        // columns and parameters. This reference points into the object that domain owns and is
        // used only until domain is moved below.
        TFldData& body = *domain->Body;
        body.AltCaption = name;
        const fb::FieldTypeCode field_type = fb::FieldTypeCodeOf(static_cast<int>(row.Int("RDB$FIELD_TYPE")));
        body.RawFieldType = field_type;
        body.FieldType = TFldData::FieldTypeFromRDB(field_type, run.Objects.ServerOptions.SQLDialect);
        body.DefaultSource = CleanDefaultSource(row.Raw("RDB$DEFAULT_SOURCE"));
        // The default is kept twice: once after CleanDefaultSource, and once as the server stores
        // it with only the surrounding blanks removed. The check clause further down also has such
        // a stored copy.
        body.StoredDefaultClause = base::Trim(row.Raw("RDB$DEFAULT_SOURCE"));
        body.FieldLength = static_cast<int>(row.Int("RDB$FIELD_LENGTH"));
        body.CharLength = static_cast<int>(row.Int("RDB$CHARACTER_LENGTH"));
        body.Source = row.Text("RDB$COMPUTED_SOURCE");
        body.NotNull = row.Int("RDB$NULL_FLAG") != 0;
        const int sub_type = static_cast<int>(row.Int("RDB$FIELD_SUB_TYPE"));
        // The flag says whether this server has RDB$FIELD_PRECISION at all; dialect3 was worked
        // out once before the loop, as it is the same for each domain.
        ResolveNumericType(body, field_type, sub_type, run.Features.HasFieldPrecision, row, "RDB$FIELD_SCALE",
                           "RDB$FIELD_PRECISION", dialect3);
        body.SubType = sub_type;
        body.SegmentSize = static_cast<int>(row.Int("RDB$SEGMENT_LENGTH"));
        body.SetCharsetAndCollation(static_cast<int>(row.Int("RDB$CHARACTER_SET_ID")),
                                    row.Text("CHARSET_NAME"), row.Text("COLLATION_NAME"),
                                    static_cast<int>(row.Int("RDB$COLLATION_ID")));
        body.SetCheckSource(row.Text("RDB$VALIDATION_SOURCE"));
        body.StoredCheckClause = base::Trim(row.Raw("RDB$VALIDATION_SOURCE"));
        if (!row.IsNull("RDB$DIMENSIONS")) {
          ReadArrayDimensions(run, body);  // or the columns on the domain would become scalars
        }
        domain->SetDescription(row.Raw("RDB$DESCRIPTION"));
        run.Objects.Add(std::move(domain));
        run.LogObject(name);
      });
}

// Needs a server with RDB$BASE_COLLATION_NAME, because the query names that column; on others the
// function returns without adding anything.
void ReadCollations(TExtractRun& run) {
  if (!run.Features.HasBaseCollationName) {
    return;
  }
  run.Log("Extracting collations...");
  // The left join keeps a collation even when its character set row is not found.
  run.ForEachRow(
      "select COL.RDB$COLLATION_NAME as COLLATION_NAME, COL.RDB$COLLATION_ATTRIBUTES, COL.RDB$FUNCTION_NAME, "
      "COL.RDB$BASE_COLLATION_NAME, COL.RDB$SPECIFIC_ATTRIBUTES, CS.RDB$CHARACTER_SET_NAME "
      "from RDB$COLLATIONS COL left join RDB$CHARACTER_SETS CS on (CS.RDB$CHARACTER_SET_ID = "
      "COL.RDB$CHARACTER_SET_ID) where ((COL.RDB$SYSTEM_FLAG is null) or (COL.RDB$SYSTEM_FLAG = 0)) "
      "order by COL.RDB$COLLATION_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("COLLATION_NAME");
        if (run.Skip(name, filter_code::kCollation)) {
          return;
        }
        auto collation = std::make_unique<TCollateData>(&run.Objects);
        collation->SetName(name);
        collation->Attributes = static_cast<int>(row.Int("RDB$COLLATION_ATTRIBUTES"));
        collation->ExternalName = row.Text("RDB$FUNCTION_NAME");
        collation->BaseCollation = row.Text("RDB$BASE_COLLATION_NAME");
        collation->SpecificAttributes = row.Text("RDB$SPECIFIC_ATTRIBUTES");
        collation->CharsetName = row.Text("RDB$CHARACTER_SET_NAME");
        run.Objects.Add(std::move(collation));
        run.Log("--- " + name);
      });
}

// Reads external functions. Each function row starts a second query for its arguments, and these
// rows supply both the return value and the argument list.
void ReadUDFs(TExtractRun& run) {
  run.Log("Extracting functions...");
  // Where packages exist, RDB$FUNCTIONS also holds functions written in the database. These
  // conditions keep them out, since ReadFunctions takes them. Other servers do not have the two
  // columns, so the conditions must not appear there.
  const std::string legacy =
      run.Features.HasPackages ? " and (RDB$PACKAGE_NAME is null) and (RDB$LEGACY_FLAG = 1) " : " ";
  const bool dialect3 = run.Objects.ServerOptions.IsDialect3Capable();
  run.ForEachRow(
      "select * from RDB$FUNCTIONS where (RDB$SYSTEM_FLAG <> 1 or RDB$SYSTEM_FLAG is null)" + legacy +
          "order by RDB$FUNCTION_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$FUNCTION_NAME");
        if (run.Skip(name, filter_code::kUdf)) {
          return;
        }
        auto udf = std::make_unique<TUdfData>(&run.Objects);
        udf->SetName(name);
        udf->EntryPoint = row.Text("RDB$ENTRYPOINT");
        udf->ModuleName = row.Text("RDB$MODULE_NAME");
        udf->SetDescription(row.Raw("RDB$DESCRIPTION"));
        // Holds the position of the argument row that describes the result; the nested callback
        // compares each row with it.
        const std::int64_t return_argument = row.Int("RDB$RETURN_ARGUMENT");
        // Naming the column on a server without it would make the whole argument query fail.
        const std::string precision = run.Features.HasArgumentPrecision ? "A.RDB$FIELD_PRECISION, " : "";
        run.ForEachRow(
            "select A.RDB$FIELD_TYPE, A.RDB$FIELD_LENGTH, A.RDB$FIELD_SCALE, A.RDB$FIELD_SUB_TYPE, "
            "A.RDB$CHARACTER_SET_ID, A.RDB$MECHANISM, A.RDB$ARGUMENT_POSITION, " +
                precision +
                "(select C.RDB$CHARACTER_SET_NAME from RDB$CHARACTER_SETS C where C.RDB$CHARACTER_SET_ID = "
                "A.RDB$CHARACTER_SET_ID) CHARSET_NAME, "
                "(select C.RDB$BYTES_PER_CHARACTER from RDB$CHARACTER_SETS C where C.RDB$CHARACTER_SET_ID = "
                "A.RDB$CHARACTER_SET_ID) BYTES_PER_CHARACTER "
                "from RDB$FUNCTION_ARGUMENTS A where A.RDB$FUNCTION_NAME = :NAME" +
                (run.Features.HasPackages ? std::string(" and A.RDB$PACKAGE_NAME is null") : "") +
                " order by A.RDB$ARGUMENT_POSITION",
            {{"NAME", fb::Value(name)}}, [&](const Row& argument) {
              // Fills a field description from the current argument row. It is a lambda because
              // one row may have to fill two objects, the return value and an argument.
              auto fill = [&](TFldData& column) {
                const fb::FieldTypeCode field_type =
                    fb::FieldTypeCodeOf(static_cast<int>(argument.Int("RDB$FIELD_TYPE")));
                column.RawFieldType = field_type;
                column.FieldType =
                    TFldData::FieldTypeFromRDB(field_type, run.Objects.ServerOptions.SQLDialect);
                column.FieldLength = static_cast<int>(argument.Int("RDB$FIELD_LENGTH"));
                // The lower bound of 1 prevents a division by zero when the character set gives no
                // usable width.
                const int bytes = std::max<int>(1, static_cast<int>(argument.Int("BYTES_PER_CHARACTER")));
                const bool text = column.FieldType == ftype::kChar || column.FieldType == ftype::kVarchar ||
                                  column.FieldType == ftype::kCString;
                // The table holds the length in bytes, so text types are divided by the bytes per
                // character: 40 bytes at 4 bytes per character give 10 characters. For other types
                // the length is taken over unchanged.
                column.CharLength = text ? column.FieldLength / bytes : column.FieldLength;
                const int sub_type = static_cast<int>(argument.Int("RDB$FIELD_SUB_TYPE"));
                // Passes the same flag that put RDB$FIELD_PRECISION into the query, since the rows
                // lack that column when the flag is false.
                ResolveNumericType(column, field_type, sub_type, run.Features.HasArgumentPrecision, argument,
                                   "RDB$FIELD_SCALE", "RDB$FIELD_PRECISION", dialect3);
                column.SubType = sub_type;
                column.SetCharsetAndCollation(static_cast<int>(argument.Int("RDB$CHARACTER_SET_ID")),
                                              argument.Text("CHARSET_NAME"), "", 0);
              };
              const std::int64_t position = argument.Int("RDB$ARGUMENT_POSITION");
              const std::int64_t mechanism = argument.Int("RDB$MECHANISM");
              // This test and the next are independent, not alternatives. With a return argument
              // of 0, row 0 fills only the result and rows 1 and up become arguments. With a
              // return argument of 2, row 2 fills the result and is also added as the second
              // argument, as for RETURNS PARAMETER 2.
              if (position == return_argument) {
                TFldData& result = *udf->ReturnValue;
                fill(result);
                // The mechanism code sets at most one of these flags: -1 is FREE_IT, 0 by value, 2
                // by descriptor and 5 an argument that can carry null. Any other code leaves all
                // four false.
                udf->FreeIt = mechanism == -1;
                result.ByValue = mechanism == 0;
                result.ByDescriptor = mechanism == 2;
                result.ExplicitNull = mechanism == 5;
                // 0 here means the result is not one of the arguments.
                result.ReturnsParameter = static_cast<int>(return_argument);
                result.ParentName = name;
              }
              // Position 0 is reserved for a separate return value and is not part of the argument
              // list.
              if (position != 0) {
                auto column = std::make_unique<TFldData>(&run.Objects);
                fill(*column);
                column->ByDescriptor = mechanism == 2;
                column->ExplicitNull = mechanism == 5;
                udf->AddArgument(std::move(column));
              }
            });
        run.LogObject(name);
        run.Objects.Add(std::move(udf));
      });
}

// Reads generators, also called sequences. Only their definition is taken; the current value is
// not queried.
void ReadGenerators(TExtractRun& run) {
  run.Log("Extracting generators...");
  run.ForEachRow("select * from RDB$GENERATORS where ((RDB$SYSTEM_FLAG = 0) or (RDB$SYSTEM_FLAG is null))" +
                     QvsCondition(run, "RDB$GENERATOR_NAME") + "order by RDB$GENERATOR_NAME",
                 {}, [&](const Row& row) {
                   const std::string name = row.Text("RDB$GENERATOR_NAME");
                   if (run.Skip(name, filter_code::kGenerator)) {
                     return;
                   }
                   auto generator = std::make_unique<TGnrData>(&run.Objects);
                   generator->SetName(name);
                   // With select * a missing column does not break the query, but it must not be
                   // asked for by name, hence the test before the read.
                   if (run.Features.HasGeneratorDescription) {
                     generator->SetDescription(row.Raw("RDB$DESCRIPTION"));
                   }
                   // The initial value and the increment came to Firebird together with packages,
                   // so HasPackages serves as the test for these columns. The two Has flags record
                   // that the values were read from the server; on older servers this code leaves
                   // them untouched.
                   if (run.Features.HasPackages) {
                     generator->StartValue = ToInt64(row.Text("RDB$INITIAL_VALUE"));
                     generator->Increment = ToInt64(row.Text("RDB$GENERATOR_INCREMENT"));
                     generator->HasStartValue = true;
                     generator->HasIncrement = true;
                   }
                   run.Objects.Add(std::move(generator));
                   run.LogObject(name);
                 });
}

void ReadExceptions(TExtractRun& run) {
  run.Log("Extracting exceptions...");
  run.ForEachRow(
      "select * from RDB$EXCEPTIONS where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) order by "
      "RDB$EXCEPTION_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$EXCEPTION_NAME");
        if (run.Skip(name, filter_code::kException)) {
          return;
        }
        auto exception = std::make_unique<TExcData>(&run.Objects);
        exception->SetName(name);
        exception->Message = row.Raw("RDB$MESSAGE");
        exception->SetDescription(row.Raw("RDB$DESCRIPTION"));
        run.LogObject(name);
        run.Objects.Add(std::move(exception));
      });
}

// Returns at once on servers without roles. The checks for the system flag and the description are
// separate, because a server may have RDB$ROLES without either column.
void ReadRoles(TExtractRun& run) {
  if (!run.Features.HasRoles) {
    return;
  }
  run.Log("Extracting roles...");
  // Without the flag column the whole where clause goes. The single space must remain, or the text
  // would run together as RDB$ROLESorder by.
  const std::string system =
      run.Features.HasRoleSystemFlag ? " where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) " : " ";
  run.ForEachRow("select * from RDB$ROLES" + system + "order by RDB$ROLE_NAME", {}, [&](const Row& row) {
    const std::string name = row.Text("RDB$ROLE_NAME");
    if (run.Skip(name, filter_code::kRole)) {
      return;
    }
    auto role = std::make_unique<TRolData>(&run.Objects);
    role->SetName(name);
    if (run.Features.HasRoleDescription) {
      role->SetDescription(row.Raw("RDB$DESCRIPTION"));
    }
    run.Objects.Add(std::move(role));
    run.Log("--- " + name);
  });
}

// Creates the packages that AddRoutine later looks up by name, so this must run before
// ReadProcedures and ReadFunctions. A package skipped here takes its routines with it. The body is
// read when RDB$VALID_BODY_FLAG is null or 1 and left out when it is 0.
void ReadPackages(TExtractRun& run) {
  if (!run.Features.HasPackages) {
    return;
  }
  run.Log("Extracting packages...");
  run.ForEachRow(
      "select * from RDB$PACKAGES where (RDB$SYSTEM_FLAG = 0 or RDB$SYSTEM_FLAG is null) order by "
      "RDB$PACKAGE_NAME",
      {}, [&](const Row& row) {
        const std::string name = row.Text("RDB$PACKAGE_NAME");
        if (run.Skip(name, filter_code::kPackage)) {
          return;
        }
        auto package = std::make_unique<TPkgData>(&run.Objects);
        package->SetName(name);
        package->SetDescription(row.Raw("RDB$DESCRIPTION"));
        package->Header = row.Raw("RDB$PACKAGE_HEADER_SOURCE");
        // A body older than its header is held invalid by the server, which would refuse it: there is
        // no body to compare or write.
        if (row.IsNull("RDB$VALID_BODY_FLAG") || row.Int("RDB$VALID_BODY_FLAG") != 0) {
          package->SetSource(row.Raw("RDB$PACKAGE_BODY_SOURCE"));
        } else {
          package->BodyHeldInvalid = true;
          run.Log("--- " + name + ": its body is older than its header and left out");
        }
        run.LogObject(name);
        run.Objects.Add(std::move(package));
      });
}

// Puts the wanted kinds of grants together as conditions on one query and hands each row to the
// shared privilege list. Object names are not passed through run.Skip here.
void ReadGrants(TExtractRun& run) {
  run.Log("Extracting grants...");
  // The grantor is tested but not selected, so distinct merges the same right given by several
  // grantors into one row.
  std::string sql =
      "select distinct PRV.RDB$USER, PRV.RDB$PRIVILEGE, PRV.RDB$GRANT_OPTION, PRV.RDB$RELATION_NAME, "
      "PRV.RDB$FIELD_NAME, PRV.RDB$USER_TYPE, PRV.RDB$OBJECT_TYPE from RDB$USER_PRIVILEGES PRV "
      "where (PRV.RDB$USER not like 'RDB$%') and (PRV.RDB$RELATION_NAME not like 'RDB$%') "
      "and (PRV.RDB$RELATION_NAME <> '') "
      // The server grants these itself: the owner's rights on what it creates (granted by the owner
      // to the owner) and the rights on its monitoring and security tables. No script states them.
      "and (PRV.RDB$GRANTOR is distinct from PRV.RDB$USER) "
      "and (PRV.RDB$RELATION_NAME not like 'MON$%') and (PRV.RDB$RELATION_NAME not like 'SEC$%') ";
  // The three tests narrow the grantee type, where 13 is a role and 8 a user. If only role grants
  // are wanted, the conditions "not 8" and "8 or 13" leave 13. If none is wanted, they exclude
  // each other and no row is left.
  if (!run.Wants(TCmpObjType::coRoleGrant)) {
    sql += "and (PRV.RDB$USER_TYPE <> 13) ";
  }
  if (!run.Wants(TCmpObjType::coUserGrant)) {
    sql += "and (PRV.RDB$USER_TYPE <> 8) ";
  }
  if (!run.Wants(TCmpObjType::coObjGrant)) {
    sql += "and (PRV.RDB$USER_TYPE in (8, 13)) ";
  }
  // Tests the object the right is on, not the grantee.
  if (run.IgnoreQVSObjects) {
    sql += "and (PRV.RDB$RELATION_NAME not like 'QVS$%') ";
  }
  // The numbers in order by are positions in the select list: user, field name, grant option. For
  // a user and field, rows without the grant option thus come before those with it.
  sql += "and (PRV.RDB$OBJECT_TYPE not in (11, 17)) order by 1, 5, 3";
  run.ForEachRow(sql, {}, [&](const Row& row) {
    // SYSDBA is passed for each row whatever RDB$GRANTOR holds, so two databases do not differ
    // merely by who granted a right.
    run.Objects.Privileges.AddPrivilege(
        row.Text("RDB$USER"), "SYSDBA", static_cast<int>(row.Int("RDB$OBJECT_TYPE")),
        static_cast<int>(row.Int("RDB$USER_TYPE")), row.Int("RDB$GRANT_OPTION") == 1,
        row.Text("RDB$PRIVILEGE"), row.Text("RDB$FIELD_NAME"), row.Text("RDB$RELATION_NAME"));
  });
}

}  // namespace dbc
