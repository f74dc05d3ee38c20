// CONNECT, CREATE DATABASE, SET and DML statements: the session a script runs in and its data.
#include "base/text/ascii_case.h"
#include "dbcomparer/model/generator.h"
#include "dbcomparer/parser/clause_readers.h"

namespace dbc {

// Reads both CONNECT and CREATE DATABASE; kind only decides how the statement is recorded. The
// word DATABASE is therefore optional.
void TIbParser::SessionStatement::ReadConnect(TStatementKind kind) {
  Next();
  if (IsWord("DATABASE")) {
    Next();
  }
  // Without a quoted name nothing is recorded, and the connection options keep their earlier
  // values.
  if (!Expect(tok::kString)) {
    return SkipToTerminator();
  }
  const std::string database = Token().Literal;
  p_.ConnectionOptions.DatabaseName = database;
  Log("Database connect: " + database);
  Next();
  while (!AtStatementEnd()) {
    if (IsWord("PAGE_SIZE")) {
      Next();
      if (Kind() == tok::kEquals) {
        Next();
      }
      p_.ServerOptions.DatabaseOptions.PageSize = static_cast<int>(Token().IntValue);
      Next();
    } else if (IsWord("DEFAULT")) {
      // CHARACTER and SET are each optional, so DEFAULT CHARACTER SET UTF8 and DEFAULT UTF8 give
      // the same result.
      Next();
      if (IsWord("CHARACTER")) {
        Next();
      }
      if (IsWord("SET")) {
        Next();
      }
      p_.ServerOptions.SetDBCharSet(base::AsciiUpper(Token().Text));
      Next();
    } else if (IsWord("USER") || IsWord("PASSWORD") || IsWord("ROLE")) {
      // Which option it is must be noted before Next, because afterwards the current token is the
      // value. The conditional below yields a reference, and the value is assigned to the field it
      // picks.
      const bool user = IsWord("USER");
      const bool password = IsWord("PASSWORD");
      Next();
      (user       ? p_.ConnectionOptions.UserName
       : password ? p_.ConnectionOptions.Password
                  : p_.ConnectionOptions.RoleName) = Token().Literal;
      Next();
    } else if (IsWord("COLLATION")) {
      Next();
      Next();
    } else {
      Error("Unknown token in DB-declaration.");
      // The rest of the statement is passed over by the skip after the loop; options read so far
      // are kept.
      break;
    }
  }
  Statement(kind, 8, 0, database);
  SkipToTerminator();
  ConsumeTerminator();
}

void TIbParser::SessionStatement::ReadSet() {
  Next();
  if (IsWord("TERM")) {
    // Must be called while TERM is still the current token: the new terminator is taken from the
    // characters right after it, and a further Next would have scanned them already.
    return ReadSetTerm();
  }
  if (IsWord("AUTODDL")) {
    Next();
    if (!IsWord("ON") && !IsWord("OFF")) {
      Error("Missing: ON/OFF in \"SET AUTODDL...\"");
    }
    return SkipStatement(TStatementKind::Set, 8, 0, {});
  }
  if (IsWord("SQL")) {
    Next();
    ExpectWord("DIALECT");
    Next();
    if (Kind() == tok::kEquals) {
      Next();
    }
    // Only dialects 1 to 3 are taken; another number leaves both settings alone. The tokenizer's
    // copy is changed along with the option because it decides whether a double-quoted text is a
    // name or a string, from the next token on.
    if (Expect(tok::kInteger) && Token().IntValue >= 1 && Token().IntValue <= 3) {
      p_.ServerOptions.SQLDialect = static_cast<int>(Token().IntValue);
      tz_.Dialect = p_.ServerOptions.SQLDialect;
    }
    const std::string value = Token().Literal;
    Next();
    return SkipStatement(TStatementKind::SqlDialect, 8, 0, value);
  }
  if (IsWord("BLOBFILE")) {
    Next();
    const std::string file = Token().Literal;
    return SkipStatement(TStatementKind::BlobFile, 8, 0, file);
  }
  if (IsWord("GENERATOR")) {
    Next();
    const std::string name = ReadName();
    ExpectWord("TO");
    Next();
    const bool negative = Kind() == tok::kMinus;
    if (Kind() == tok::kMinus || Kind() == tok::kPlus) {
      Next();
    }
    if (Expect(tok::kInteger) && objects_ != nullptr) {
      // A generator not read before is passed over, though the statement is still recorded. The
      // sign was a separate token, so it is applied here.
      if (TGnrData* const generator = objects_->FindGenerator(name)) {
        generator->CurrentValue = negative ? -Token().IntValue : Token().IntValue;
      }
    }
    Log("Generator: " + name);
    return SkipStatement(TStatementKind::Statement, 2, 9, name);
  }
  if (IsWord("NAMES")) {
    Next();
    const std::string charset = base::AsciiUpper(Token().Text);
    p_.ServerOptions.SetDBCharSet(charset);
    Next();
    return SkipStatement(TStatementKind::SetNames, 8, 0, charset);
  }
  if (IsWord("STATISTICS")) {
    Next();
    ExpectWord("INDEX");
    Next();
    const std::string name = ReadName();
    return SkipStatement(TStatementKind::Statement, 8, 6, name);
  }
  // Other SET statements are recorded without a name and skipped whole.
  SkipStatement(TStatementKind::Set, 8, 0, {});
}

void TIbParser::SessionStatement::ReadSetTerm() {
  // The new terminator is read from the characters: it need not be a token of its own.
  const std::string terminator = tz_.ReadTerminatorText();
  // For SET TERM ^ ; the text ^ has been taken by now, so this step reads the semicolon, which
  // counts as a terminator only while the old setting holds. SetTerminator therefore has to come
  // last.
  Next();
  Expect(tok::kTerminator);
  Next();  // still read with the old terminator
  if (!terminator.empty()) {
    tz_.SetTerminator(terminator);
  }
}

void TIbParser::SessionStatement::ReadDml(TStatementKind kind, std::uint8_t action) {
  Next();
  if (kind == TStatementKind::Insert || kind == TStatementKind::Delete) {
    // INTO and FROM are optional, and an UPDATE goes straight to the table name.
    if (IsWord(kind == TStatementKind::Insert ? "INTO" : "FROM")) {
      Next();
    }
  }
  // Copied before SkipStatement, which moves on to other tokens. If no name is found, the
  // statement is recorded with an empty one.
  const std::string table = Kind() == tok::kIdent ? Token().Text : std::string();
  Expect(tok::kIdent);
  SkipStatement(kind, action, 1, table);
}

}  // namespace dbc
