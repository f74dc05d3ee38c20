/* Grammar of block texts, PSQL module texts and EXECUTE BLOCK texts: top-level forms, module
   headers, parameters, options, declarations and data types, statements, embedded SQL and
   expressions. Actions run at the reductions and fill the parse context through ParserState and
   its collaborators (st.stmt, st.sql, st.expr). */

%require "3.8"
%define api.pure full
%define api.prefix {qvs_block_}
/* The C++ side names the codes in qvs::BlockToken; the prefix keeps the two enums apart. */
%define api.token.prefix {TOK_}
%define parse.error simple
/* Every reduction reads its look-ahead first: the markers of statements and spans take their
   positions from the token after them. */
%define lr.default-reduction accepting
%parse-param {qvs::ParserState& st}
%lex-param {qvs::ParserState& st}

/* No rule uses the error token: the first syntax error ends the parse. Any shift/reduce or
   reduce/reduce conflict other than the count below fails the build. */
%expect 0

%code requires {
#include "scriptrunner/block/syntax/parser_state.h"
#define QVS_BLOCK_STYPE qvs::BlockSemantic
}

%code {
#include "scriptrunner/block/vm/byte_code_stream.h"
#include "scriptrunner/toolbox/server_code.h"

namespace {
// The server sets of the version gates.
using qvs::kFirebird15Up, qvs::kFirebird20Up, qvs::kFirebird21Up, qvs::kFirebird25Up, qvs::kFirebird30Up,
    qvs::kFirebird40, qvs::kNoServer, qvs::kYaffil;

int qvs_block_lex(QVS_BLOCK_STYPE* value, qvs::ParserState& st) { return st.Lex(value); }
void qvs_block_error(qvs::ParserState& st, const char* /*message*/) { st.SyntaxError(); }
}  // namespace

/* The stack holds one entry more than the 4,096 the driver allows; the next push raises. */
#define YYINITDEPTH 4097
#define yyoverflow(...) st.Overflow(yystate)
}

/* Keywords and scanner tokens with the scanner's codes, from block_tokens.list. */
/* @BLOCK_TOKENS@ */

/* IF ... THEN IF ... THEN x ELSE y: the ELSE belongs to the inner IF. */
%precedence LOWER_THAN_ELSE
%precedence K_ELSE
/* A name before "(" is a call (EXECUTE STATEMENT v (...) takes the parameters as arguments). */
%precedence LOWER_THAN_PAREN
%precedence '('
/* FROM t AS ...: the AS belongs to the table; NTH_VALUE(...) FROM: FIRST or LAST follows. */
%precedence LOWER_THAN_AS
%precedence K_AS K_FROM
/* "= ?name" in a declaration: the name belongs to the "?", not to a COMMENT after a bare "?". */
%precedence LOWER_THAN_NAME
%precedence T_IDENT

%left K_OR
%left K_AND
%precedence K_NOT
%left '+' '-'
%left '*' '/'
%left T_CONCAT
%precedence K_COLLATE K_AT

%%

text
  : top_form
  | top_form ';'
  ;

top_form
  : K_EXECUTE K_QVSBLOCK block_mode opt_block_name block_body
  | K_DECLARE K_QVSBLOCK block_mode opt_block_name block_body
  | K_EXECUTE K_BLOCK { st.Current().execute_block = true; }
    opt_input_params opt_output_params K_AS local_declarations compound_body
  | trigger_verb K_TRIGGER trigger_name trigger_definition
  | K_ALTER K_TRIGGER trigger_name opt_active opt_dml_type opt_position module_body
  | module_verb K_PROCEDURE procedure_name procedure_header opt_sql_security module_body
  | K_PROCEDURE procedure_name procedure_header opt_sql_security module_body
  | trigger_verb K_FUNCTION function_name function_header opt_sql_security module_body
  | K_FUNCTION function_name function_header opt_sql_security module_body
  | module_verb K_PACKAGE package_name opt_sql_security K_AS K_BEGIN package_headers K_END
  | module_verb K_PACKAGE K_BODY package_body_name K_AS K_BEGIN package_routines K_END
  | K_RECREATE K_PACKAGE K_BODY package_body_name K_AS K_BEGIN package_routines K_END
  | module_verb K_VIEW view_name opt_view_columns K_AS { st.sql.BeginView($1); } select_expression
    { st.sql.EndView(); }
  ;

view_name
  : T_IDENT { st.header.SetModuleName($1, qvs::kContextView); }
  ;

opt_view_columns
  : %empty
  | '(' ident_list ')'
  ;

block_mode
  : %empty { st.SetBlockMode(); }
  ;

opt_block_name
  : %empty
  | T_IDENT { st.Current().own_name = st.Current().Normalize(st.Text($1)); }
  ;

/* `number` 1 for CREATE OR ALTER. */
trigger_verb
  : K_CREATE { $$ = $1; $$.number = 0; }
  | K_CREATE K_OR K_ALTER { $$ = $1; $$.number = 1; }
  ;

module_verb
  : trigger_verb { $$ = $1; $$.number = $1.number; }
  | K_ALTER { $$ = $1; $$.number = 0; }
  ;

/* ---- Triggers ---- */

trigger_name
  : T_IDENT
    {
      st.header.SetModuleName($1, qvs::kContextTrigger);
      if (st.Modern()) st.AddContextKeyword("MAPPING", 518);
    }
  ;

trigger_definition
  : K_FOR trigger_table opt_active table_trigger_type opt_position opt_sql_security module_body
  | opt_active K_ON database_event opt_position module_body
  | opt_active ddl_trigger_type opt_position module_body
  ;

trigger_table
  : T_IDENT { st.header.SetTriggerTable($1); }
  ;

table_trigger_type
  : dml_type { st.Current().header.trigger_type = $1.number; }
  ;

ddl_trigger_type
  : K_BEFORE ddl_events { st.header.FinishDdlTrigger(false); }
  | K_AFTER ddl_events { st.header.FinishDdlTrigger(true); }
  ;

opt_active
  : %empty
  | K_ACTIVE { st.Current().header.active = 1; }
  | K_INACTIVE { st.Current().header.active = 0; }
  ;

opt_dml_type
  : %empty
  | dml_type { st.Current().header.trigger_type = $1.number; }
  ;

dml_type
  : K_BEFORE dml_events { $$ = $1; $$.number = qvs::HeaderActions::DmlTriggerType(false, {static_cast<int>($2.number & 3), static_cast<int>(($2.number >> 2) & 3), static_cast<int>($2.number >> 4)}); }
  | K_AFTER dml_events { $$ = $1; $$.number = qvs::HeaderActions::DmlTriggerType(true, {static_cast<int>($2.number & 3), static_cast<int>(($2.number >> 2) & 3), static_cast<int>($2.number >> 4)}); }
  ;

/* Up to three events packed two bits each, in the order written. */
dml_events
  : dml_event { $$ = $1; }
  | dml_event K_OR dml_event { $$ = $1; $$.number = $1.number | ($3.number << 2); }
  | dml_event K_OR dml_event K_OR dml_event
    { $$ = $1; $$.number = $1.number | ($3.number << 2) | ($5.number << 4); }
  ;

dml_event
  : K_INSERT { $$ = $1; $$.number = 1; }
  | K_UPDATE { $$ = $1; $$.number = 2; }
  | K_DELETE { $$ = $1; $$.number = 3; }
  ;

database_event
  : K_CONNECT { st.Current().header.trigger_type = 8192; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  | K_DISCONNECT { st.Current().header.trigger_type = 8193; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  | K_TRANSACTION K_START { st.Current().header.trigger_type = 8194; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  | K_TRANSACTION K_COMMIT { st.Current().header.trigger_type = 8195; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  | K_TRANSACTION K_ROLLBACK { st.Current().header.trigger_type = 8196; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  ;

ddl_events
  : ddl_event
  | ddl_events K_OR ddl_event
  ;

ddl_event
  : ddl_verb ddl_object { st.header.AddDdlEvent(static_cast<int>($2.number + $1.number)); }
  | ddl_verb K_COLLATION
    {
      if ($1.number == 1) { st.SyntaxError(); YYABORT; }
      st.header.AddDdlEvent($1.number == 0 ? 37 : 38);
    }
  | ddl_verb K_CHARACTER K_SET
    {
      if ($1.number != 1) { st.SyntaxError(); YYABORT; }
      st.header.AddDdlEvent(39);
    }
  | ddl_verb K_PACKAGE K_BODY
    {
      if ($1.number == 1) { st.SyntaxError(); YYABORT; }
      st.header.AddDdlEvent($1.number == 0 ? 43 : 44);
    }
  | K_ANY K_DDL K_STATEMENT { st.header.AddDdlEvent(-1); }
  ;

ddl_verb
  : K_CREATE { $$ = $1; $$.number = 0; }
  | K_ALTER { $$ = $1; $$.number = 1; }
  | K_DROP { $$ = $1; $$.number = 2; }
  ;

ddl_object
  : K_TABLE { $$ = $1; $$.number = 1; }
  | K_PROCEDURE { $$ = $1; $$.number = 4; }
  | K_FUNCTION { $$ = $1; $$.number = 7; }
  | K_TRIGGER { $$ = $1; $$.number = 10; }
  | K_EXCEPTION { $$ = $1; $$.number = 16; }
  | K_VIEW { $$ = $1; $$.number = 19; }
  | K_DOMAIN { $$ = $1; $$.number = 22; }
  | K_ROLE { $$ = $1; $$.number = 25; }
  | K_INDEX { $$ = $1; $$.number = 28; }
  | K_SEQUENCE { $$ = $1; $$.number = 31; }
  | K_USER { $$ = $1; $$.number = 34; }
  | K_PACKAGE { $$ = $1; $$.number = 40; }
  | K_MAPPING { $$ = $1; $$.number = 45; }
  ;

opt_position
  : %empty
  | K_POSITION T_INTEGER { st.header.SetPosition($2); }
  ;

opt_sql_security
  : %empty
  | T_IDENT T_IDENT T_IDENT
    {
      bool ok = true;
      st.header.SetSqlSecurity($1, $2, $3, ok);
      if (!ok) YYABORT;
    }
  ;

/* ---- Procedures, functions and packages ---- */

procedure_name
  : T_IDENT { st.header.SetModuleName($1, qvs::kContextProcedure); }
  ;

function_name
  : T_IDENT { st.header.SetModuleName($1, qvs::kContextFunction); }
  ;

package_name
  : T_IDENT { st.header.SetModuleName($1, qvs::kContextPackage); }
  ;

package_body_name
  : T_IDENT
    {
      st.RemoveContextKeyword("BODY");
      st.header.SetModuleName($1, qvs::kContextPackageBody);
    }
  ;

procedure_header
  : opt_input_params opt_output_params
  ;

function_header
  : opt_input_params K_RETURNS result_var data_type opt_deterministic
    { st.decl.EndDeclaration(); }
  ;

result_var
  : %empty { st.decl.DeclareResultVar(); }
  ;

opt_deterministic
  : %empty
  | K_DETERMINISTIC { st.Current().flags |= qvs::kCtxDeterministic; }
  ;

/* The value is the body's last token. */
module_body
  : K_AS local_declarations compound_body { $$ = $3; }
  | K_EXTERNAL T_IDENT T_STRING T_IDENT T_IDENT opt_external_body
    { st.header.SetExternal($3, $5); $$ = $6.text >= 0 ? $6 : $5; }
  ;

opt_external_body
  : %empty { $$.text = -1; }
  | K_AS T_STRING { $$ = $2; }
  ;

package_headers
  : %empty
  | package_headers package_header
  ;

package_header
  : K_FUNCTION sub_function_name function_header ';' { st.CloseSubContext(true, $4); }
  | K_PROCEDURE sub_procedure_name procedure_header ';' { st.CloseSubContext(true, $4); }
  ;

package_routines
  : %empty
  | package_routines package_routine
  ;

package_routine
  : K_FUNCTION sub_function_name function_header sub_routine_end
  | K_PROCEDURE sub_procedure_name procedure_header sub_routine_end
  ;

/* The sub-context ends with its header's ";" or its body's END. */
sub_routine_end
  : ';' { st.CloseSubContext(true, $1); }
  | module_body { st.CloseSubContext(false, $1); } opt_semicolon
  ;

opt_semicolon
  : %empty
  | ';'
  ;

sub_procedure_name
  : T_IDENT { st.OpenSubContext($1, qvs::kContextProcedure); }
  ;

sub_function_name
  : T_IDENT { st.OpenSubContext($1, qvs::kContextFunction); }
  ;

sub_block_name
  : T_IDENT { st.OpenSubContext($1, qvs::kContextBlock); }
  ;

/* ---- Blocks, parameters and options ---- */

block_body
  : opt_input_params opt_output_params block_options K_AS local_declarations compound_body { $$ = $6; }
  ;

block_options
  : %empty
  | block_options K_OPTION T_IDENT { st.header.SetBlockOption($3); }
  ;

opt_input_params
  : %empty
  | '(' input_section parameters ')' { st.section = qvs::kDirLocal; }
  ;

opt_output_params
  : %empty
  | K_RETURNS '(' output_section parameters ')' { st.section = qvs::kDirLocal; }
  ;

input_section
  : %empty { st.section = qvs::kDirInput; }
  ;

output_section
  : %empty { st.section = qvs::kDirOutput; }
  ;

parameters
  : parameter
  | parameters ',' parameter
  ;

parameter
  : variable_declaration { st.decl.EndDeclaration(); }
  ;

/* ---- Declarations ---- */

/* NO and SCROLL stay words of declarations: the body may use them as names. (The reduction reads the
   token after the declarations first, so a removal after each declaration would undo the next
   DECLARE's.) */
local_declarations
  : declaration_list { st.RemoveContextKeyword("NO"); st.RemoveContextKeyword("SCROLL"); }
  ;

declaration_list
  : %empty
  | declaration_list local_declaration
  ;

local_declaration
  : K_DECLARE K_VARIABLE variable_declaration ';' { st.decl.EndDeclaration(); }
  | K_DECLARE variable_declaration ';' { st.decl.EndDeclaration(); }
  | K_DECLARE K_PROCEDURE sub_procedure_name procedure_header sub_routine_end
  | K_DECLARE K_FUNCTION sub_function_name function_header sub_routine_end
  | K_DECLARE K_QVSBLOCK sub_block_name block_body { st.CloseSubContext(false, $4); } opt_semicolon
  | K_DECLARE T_IDENT opt_scroll K_CURSOR K_FOR '(' { st.sql.BeginCursor($2, $3.number == 1, $3); }
    select_expression ')' ';' { st.sql.EndCursor($9); }
  ;

/* `number` 1 for SCROLL, 2 for NO SCROLL. */
opt_scroll
  : %empty { $$.number = 0; }
  | K_SCROLL { $$ = $1; $$.number = 1; }
  | K_NO K_SCROLL { $$ = $1; $$.number = 2; }
  ;

variable_declaration
  : variable_name data_type opt_not_null opt_collate opt_default opt_comment
  ;

variable_name
  : T_IDENT { st.decl.DeclareVar($1); }
  ;

opt_not_null
  : %empty
  | K_NOT K_NULL { st.decl.SetNotNull($1); }
  ;

opt_collate
  : %empty
  | K_COLLATE T_IDENT { st.decl.SetCollate($1, $2); }
  ;

opt_default
  : %empty
  | K_DEFAULT default_start expression { st.decl.EndDefault($3, -1); }
  | '=' default_start expression { st.decl.EndDefault($3, -1); }
  | '=' default_start '?' T_IDENT { st.decl.EndParameterDefault($3); }
  ;

/* Marks the DEFAULT or "=" in front of it. */
default_start
  : %empty { st.decl.BeginDefault($0); }
  ;

opt_comment
  : %empty
  | T_IDENT T_STRING { st.decl.SetComment($1, $2); }
  ;

/* ---- Data types ---- */

data_type
  : base_type opt_charset
  ;

opt_charset
  : %empty
  | K_CHARACTER K_SET T_IDENT { st.decl.SetCharset($3); }
  ;

base_type
  : K_SMALLINT { st.decl.SetType($1, 7); }
  | K_INTEGER { st.decl.SetType($1, 8); }
  | K_INT { st.decl.SetType($1, 8); }
  | K_BIGINT { st.decl.SetType($1, 16); }
  | K_INT128 { st.decl.SetType($1, 26); }
  | exact_numeric
  | K_MONEY opt_money_scale { st.decl.SetMoney($1, 5, $2.number); }
  | K_NMONEY opt_money_scale { st.decl.SetMoney($1, 4, $2.number); }
  | K_DECFLOAT { st.decl.SetDecFloat($1, 34); }
  | K_DECFLOAT '(' T_INTEGER ')' { st.decl.SetDecFloat($1, $3.number); }
  | K_REAL { st.decl.SetType($1, 10); }
  | K_FLOAT { st.decl.SetType($1, 10); }
  | K_FLOAT '(' T_INTEGER ')' { st.decl.SetFloat($1, $3.number); }
  | K_DOUBLE K_PRECISION { st.decl.SetType($1, 27); }
  | K_LONG K_FLOAT { st.decl.SetType($1, 27); }
  | character_type
  | K_BINARY opt_length { st.decl.SetBinary($1, 14, $2.number); }
  | K_BINARY K_VARYING '(' T_INTEGER ')' { st.decl.SetBinary($1, 37, $4.number); }
  | K_VARBINARY '(' T_INTEGER ')' { st.decl.SetBinary($1, 37, $3.number); }
  | blob_type
  | K_BOOLEAN { st.decl.SetType($1, 17); }
  | K_DATE { st.decl.SetDate($1); }
  | K_TIME opt_time_zone { st.decl.SetTime($1, false, $2.number == 1); }
  | K_TIMESTAMP opt_time_zone { st.decl.SetTime($1, true, $2.number == 1); }
  | K_VARIANT { st.decl.SetVariant($1); }
  | T_IDENT '(' enum_values ')' { st.decl.SetEnum($1); }
  | T_IDENT '(' T_INTEGER ')'
    {
      bool ok = true;
      st.decl.SetWordWithPrecision($1, $3.number, ok);
      if (!ok) YYABORT;
    }
  | T_IDENT { st.decl.SetDomain($1); }
  | T_IDENT K_OF T_IDENT { st.decl.SetTypeOf($1, $3); }
  | T_IDENT K_OF K_COLUMN T_IDENT '.' T_IDENT { st.decl.SetTypeOfColumn($1, $4, $6); }
  ;

exact_numeric
  : numeric_word { st.decl.SetExactNumeric($1, static_cast<int>($1.number), 0, 0, false); }
  | numeric_word '(' T_INTEGER ')'
    { st.decl.SetExactNumeric($1, static_cast<int>($1.number), $3.number, 0, true); }
  | numeric_word '(' T_INTEGER ',' T_INTEGER ')'
    { st.decl.SetExactNumeric($1, static_cast<int>($1.number), $3.number, $5.number, true); }
  ;

numeric_word
  : K_NUMERIC { $$ = $1; $$.number = 1; }
  | K_DECIMAL { $$ = $1; $$.number = 2; }
  ;

opt_money_scale
  : %empty { $$.number = 0; }
  | '(' T_INTEGER ')' { $$ = $2; }
  ;

character_type
  : char_word opt_length { st.decl.SetChar($1, 14, $2.number, $1.number == 1); }
  | char_word K_VARYING '(' T_INTEGER ')' { st.decl.SetChar($1, 37, $4.number, $1.number == 1); }
  | K_VARCHAR '(' T_INTEGER ')' { st.decl.SetChar($1, 37, $3.number, false); }
  ;

char_word
  : K_CHAR { $$ = $1; $$.number = 0; }
  | K_CHARACTER { $$ = $1; $$.number = 0; }
  | K_NCHAR { $$ = $1; $$.number = 1; }
  | K_NATIONAL K_CHAR { $$ = $1; $$.number = 1; }
  | K_NATIONAL K_CHARACTER { $$ = $1; $$.number = 1; }
  ;

opt_length
  : %empty { $$.number = 1; }
  | '(' T_INTEGER ')' { $$ = $2; }
  ;

blob_type
  : K_BLOB opt_blob_sub_type opt_segment_size
    { st.decl.SetBlob($1, $3.number, $2.text != -1 ? &$2 : nullptr); }
  | K_BLOB '(' T_INTEGER ')' { st.decl.SetBlob($1, $3.number, nullptr); }
  | K_BLOB '(' T_INTEGER ',' blob_sub_type ')' { st.decl.SetBlob($1, $3.number, &$5); }
  | K_BLOB '(' ',' blob_sub_type ')' { st.decl.SetBlob($1, 80, &$4); }
  ;

opt_blob_sub_type
  : %empty { $$.text = -1; }
  | K_SUB_TYPE blob_sub_type { $$ = $2; }
  ;

blob_sub_type
  : T_INTEGER { $$ = $1; }
  | '-' T_INTEGER { $$ = $2; $$.number = -$2.number; $$.text = -2; }
  | T_IDENT { $$ = $1; }
  ;

opt_segment_size
  : %empty { $$.number = 80; }
  | K_SEGMENT K_SIZE T_INTEGER { $$ = $3; }
  ;

opt_time_zone
  : %empty { $$.number = 0; }
  | K_WITH K_TIME T_IDENT { $$ = $1; $$.number = 1; }
  | K_WITHOUT K_TIME T_IDENT { $$ = $1; $$.number = 0; }
  ;

enum_values
  : T_STRING { st.decl.AddEnumValue($1); }
  | enum_values ',' T_STRING { st.decl.AddEnumValue($3); }
  ;

/* ---- Bodies ---- */

compound_body
  : K_BEGIN { $$.number = st.stmt.StatementCount(); } statements K_END
    { st.stmt.EndBlock($4, $2.number); $$ = $4; }
  ;

statements
  : %empty
  | statements statement
  ;

/* Every statement starts as a provisional one at its first token; the rule that recognises it
   sets its kind. */
statement
  : statement_begin statement_body
  ;

statement_begin
  : %empty { st.stmt.BeginStatement(); }
  ;

statement_body
  : K_BEGIN { st.stmt.DropStatement(); $$.number = st.stmt.StatementCount(); } statements K_END
    { st.stmt.EndBlock($4, $2.number); } opt_nested_semicolon
  | assignment
  | function_call ';' { st.stmt.EndCallStatement($1, $2); }
  | K_IF { st.stmt.OpenCompound(); } '(' value_span_begin expression ')' { st.stmt.EndSpanAt($6); }
    K_THEN { st.stmt.MarkPart(0); } statement opt_else { st.stmt.CloseCompound(qvs::BlockStatementKind::kIf); }
  | T_IDENT ':' { st.stmt.SetLabel($1); } labelled_loop
  | loop
  | K_FOREACH { st.stmt.OpenCompound(); } '(' foreach_clause ')' K_DO { st.stmt.MarkPart(0); } statement
    { st.stmt.CloseCompound(qvs::BlockStatementKind::kForeach); st.stmt.BlockOnly($1); }
  | K_IN T_IDENT { st.stmt.OpenCompound(); } K_TRANSACTION K_DO { st.stmt.MarkPart(0); } statement
    { st.stmt.CloseCompound(qvs::BlockStatementKind::kAutonomous); st.stmt.CheckWord($2, "AUTONOMOUS", qvs::kErrAutonomousExpected); }
  | K_WHEN { st.stmt.OpenCompound(); st.stmt.CheckWhenInBlock($1); } when_conditions K_DO { st.stmt.MarkPart(0); } statement
    { st.stmt.CloseCompound(qvs::BlockStatementKind::kWhen); }
  | K_TRY { st.stmt.OpenCompound(); st.stmt.MarkPart(0); } statements try_tail
  | K_RAISE ';' { st.stmt.EndStatement(qvs::BlockStatementKind::kRaise, $2); }
  | K_EXCEPTION ';' { st.stmt.ReraiseException($1, $2); }
  | K_EXCEPTION T_IDENT ';' { st.stmt.RaiseException($2, nullptr, $3); }
  | K_EXCEPTION T_IDENT K_USING '(' { st.stmt.BeginValue(); } expression_list ')' ';'
    { st.stmt.EndSpanAt($8); st.stmt.RaiseExceptionUsing($2, $3, $8); }
  | K_EXCEPTION T_IDENT { st.stmt.BeginValue(); } expression ';'
    { st.stmt.EndSpanAt($5); st.stmt.RaiseException($2, &$4, $5); }
  | K_EXECUTE K_PROCEDURE procedure_ref { st.stmt.BeginValue(); } opt_procedure_args opt_returning_values ';'
    { st.stmt.EndSpanAt($7); st.stmt.EndStatement(qvs::BlockStatementKind::kExecuteProcedure, $7); }
  | K_EXIT ';' { st.stmt.EndStatement(qvs::BlockStatementKind::kExit, $2); }
  | K_SUSPEND ';' { st.stmt.Suspend($1, $2); }
  | K_BREAK ';' { st.stmt.EndStatement(qvs::BlockStatementKind::kBreak, $2); }
  | K_LEAVE opt_label ';' { st.stmt.SetStatementName($2); st.stmt.EndStatement(qvs::BlockStatementKind::kBreak, $3); }
  | T_IDENT opt_label ';' { st.stmt.ContinueStatement($1, $2, $3); }
  | K_POST_EVENT { st.stmt.BeginValue(); } expression ';' { st.stmt.EndSpanAt($4); st.stmt.EndStatement(qvs::BlockStatementKind::kPostEvent, $4); }
  | K_RETURN { st.stmt.ReturnTarget(); st.stmt.BeginValue(); } expression ';'
    { st.stmt.EndSpanAt($4); st.stmt.EndStatement(qvs::BlockStatementKind::kReturn, $4); }
  | K_SAVEPOINT T_IDENT ';' { st.stmt.Savepoint($2, qvs::BlockStatementKind::kSavepoint, $3); }
  | K_RELEASE K_SAVEPOINT T_IDENT ';' { st.stmt.Savepoint($3, qvs::BlockStatementKind::kReleaseSavepoint, $4); }
  | K_ROLLBACK opt_work K_TO opt_savepoint_word T_IDENT ';'
    { st.stmt.Savepoint($5, qvs::BlockStatementKind::kRollbackSavepoint, $6); }
  | K_ROLLBACK opt_work ';' { st.stmt.EndStatement(qvs::BlockStatementKind::kRollbackSavepoint, $3); st.stmt.BlockOnly($1); }
  | K_COMMIT { st.stmt.BeginSqlSpan(); } opt_work ';' { st.stmt.EndSpanAt($4); st.stmt.EndStatement(qvs::BlockStatementKind::kCommit, $4); }
  | K_SET set_statement
  | K_ALTER T_IDENT T_IDENT ';' { st.stmt.EndStatement(qvs::BlockStatementKind::kAlterSession, $4); }
  | K_OPEN T_IDENT ';' { st.cursor_stmt.OpenCursor($1, $2, $3); }
  | K_FETCH fetch_statement
  | K_CLOSE T_IDENT ';' { st.cursor_stmt.CloseCursor($1, $2, $3); }
  | K_CLOSE T_IDENT { st.stmt.BeginSqlSpan(); } T_IDENT ';' { st.stmt.EndSpanAt($5); st.stmt.CloseNamed($2, $4, $5); }
  | K_CLOSE K_CONNECTION { st.stmt.BeginSqlSpan(); } T_IDENT { st.stmt.ConnectionTarget($4, false); } ';'
    { st.stmt.EndSpanAt($6); st.stmt.EndStatement(qvs::BlockStatementKind::kCloseConnection, $6); }
  | K_CREATE K_CONNECTION { st.stmt.BeginSqlSpan(); } T_IDENT { st.stmt.ConnectionTarget($4, true); } connection_clauses ';'
    { st.stmt.EndSpanAt($7); st.stmt.EndStatement(qvs::BlockStatementKind::kCreateConnection, $7); }
  | K_USE { st.stmt.BeginSqlSpan(); } use_target ';' { st.stmt.EndSpanAt($4); st.stmt.EndStatement(qvs::BlockStatementKind::kUse, $4); }
  | K_CREATE K_DATABASE { st.stmt.BeginSqlSpan(); } T_STRING { st.exec.AddOption("dbname=", $4); } database_clauses ';'
    { st.stmt.EndSpanAt($7); st.stmt.EndStatement(qvs::BlockStatementKind::kCreateDatabase, $7); }
  | K_DROP K_DATABASE { st.stmt.BeginSqlSpan(); } T_STRING { st.exec.AddOption("dbname=", $4); } drop_database_clauses ';'
    { st.stmt.EndSpanAt($7); st.stmt.EndStatement(qvs::BlockStatementKind::kDropDatabase, $7); }
  | K_EXECUTE K_QVSBLOCK T_IDENT { st.exec.QvsBlockName($3); st.stmt.BeginValue(); } opt_block_args opt_returning_values ';'
    { st.stmt.EndSpanAt($7); st.stmt.EndStatement(qvs::BlockStatementKind::kExecuteBlock, $7); st.stmt.BlockOnly($1); }
  | K_CREATE K_QVSBLOCK T_IDENT { st.exec.QvsBlockName($3); st.stmt.BeginValue(); } opt_block_args opt_returning_values ';'
    { st.stmt.EndSpanAt($7); st.stmt.EndStatement(qvs::BlockStatementKind::kExecuteBlock, $7); st.stmt.BlockOnly($1); }
  | K_CASE { st.stmt.OpenCompound(); st.stmt.BeginValue(); } expression K_OF { st.stmt.EndSpanAt($4); } case_branches K_END
    { st.stmt.CloseCompound(qvs::BlockStatementKind::kCaseOf); }
  | K_EXECUTE K_STATEMENT { st.exec.CheckExecuteStatement($2); } execute_statement_body opt_execute_into ';'
    { st.stmt.EndSpanAt($6); st.stmt.EndStatement(qvs::BlockStatementKind::kExecuteStatement, $6); }
  | sql_statement
  ;

opt_nested_semicolon
  : %empty
  | ';' { st.stmt.NestedSemicolon($1); }
  ;

opt_else
  : %empty %prec LOWER_THAN_ELSE
  | K_ELSE { st.stmt.MarkPart(1); } statement
  ;

try_tail
  : K_EXCEPT { st.stmt.MarkPart(1); } statements K_END { st.stmt.CloseCompound(qvs::BlockStatementKind::kTryExcept); } opt_semicolon
  | K_FINALLY { st.stmt.MarkPart(2); } statements K_END
    { st.stmt.FinallyEnd(); st.stmt.CloseCompound(qvs::BlockStatementKind::kTryFinally); } opt_semicolon
  ;

labelled_loop
  : loop
  ;

loop
  : K_WHILE { st.stmt.OpenCompound(); } '(' value_span_begin expression ')' { st.stmt.EndSpanAt($6); }
    K_DO { st.stmt.MarkPart(0); } statement { st.stmt.CloseCompound(qvs::BlockStatementKind::kWhile); }
  | K_FOR { st.stmt.OpenCompound(); } for_source K_DO { st.stmt.ForDo(static_cast<qvs::BlockStatementKind>($3.number), $4); st.stmt.MarkPart(0); } statement
    { st.stmt.CloseCompound(static_cast<qvs::BlockStatementKind>($3.number)); }
  ;

for_source
  : select_expression { st.stmt.EndSpan(); } for_select_tail { $$.number = static_cast<int>(qvs::BlockStatementKind::kForSelect); }
  | K_EXECUTE K_STATEMENT { st.exec.CheckExecuteStatement($2); } execute_statement_body opt_execute_into
    { st.stmt.EndSpan(); $$.number = static_cast<int>(qvs::BlockStatementKind::kForExecute); }
  | assign_target '=' { st.stmt.ForToTarget($1); st.stmt.BeginValue(); } value K_TO
    { st.stmt.SwitchToValueStream(); } value
    { st.stmt.EndSpan(); st.stmt.BlockOnly($5); $$.number = static_cast<int>(qvs::BlockStatementKind::kForTo); }
  ;

for_select_tail
  : %empty
  | K_INTO target_list
  | K_AS K_CURSOR T_IDENT { st.stmt.ForCursor($3); }
  ;

foreach_clause
  : foreach_target K_AS foreach_target foreach_key opt_skip_nulls
  ;

foreach_key
  : %empty
  | K_KEY foreach_target
  | K_INDEX foreach_target
  ;

foreach_target
  : assign_target { st.stmt.ForeachTarget($1); }
  ;

opt_skip_nulls
  : %empty
  | K_SKIP K_NULLS { st.stmt.AddStatementFlags(qvs::kStmtSkipNulls); }
  ;

when_conditions
  : when_condition
  | when_conditions ',' when_condition
  ;

when_condition
  : K_SQLCODE signed_integer { st.Current().AddWhenSqlCode($2.number); }
  | K_GDSCODE T_IDENT { st.Current().AddWhenGdsCode(st.Current().Normalize(st.Text($2))); }
  | K_SQLSTATE T_STRING { st.stmt.WhenSqlState($2); }
  | K_EXCEPTION T_IDENT { st.Current().AddWhenException(st.Text($2)); }
  | K_ANY { st.stmt.WhenAny(); }
  ;

signed_integer
  : T_INTEGER { $$ = $1; }
  | '-' T_INTEGER { $$ = $2; $$.number = -$2.number; }
  ;

opt_label
  : %empty { $$.text = -1; }
  | T_IDENT { $$ = $1; }
  ;

opt_work
  : %empty
  | K_WORK
  ;

opt_savepoint_word
  : %empty
  | K_SAVEPOINT
  ;


procedure_ref
  : T_IDENT { st.stmt.ProcedureName($1, nullptr); }
  | T_IDENT '.' T_IDENT { st.stmt.ProcedureName($3, &$1); }
  ;

opt_procedure_args
  : %empty
  | expression_list
  | '(' ')'
  | '(' expression ',' expression_list ')'
  ;

/* Arguments with or without parentheses; a single one in parentheses is a parenthesised value. */
opt_block_args
  : %empty
  | block_args
  | '(' expression ',' block_args ')'
  ;

block_args
  : expression
  | block_args ',' expression
  ;

opt_returning_values
  : %empty
  | K_RETURNING_VALUES { st.stmt.EndSpanAt($1); } target_list
  ;

target_list
  : assign_target { st.stmt.AddTarget($1); }
  | target_list ',' assign_target { st.stmt.AddTarget($3); }
  ;

/* ---- SET, cursors, connections ---- */

set_statement
  : K_GENERATOR T_IDENT K_TO expression ';' { st.stmt.SetGenerator($2, $5); }
  | K_STATISTICS K_INDEX T_IDENT ';' { st.stmt.SetStatistics($3, $4); }
  | set_words ';' { st.stmt.SetSession($2); }
  ;

set_words
  : set_word
  | set_words set_word
  | set_words ',' { st.stmt.SetWord($2); }
  ;

set_word
  : set_token { st.stmt.SetWord($1); }
  ;

set_token
  : T_IDENT | T_STRING | T_INTEGER | K_TIME | K_ROLE | K_STATEMENT | K_TO | K_OF | K_LOCAL
  | K_TRANSACTION | K_DECFLOAT | K_TIMESTAMP | K_WITH | K_WITHOUT | K_CHAR | K_VARCHAR | K_SMALLINT
  | K_INTEGER | K_BIGINT | K_INT128 | K_NUMERIC | K_DECIMAL | K_BOOLEAN | K_DATE | K_DOUBLE
  | K_PRECISION | K_FLOAT | K_BINARY | K_VARBINARY
  ;

fetch_statement
  : T_IDENT { st.cursor_stmt.FetchCursor($1); } opt_fetch_into ';' { st.cursor_stmt.EndFetch($4, false, $3.number == 1); }
  | T_IDENT K_FROM T_IDENT { st.cursor_stmt.FetchDirection($1, $3); } opt_fetch_into ';' { st.cursor_stmt.EndFetch($6, true, $5.number == 1); }
  /* FIRST stays a keyword where the server's list has it. */
  | K_FIRST K_FROM T_IDENT { st.cursor_stmt.FetchDirection($1, $3); } opt_fetch_into ';' { st.cursor_stmt.EndFetch($6, true, $5.number == 1); }
  | T_IDENT { st.stmt.BeginValue(); } value { st.stmt.EndSpan(); } K_FROM T_IDENT
    { st.cursor_stmt.FetchOffset($1, $3, $6); } opt_fetch_into ';' { st.cursor_stmt.EndFetch($9, true, $8.number == 1); }
  ;

opt_fetch_into
  : %empty { $$.number = 0; }
  | K_INTO target_list { $$.number = 1; }
  ;

use_target
  : T_IDENT { st.stmt.ConnectionTarget($1, false); }
  | K_DEFAULT { st.exec.AddOptionText("DEFAULT"); }
  ;

connection_clauses
  : connection_clause
  | connection_clauses connection_clause
  ;

connection_clause
  : K_DBNAME T_STRING { st.exec.AddOption("dbname=", $2); }
  | K_USER T_STRING { st.exec.AddOption("user=", $2); }
  | K_PASSWORD T_STRING { st.exec.AddOption("password=", $2); }
  | K_NAMES T_IDENT { st.exec.AddOption("lc_ctype=", $2); }
  | K_SQL_DIALECT T_INTEGER { st.exec.AddOption("dialect=", $2); }
  | K_CLIENTLIB T_STRING { st.exec.AddOption("clientlib=", $2); }
  ;

database_clauses
  : database_clause
  | database_clauses database_clause
  ;

database_clause
  : K_USER T_STRING { st.exec.AddOption("user=", $2); }
  | K_PASSWORD T_STRING { st.exec.AddOption("password=", $2); }
  | K_PAGE_SIZE T_INTEGER { st.exec.AddOption("page_size=", $2); }
  | K_SQL_DIALECT T_INTEGER { st.exec.AddOption("dialect=", $2); }
  | K_DEFAULT K_CHARACTER K_SET T_IDENT { st.exec.AddOption("lc_ctype=", $4); }
  | K_CLIENTLIB T_STRING { st.exec.AddOption("clientlib=", $2); }
  ;

drop_database_clauses
  : drop_database_clause
  | drop_database_clauses drop_database_clause
  ;

drop_database_clause
  : K_USER T_STRING { st.exec.AddOption("user=", $2); }
  | K_PASSWORD T_STRING { st.exec.AddOption("password=", $2); }
  | K_CLIENTLIB T_STRING { st.exec.AddOption("clientlib=", $2); }
  ;

case_branches
  : case_branch
  | case_branches case_branch
  ;

case_branch
  : { st.stmt.BeginValue(); } value { st.stmt.EndSpan(); } ':' statement
  ;

/* ---- EXECUTE STATEMENT ---- */

execute_statement_body
  : { st.stmt.BeginValue(); } value opt_execute_params execute_options
  ;

opt_execute_params
  : %empty
  | '(' execute_params ')' { st.stmt.AddStatementFlags(qvs::kStmtExecuteParams); }
  | K_VALUES ':' T_IDENT { st.expr.ValuesArray($2, $3, false); }
  ;

execute_params
  : execute_param
  | execute_params ',' execute_param
  ;

execute_param
  : expression { st.exec.ExecuteParam(nullptr); }
  | T_IDENT T_ASSIGN expression { st.exec.ExecuteParam(&$1); }
  | T_IDENT T_IDENT T_ASSIGN expression { st.exec.ExcessParam($1); st.exec.ExecuteParam(&$2); }
  ;

execute_options
  : %empty
  | execute_options execute_option { st.stmt.AddStatementFlags(qvs::kStmtExecuteParams); }
  ;

execute_option
  : K_ON K_EXTERNAL value { st.exec.ExecuteOption(qvs::kStmtExternal, $1, "Duplicate ON EXTERNAL DATA SOURCE clause"); }
  | K_ON K_EXTERNAL T_IDENT T_IDENT value
    { st.exec.DataSource($3, $4); st.exec.ExecuteOption(qvs::kStmtExternal, $1, "Duplicate ON EXTERNAL DATA SOURCE clause"); }
  | K_AS T_IDENT T_IDENT { st.exec.AsDataset($2, $3); }
  | K_WITH T_IDENT K_TRANSACTION { st.exec.TransactionOption($2); }
  | K_WITH T_IDENT T_IDENT { st.exec.CallerPrivileges($2, $3); }
  | K_WITH T_IDENT K_PRIVILEGES { st.exec.CallerPrivileges($2, $3); }
  | K_AS K_USER value { st.exec.ExecuteOption(qvs::kStmtAsUser, $1, "Duplicate AS USER clause"); }
  | K_PASSWORD value { st.exec.ExecuteOption(qvs::kStmtPassword, $1, "Duplicate PASSWORD clause"); }
  | K_ROLE value
  ;

opt_execute_into
  : %empty
  | K_INTO { st.stmt.EndSpanAt($1); } target_list
  ;

/* ---- Assignments and targets ---- */

assignment
  : assign_target '=' { st.stmt.AssignTarget($1); st.stmt.BeginValue(); } expression ';'
    { st.stmt.EndSpanAt($5); st.stmt.EndAssignment($4, false, $5); }
  | assign_target T_DOT_ASSIGN { st.stmt.AssignTarget($1); st.stmt.BeginValue(); } expression ';'
    { st.stmt.EndSpanAt($5); st.stmt.EndAssignment($4, true, $5); }
  ;

/* `number` 1: a qualified name, 2: a parameter form, 3: an array element. */
assign_target
  : T_IDENT { $$ = $1; $$.number = 0; }
  | T_IDENT '.' T_IDENT { $$ = st.Join($1, $3); $$.number = 1; }
  | ':' T_IDENT { $$ = $2; $$.number = 2; }
  | T_IDENT '[' { st.stmt.BeginArrayTarget($1); } expression_list ']' { st.stmt.EndArrayTarget(); $$ = $1; $$.number = 3; }
  ;

/* ---- Embedded SQL statements ---- */

sql_statement
  : select_expression { st.stmt.EndSpan(); } select_tail ';' { st.sql.EndSelectStatement($4); }
  | K_DELETE { st.stmt.BeginSqlSpan(); } K_FROM dml_table opt_alias delete_where opt_order_by opt_rows opt_plan
    opt_returning ';' { st.stmt.EndSpanAt($11); st.sql.EndDml(qvs::BlockStatementKind::kDelete, $11); }
  | K_INSERT { st.stmt.BeginSqlSpan(); } K_INTO dml_table opt_insert_columns opt_overriding insert_source
    opt_returning ';' { st.stmt.EndSpanAt($9); st.sql.EndDml(qvs::BlockStatementKind::kInsert, $9); }
  | K_UPDATE K_OR K_INSERT { st.stmt.BeginSqlSpan(); } K_INTO dml_table opt_insert_columns K_VALUES
    '(' value_list ')' opt_matching opt_returning ';'
    { st.stmt.EndSpanAt($14); st.sql.EndDml(qvs::BlockStatementKind::kUpdateOrInsert, $14); }
  | K_UPDATE { st.stmt.BeginSqlSpan(); } dml_table opt_alias K_SET { st.sql.SetColumnMode(2); } set_items
    { st.sql.SetColumnMode(0); } update_where opt_order_by opt_rows opt_plan opt_returning ';'
    { st.stmt.EndSpanAt($14); st.sql.EndDml(qvs::BlockStatementKind::kUpdate, $14); }
  | K_MERGE { st.stmt.BeginSqlSpan(); } K_INTO dml_table opt_alias K_USING merge_source K_ON expression
    merge_branches opt_returning ';' { st.stmt.EndSpanAt($12); st.sql.EndDml(qvs::BlockStatementKind::kMerge, $12); }
  ;

/* After the select: INTO targets, AS DATASET name, or EXPORT; a FOR UPDATE or WITH LOCK first. */
select_tail
  : %empty
  | K_INTO target_list
  | K_AS T_IDENT T_IDENT { st.exec.AsDataset($2, $3); }
  | K_EXPORT K_AS T_IDENT K_INTO { st.sql.BeginExport($3); } value T_IDENT
    { st.sql.ExportOptions($7); } value { st.sql.EndExport($1); }
  ;

dml_table
  : T_IDENT { st.sql.DmlTable($1, nullptr); }
  | T_IDENT '.' T_IDENT { st.sql.DmlTable($3, &$1); }
  ;

opt_alias
  : %empty
  | T_IDENT
  | K_AS T_IDENT
  ;

delete_where
  : %empty
  | K_WHERE { st.stmt.AddStatementFlags(qvs::kStmtHasWhere); } expression
  | K_WHERE K_CURRENT K_OF T_IDENT { st.stmt.AddStatementFlags(qvs::kStmtHasWhere); st.sql.CurrentOf($4); }
  ;

update_where
  : delete_where
  ;

opt_insert_columns
  : %empty
  | '(' { st.sql.SetColumnMode(1); } column_list ')' { st.sql.SetColumnMode(0); }
  ;

column_list
  : column_name
  | column_list ',' column_name
  ;

column_name
  : T_IDENT { st.sql.AffectedColumn($1); }
  | T_IDENT '.' T_IDENT { st.sql.AffectedColumn($3); }
  ;

opt_overriding
  : %empty
  | T_IDENT T_IDENT T_IDENT { st.sql.Overriding($1, $2, $3); }
  | T_IDENT K_USER T_IDENT { st.sql.Overriding($1, $2, $3); }
  ;

insert_source
  : K_VALUES '(' value_list ')'
  | K_VALUES ':' T_IDENT { st.expr.ValuesArray($2, $3, true); }
  | K_DEFAULT K_VALUES { st.sql.DefaultValues($1); }
  | select_expression
  ;

value_list
  : insert_value
  | value_list ',' insert_value
  ;

insert_value
  : expression
  | K_DEFAULT { st.sql.DefaultValue($1); }
  ;

opt_matching
  : %empty
  | K_MATCHING '(' { st.sql.SetColumnMode(3); } column_list ')' { st.sql.SetColumnMode(0); }
  ;

set_items
  : set_item
  | set_items ',' set_item
  ;

set_item
  : column_name '=' { st.sql.SuspendColumnMode(true); } insert_value { st.sql.SuspendColumnMode(false); }
  ;

merge_source
  : T_IDENT opt_alias { st.sql.SourceTable($1, nullptr); }
  | '(' select_expression ')' opt_alias
  ;

merge_branches
  : merge_branch
  | merge_branches merge_branch
  ;

merge_branch
  : K_WHEN T_IDENT { st.sql.MergeMatched($2, false); } merge_condition K_THEN merge_matched_action
  | K_WHEN K_NOT T_IDENT { st.sql.MergeMatched($3, true); } merge_condition K_THEN merge_insert_action
  ;

merge_condition
  : %empty
  | K_AND expression
  ;

merge_matched_action
  : K_UPDATE K_SET { st.stmt.AddStatementFlags(qvs::kStmtMergeUpdate); st.sql.SetColumnMode(2); } set_items
    { st.sql.SetColumnMode(0); }
  | K_DELETE { st.stmt.AddStatementFlags(qvs::kStmtMergeDelete); }
  ;

merge_insert_action
  : K_INSERT opt_insert_columns K_VALUES '(' value_list ')'
  ;

opt_returning
  : %empty
  | K_RETURNING { st.sql.Returning($1); } select_list opt_returning_into
  ;

opt_returning_into
  : %empty
  | K_INTO { st.stmt.EndSpanAt($1); } target_list
  ;

/* ---- Queries ---- */

select_expression
  : query_body opt_order_by opt_rows opt_offset opt_fetch_first opt_for_update opt_lock
  | with_clause query_body opt_order_by opt_rows opt_offset opt_fetch_first opt_for_update opt_lock
  ;

with_clause
  : K_WITH { st.sql.BeginWith(); } cte_list { st.sql.EndWith(); }
  ;

cte_list
  : cte
  | cte_list ',' cte
  ;

cte
  : T_IDENT opt_cte_columns K_AS '(' select_expression ')' { st.sql.CommonTableName($1, nullptr); }
  | T_IDENT T_IDENT opt_cte_columns K_AS '(' select_expression ')' { st.sql.CommonTableName($2, &$1); }
  ;

opt_cte_columns
  : %empty
  | '(' ident_list ')'
  ;

ident_list
  : T_IDENT
  | ident_list ',' T_IDENT
  ;

query_body
  : query_spec
  | query_body K_UNION opt_all_distinct query_spec
  ;

opt_all_distinct
  : %empty
  | K_ALL
  | K_DISTINCT
  ;

query_spec
  : K_SELECT { st.sql.BeginSelect(); } opt_first opt_skip opt_all_distinct select_list K_FROM from_list
    opt_where opt_group_by opt_having opt_window opt_plan
  ;

opt_first
  : %empty
  | K_FIRST first_value
  ;

opt_skip
  : %empty
  | K_SKIP first_value
  ;

first_value
  : T_INTEGER
  | ':' T_IDENT { st.expr.ParameterRef($2, $1); }
  | '?'
  | '(' expression ')'
  ;

select_list
  : select_item
  | select_list ',' select_item
  ;

select_item
  : '*' { st.sql.Asterisk($1); }
  | T_IDENT '.' '*' { st.sql.Asterisk($3); }
  | expression opt_column_alias { st.sql.SelectColumn($1); }
  ;

opt_column_alias
  : %empty
  | T_IDENT
  | K_AS T_IDENT
  ;

from_list
  : from_item
  | from_list ',' from_item
  ;

from_item
  : table_primary
  | from_item join_type K_JOIN table_primary join_condition
  | from_item K_CROSS K_JOIN table_primary { st.Gate($2, kNoServer | kFirebird20Up); }
  | from_item K_NATURAL join_type K_JOIN table_primary { st.Gate($2, kNoServer | kFirebird21Up); }
  ;

join_type
  : %empty
  | K_INNER
  | K_LEFT opt_outer
  | K_RIGHT opt_outer
  | K_FULL opt_outer
  ;

opt_outer
  : %empty
  | K_OUTER
  ;

join_condition
  : K_ON expression
  | K_USING '(' ident_list ')' { st.Gate($1, kNoServer | kFirebird21Up); }
  ;

table_primary
  : T_IDENT table_alias { st.sql.SourceTable($1, nullptr); st.sql.AliasCursor($2); }
  | T_IDENT '.' T_IDENT table_alias { st.sql.SourceTable($3, &$1); st.sql.AliasCursor($4); }
  | T_IDENT '(' { st.sql.SourceTable($1, nullptr); st.sql.BeginProcedureArgs(); } opt_expression_list ')'
    table_alias { st.sql.EndProcedureArgs(); st.sql.AliasCursor($6); }
  | T_IDENT '.' T_IDENT '(' { st.sql.SourceTable($3, &$1); st.sql.BeginProcedureArgs(); } opt_expression_list ')'
    table_alias { st.sql.EndProcedureArgs(); st.sql.AliasCursor($8); }
  | '(' { st.sql.DerivedTable($1); } select_expression ')' table_alias
  | K_LATERAL '(' select_expression ')' table_alias { st.Gate($1, kNoServer | kFirebird40); }
  ;

/* `number` 1 marks AS CURSOR name, whose name is the semantic text. */
table_alias
  : %empty %prec LOWER_THAN_AS { $$.number = 0; $$.text = -1; }
  | T_IDENT { $$ = $1; $$.number = 0; }
  | K_AS T_IDENT { $$ = $2; $$.number = 0; }
  | K_AS K_CURSOR T_IDENT { $$ = $3; $$.number = 1; $$.start = $1.start; }
  | K_AS T_IDENT T_IDENT { st.exec.AsDataset($2, $3); $$.number = 0; $$.text = -1; }
  ;

opt_where
  : %empty
  | K_WHERE expression
  ;

opt_group_by
  : %empty
  | K_GROUP K_BY expression_list
  ;

opt_having
  : %empty
  | K_HAVING expression
  ;

opt_window
  : %empty
  | K_WINDOW window_definitions
  ;

window_definitions
  : T_IDENT K_AS '(' window_spec ')'
  | window_definitions ',' T_IDENT K_AS '(' window_spec ')'
  ;

opt_plan
  : %empty
  | K_PLAN plan_group
  ;

plan_group
  : '(' plan_items ')'
  | plan_word '(' plan_items ')'
  ;

plan_word
  : K_JOIN | K_SORT | K_MERGE | T_IDENT
  ;

plan_items
  : plan_item
  | plan_items ',' plan_item
  ;

plan_item
  : plan_group
  | T_IDENT plan_access
  ;

plan_access
  : K_NATURAL
  | K_INDEX '(' ident_list ')'
  | K_ORDER T_IDENT
  | K_ORDER T_IDENT K_INDEX '(' ident_list ')'
  | T_IDENT plan_access
  ;

opt_order_by
  : %empty
  | K_ORDER K_BY order_items { st.sql.OrderBy($1); }
  ;

order_items
  : order_item
  | order_items ',' order_item
  ;

order_item
  : expression opt_direction opt_nulls
  ;

opt_direction
  : %empty
  | K_ASCENDING
  | K_DESCENDING
  ;

opt_nulls
  : %empty
  | K_NULLS T_IDENT { st.sql.NullsPosition($2); }
  | K_NULLS K_FIRST
  | K_NULLS K_LAST
  ;

opt_rows
  : %empty
  | K_ROWS value
  | K_ROWS value K_TO value
  ;

opt_offset
  : %empty
  | K_OFFSET value row_word { st.Gate($1, kNoServer | kFirebird30Up); }
  ;

row_word
  : K_ROW
  | K_ROWS
  ;

opt_fetch_first
  : %empty
  | K_FETCH T_IDENT opt_fetch_count row_word K_ONLY { st.sql.FetchFirst($1, $2); }
  ;

opt_fetch_count
  : %empty
  | value
  ;

opt_for_update
  : %empty
  | K_FOR K_UPDATE opt_update_of { st.stmt.AddStatementFlags(qvs::kStmtForUpdate); }
  ;

opt_update_of
  : %empty
  | K_OF ident_list
  ;

/* WITH LOCK after a select; the view form's WITH CHECK OPTION lands here too. */
opt_lock
  : %empty
  | K_WITH T_IDENT { st.stmt.AddStatementFlags(qvs::kStmtWithLock); }
  | K_WITH K_CHECK K_OPTION { st.sql.WithCheckOption($1); }
  ;

/* ---- Expressions ---- */

/* Starts the text of an expression (a condition, a value, an argument list). */
value_span_begin
  : %empty { st.stmt.BeginValue(); }
  ;

/* `number` 1 marks a condition. */
expression
  : expression K_OR expression { $$ = $1; $$.number = 1; st.expr.EmitOperator(qvs::OperatorCode::kOr); }
  | expression K_AND expression { $$ = $1; $$.number = 1; st.expr.EmitOperator(qvs::OperatorCode::kAnd); }
  | K_NOT expression { $$ = $1; $$.number = 1; st.expr.EmitOperator(qvs::OperatorCode::kNot); }
  | predicate { $$ = $1; $$.number = 1; }
  | value { $$ = $1; $$.number = 0; }
  ;

predicate
  : value compare_op value { $$ = $1; st.expr.EmitComparison($1, $2); }
  | value T_DOUBLE_EQUAL value { $$ = $1; st.Gate($2, kYaffil); }
  | value compare_op quantifier '(' subquery_begin select_expression ')'
    { $$ = $1; st.expr.EndSubquery(); }
  | value K_IS K_NULL { $$ = $1; st.expr.EmitOperator(qvs::OperatorCode::kIsNull); }
  | value K_IS K_NOT K_NULL { $$ = $1; st.expr.EmitOperator(qvs::OperatorCode::kIsNotNull); }
  | value K_IS opt_not K_DISTINCT K_FROM value { $$ = $1; st.expr.SqlOnly($4, kNoServer | kFirebird20Up); }
  | value K_IS opt_not truth_value { $$ = $1; st.expr.SqlOnly($4, kNoServer | kFirebird30Up); }
  | value opt_not K_BETWEEN value K_AND value { $$ = $1; st.expr.SqlOnly($3); }
  | value opt_not K_LIKE value opt_escape { $$ = $1; st.expr.SqlOnly($3); }
  | value opt_not K_CONTAINING value { $$ = $1; st.expr.SqlOnly($3); }
  | value opt_not K_STARTING opt_with value { $$ = $1; st.expr.SqlOnly($3); }
  | value opt_not K_STARTS opt_with value { $$ = $1; st.expr.SqlOnly($3); }
  | value opt_not K_SIMILAR K_TO value opt_escape { $$ = $1; st.expr.SqlOnly($3, kNoServer | kFirebird25Up); }
  | value K_IN '(' { $$.number = static_cast<std::int64_t>(st.expr.BeginInList(false, $1, $2, $3)); }
    in_list ')' { $$ = $1; st.expr.EndInList($4.number, $6); }
  | value K_NOT K_IN '(' { $$.number = static_cast<std::int64_t>(st.expr.BeginInList(true, $1, $2, $4)); }
    in_list ')' { $$ = $1; st.expr.EndInList($5.number, $7); }
  | K_EXISTS '(' exists_begin select_expression ')' { $$ = $1; st.expr.EndSubquery(); }
  | K_SINGULAR '(' exists_begin select_expression ')' { $$ = $1; st.expr.EndSubquery(); }
  | trigger_word { $$ = $1; st.expr.TriggerWord($1); }
  ;

/* The operand of POSITION(a IN b) when b needs no parentheses. */
position_operand
  : T_IDENT %prec LOWER_THAN_PAREN { st.expr.EmitName($1); }
  | T_STRING { st.expr.EmitString($1); }
  | ':' T_IDENT { $$ = $1; st.expr.ParameterRef($2, $1); }
  | T_IDENT '.' T_IDENT %prec LOWER_THAN_PAREN { $$ = $1; st.expr.QualifiedName($1, $3); }
  | function_call
  | sql_function { $$ = $1; st.expr.EndSqlFunction($1); }
  ;

trigger_word
  : K_INSERTING | K_UPDATING | K_DELETING | K_RESETTING
  ;

compare_op
  : '=' { $$ = $1; $$.number = static_cast<int>(qvs::OperatorCode::kEqual); }
  | '<' { $$ = $1; $$.number = static_cast<int>(qvs::OperatorCode::kLess); }
  | '>' { $$ = $1; $$.number = static_cast<int>(qvs::OperatorCode::kGreater); }
  | T_LEQ { $$ = $1; $$.number = static_cast<int>(qvs::OperatorCode::kLessEqual); }
  | T_GEQ { $$ = $1; $$.number = static_cast<int>(qvs::OperatorCode::kGreaterEqual); }
  | T_NEQ { $$ = $1; $$.number = static_cast<int>(qvs::OperatorCode::kNotEqual); }
  | T_NLT { $$ = $1; $$.number = static_cast<int>(qvs::OperatorCode::kNotLess); }
  | T_NGT { $$ = $1; $$.number = static_cast<int>(qvs::OperatorCode::kNotGreater); }
  ;

quantifier
  : K_ALL | K_ANY | K_SOME
  ;

opt_not
  : %empty
  | K_NOT
  ;

opt_with
  : %empty
  | K_WITH
  ;

opt_escape
  : %empty
  | K_ESCAPE value
  ;

truth_value
  : K_TRUE | K_FALSE | K_UNKNOWN
  ;

/* A subquery decides the list form: the select's text instead of values. */
in_list
  : subquery_begin select_expression { st.expr.EndSubquery(); st.expr.InListIsSubquery(); }
  | in_items
  ;

in_items
  : in_item
  | in_items ',' in_item { st.expr.InListComma($2); }
  ;

/* A "?" element is the server's: it gets no end mark. */
in_item
  : value { if ($1.text != -3) st.expr.EndInItem(); }
  ;

subquery_begin
  : %empty { st.expr.BeginSubquery(false); }
  ;

/* The columns of EXISTS and SINGULAR are never read: an asterisk there is fine. */
exists_begin
  : %empty { st.expr.BeginSubquery(true); }
  ;

value
  : value '+' value { $$ = $1; $$.number = 0; $$.text = -1; st.expr.EmitOperator(qvs::OperatorCode::kAdd); }
  | value '-' value { $$ = $1; $$.number = 0; $$.text = -1; st.expr.EmitOperator(qvs::OperatorCode::kSubtract); }
  | value '*' value { $$ = $1; $$.number = 0; $$.text = -1; st.expr.EmitOperator(qvs::OperatorCode::kMultiply); }
  | value '/' value { $$ = $1; $$.number = 0; $$.text = -1; st.expr.EmitDivision($2); }
  | value T_CONCAT value { $$ = $1; $$.number = 0; $$.text = -1; st.expr.EmitOperator(qvs::OperatorCode::kConcat); }
  | '-' value %prec '-' { $$ = $1; $$.number = 0; $$.text = -1; st.expr.EmitOperator(qvs::OperatorCode::kNegate); }
  | '+' value %prec '-' { $$ = $1; $$.number = 0; $$.text = -1; st.expr.EmitOperator(qvs::OperatorCode::kPlus); }
  | value K_COLLATE T_IDENT { $$ = $1; }
  | value K_AT K_LOCAL { $$ = $1; st.expr.ClearLocal(); }
  | value K_AT K_TIME T_IDENT T_STRING { $$ = $1; st.expr.ClearLocal(); }
  | primary { $$ = $1; }
  ;

primary
  : T_INTEGER { st.expr.EmitInteger($1); }
  | T_NUMERIC { st.expr.EmitNumeric($1); }
  | T_STRING { st.expr.EmitString($1); }
  | T_CHARSET_INTRODUCER T_STRING { $$ = $1; st.expr.ClearLocal(); }
  | K_NULL { st.expr.EmitOpcode(qvs::Opcode::kNull); }
  | K_TRUE { st.expr.EmitBoolean($1, qvs::Opcode::kTrue); }
  | K_FALSE { st.expr.EmitBoolean($1, qvs::Opcode::kFalse); }
  | K_UNKNOWN { st.expr.EmitBoolean($1, qvs::Opcode::kNull); }
  | K_ROW_COUNT { st.expr.EmitOpcode(qvs::Opcode::kRowCount); }
  | K_ROWS_AFFECTED { st.expr.EmitOpcode(qvs::Opcode::kRowCount); }
  | T_IDENT %prec LOWER_THAN_PAREN { st.expr.EmitName($1); }
  | T_IDENT '.' T_IDENT %prec LOWER_THAN_PAREN { $$ = $1; st.expr.QualifiedName($1, $3); }
  | ':' T_IDENT { $$ = $1; st.expr.ParameterRef($2, $1); }
  | ':' T_IDENT '.' T_IDENT { $$ = $1; st.expr.RecordFieldRef($2, $4, $1); }
  | T_NAMESPACE '.' T_IDENT %prec LOWER_THAN_PAREN { $$ = $1; st.expr.NamespaceName($1, $3); }
  | T_IDENT '[' { st.expr.BeginArrayItem($1); } expression_list ']' { st.expr.EndArrayItem(); }
  | '?' %prec LOWER_THAN_NAME { $$ = $1; $$.text = -3; st.expr.ClearLocal(); }
  | function_call { $$ = $1; }
  | '(' expression ')' { $$ = $1; }
  | '(' subquery_begin select_expression ')' { $$ = $1; st.expr.EndSubquery(); }
  | sql_function { $$ = $1; st.expr.EndSqlFunction($1); }
  | context_value { $$ = $1; st.expr.ClearLocal(); }
  /* The server reads a typed literal; its text is still the byte code's, for a variable's default. */
  | K_DATE T_STRING { $$ = $1; st.expr.EmitString($2); st.expr.ClearLocal(); }
  | K_TIME T_STRING { $$ = $1; st.expr.EmitString($2); st.expr.ClearLocal(); }
  | K_TIMESTAMP T_STRING { $$ = $1; st.expr.EmitString($2); st.expr.ClearLocal(); }
  ;

context_value
  : K_USER | K_CURRENT_USER | K_CURRENT_ROLE | K_CURRENT_DATE | K_CURRENT_TRANSACTION
  | K_CURRENT_CONNECTION | K_VALUE
  | K_CURRENT_TIME opt_precision | K_CURRENT_TIMESTAMP opt_precision
  | K_LOCALTIME opt_precision | K_LOCALTIMESTAMP opt_precision
  | K_GDSCODE { st.Gate($1, kNoServer | kFirebird15Up); }
  | K_SQLCODE { st.Gate($1, kNoServer | kFirebird15Up); }
  | K_SQLSTATE { st.Gate($1, kNoServer | kFirebird25Up); }
  ;

opt_precision
  : %empty %prec LOWER_THAN_PAREN
  | '(' T_INTEGER ')' { st.Gate($1, kNoServer | kFirebird20Up); }
  ;

/* A call of a built-in, a stored function or a sub-routine; `number` 1 for a package routine,
   2 for a namespaced built-in. */
function_call
  : T_IDENT '(' { st.expr.BeginCall($1, nullptr); } call_arguments ')' { st.expr.EndCall($1, nullptr, false); }
    opt_over { $$ = $1; $$.number = 0; st.expr.CheckOver($1, $7); }
  | T_IDENT '.' T_IDENT '(' { st.expr.BeginCall($3, &$1); } call_arguments ')'
    { $$ = $1; $$.number = 1; st.expr.EndCall($3, &$1, false); }
  | T_NAMESPACE '.' T_IDENT '(' { st.expr.BeginCall($3, &$1); } call_arguments ')'
    { $$ = $1; $$.number = 2; st.expr.EndCall($3, &$1, true); }
  ;

call_arguments
  : %empty
  | argument_list
  ;

argument_list
  : argument { st.expr.EndArgument(); }
  | argument_list ',' argument { st.expr.EndArgument(); }
  ;

argument
  : expression
  | expression T_IDENT expression K_FROM expression opt_substring_for { st.expr.Placing($2); }
  | K_ALL value { st.expr.SqlOnly($1, kFirebird21Up); }
  | K_DISTINCT value { st.expr.SqlOnly($1, kFirebird21Up); }
  | '*' { st.expr.ClearLocal(); }
  ;

opt_over
  : %empty { $$.number = 0; }
  | K_OVER '(' window_spec ')' { $$ = $1; $$.number = 1; st.RemoveContextKeyword("PARTITION"); }
  | K_OVER T_IDENT { $$ = $1; $$.number = 1; st.RemoveContextKeyword("PARTITION"); }
  ;

window_spec
  : opt_partition opt_window_order opt_frame
  ;

opt_partition
  : %empty
  | K_PARTITION K_BY expression_list
  ;

opt_window_order
  : %empty
  | K_ORDER K_BY order_items
  ;

opt_frame
  : %empty
  | frame_word frame_extent
  | frame_word K_BETWEEN frame_bound K_AND frame_bound
  ;

frame_word
  : K_ROWS
  | T_IDENT { st.expr.ExpectWord($1, {"RANGE"}, "ROWS / RANGE"); }
  ;

frame_extent
  : K_UNBOUNDED T_IDENT { st.expr.ExpectWord($2, {"PRECEDING"}, "PRECEDING"); }
  | K_CURRENT K_ROW
  | value T_IDENT { st.expr.ExpectWord($2, {"PRECEDING"}, "PRECEDING"); }
  ;

frame_bound
  : K_UNBOUNDED T_IDENT { st.expr.ExpectWord($2, {"PRECEDING", "FOLLOWING"}, "PRECEDING / FOLLOWING"); }
  | K_CURRENT K_ROW
  | value T_IDENT { st.expr.ExpectWord($2, {"PRECEDING", "FOLLOWING"}, "PRECEDING / FOLLOWING"); }
  ;

/* Functions the server computes; their arguments are plain expressions here. */
sql_function
  : aggregate_word '(' opt_all_distinct aggregate_argument ')' opt_filter opt_over { $$ = $1; }
  | K_CAST '(' expression K_AS { st.expr.BeginCastType(); } data_type ')' { $$ = $1; st.expr.EndCastType(); }
  | K_UPPER '(' expression ')' { $$ = $1; st.expr.SqlFunction($1, "UPPER", 1); }
  | K_LOWER '(' expression ')' { $$ = $1; st.expr.SqlFunction($1, "LOWER", 1); }
  | K_EXTRACT '(' T_IDENT K_FROM expression ')' { $$ = $1; st.expr.DatePart($3); st.expr.Extract($1, $3); }
  | K_EXTRACT '(' date_part_word K_FROM expression ')' { $$ = $1; st.expr.Extract($1, $3); }
  | K_NULLIF '(' expression ',' expression ')' { $$ = $1; st.expr.SqlFunction($1, "NULLIF", 2); }
  | K_COALESCE '(' { st.expr.MarkSkippableArguments(); } expression_list ')' { $$ = $1; st.expr.Coalesce($1); }
  | K_IIF '(' expression ',' { st.expr.MarkSkippableArguments(); } expression ',' expression ')'
    { $$ = $1; st.expr.Iif($1); }
  | K_SUBSTRING '(' expression K_FROM expression opt_substring_for ')'
    { $$ = $1; st.expr.SqlFunction($1, "SUBSTRING", $6.number != 0 ? 3 : 2); }
  | K_TRIM '(' trim_side opt_trim_what K_FROM expression ')'
    { $$ = $1; st.expr.Trim($1, &$3, $4.number != 0 ? 2 : 1); }
  | K_TRIM '(' expression ')' { $$ = $1; st.expr.Trim($1, nullptr, 1); }
  | K_TRIM '(' expression K_FROM expression ')' { $$ = $1; st.expr.Trim($1, nullptr, 2); }
  | K_TRIM '(' trim_side expression ',' expression ')' { $$ = $1; st.expr.TrimListSide($3); }
  | K_TRIM '(' expression ',' expression ')' { $$ = $1; }
  | K_POSITION '(' expression ')' { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up | kYaffil); }
  | K_POSITION '(' value K_IN position_operand ')'
    { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up | kYaffil); st.expr.SqlFunction($1, "POSITION", 2); }
  | K_POSITION '(' expression ',' position_arguments ')'
    { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up | kYaffil);
      if ($5.number <= 2) st.expr.SqlFunction($1, "POSITION", static_cast<std::int32_t>($5.number) + 1); }
  | K_DATEADD '(' expression date_part_word K_TO expression ')' { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up); }
  | K_DATEADD '(' date_part_word ',' expression ',' expression ')' { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up); }
  | K_DATEDIFF '(' date_part_word K_FROM expression K_TO expression ')' { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up); }
  | K_DATEDIFF '(' date_part_word K_FROM expression K_FOR expression ')' { $$ = $1; st.Gate($1, kNoServer | kYaffil); }
  | K_DATEDIFF '(' date_part_word ',' expression ',' expression ')' { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up | kYaffil); }
  | K_LEFT '(' expression ',' expression ')'
    { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up); st.expr.SqlFunction($1, "LEFT", 2); }
  | K_RIGHT '(' expression ',' expression ')'
    { $$ = $1; st.Gate($1, kNoServer | kFirebird21Up); st.expr.SqlFunction($1, "RIGHT", 2); }
  | K_GEN_ID '(' T_IDENT ',' expression ')' { $$ = $1; st.expr.Generator($3); }
  | K_GEN_ID '(' T_IDENT ')' { $$ = $1; st.expr.Generator($3); st.Gate($1, kNoServer | kYaffil); }
  | T_IDENT K_VALUE K_FOR T_IDENT { $$ = $1; st.expr.NextValueFor($1, $4); }
  | K_NTH_VALUE '(' expression ',' expression ')' opt_from_first_last opt_over
    { $$ = $1; st.Gate($1, kNoServer | kFirebird30Up); }
  | hash_word crypt_paren { st.expr.BeginCryptCall($1); } expression crypt_clauses ')'
    { $$ = $1; st.expr.EndCryptCall(); st.Gate($1, kNoServer | kFirebird40); }
  | K_CASE case_expression K_END { $$ = $1; }
  | hash_word T_HASH_PAREN expression opt_using ')' { $$ = $1; }
  | hash_word T_CRYPT_HASH_PAREN expression opt_using ')' { $$ = $1; st.expr.CryptHashUsing($4, $5); }
  ;

hash_word
  : T_IDENT
  ;

crypt_paren
  : T_ENCRYPT_PAREN | T_RSA_CRYPT_PAREN | T_RSA_SIGN_PAREN | T_RSA_VERIFY_PAREN
  ;

/* USING, MODE, KEY, IV, counters, HASH, LPARAM, SIGNATURE and SALT_LENGTH, in any order. */
crypt_clauses
  : %empty
  | crypt_clauses crypt_clause
  ;

crypt_clause
  : K_USING T_IDENT
  | K_MODE T_IDENT
  | K_KEY value
  | K_IV value
  | K_CTR_BIG_ENDIAN
  | K_CTR_LITTLE_ENDIAN
  | K_CTR_LENGTH value
  | K_COUNTER value
  | T_HASH_ARG T_IDENT
  | K_LPARAM value
  | K_SIGNATURE value
  | K_SALT_LENGTH value
  ;

/* NTH_VALUE's FROM FIRST or FROM LAST. */
opt_from_first_last
  : %empty %prec LOWER_THAN_AS
  | K_FROM T_IDENT { st.expr.ExpectWord($2, {"FIRST", "LAST"}, "FIRST / LAST"); }
  | K_FROM K_FIRST
  | K_FROM K_LAST
  ;

opt_using
  : %empty { $$.number = 0; }
  | K_USING T_IDENT { $$ = $2; $$.number = 1; }
  ;

aggregate_word
  : K_COUNT | K_SUM | K_AVG | K_MIN | K_MAX
  ;

aggregate_argument
  : expression
  | expression T_IDENT expression K_FROM expression opt_substring_for { st.expr.Placing($2); }
  | '*'
  ;

opt_filter
  : %empty
  | K_FILTER '(' K_WHERE expression ')' { st.Gate($1, kFirebird40); }
  ;

date_part_word
  : K_YEAR | K_MONTH | K_DAY | K_HOUR | K_MINUTE | K_SECOND
  ;

/* `number` 1 when the length is given. */
opt_substring_for
  : %empty { $$.number = 0; }
  | K_FOR expression { $$ = $1; $$.number = 1; }
  ;

/* The arguments of POSITION after the first; `number` counts them. */
position_arguments
  : expression { $$ = $1; $$.number = 1; }
  | position_arguments ',' expression { $$ = $1; $$.number = $1.number + 1; }
  ;

trim_side
  : K_LEADING { $$ = $1; }
  | K_TRAILING { $$ = $1; }
  | K_BOTH { $$ = $1; }
  ;

/* `number` 1 when what to trim is given. */
opt_trim_what
  : %empty { $$.number = 0; }
  | value { $$ = $1; $$.number = 1; }
  ;

case_expression
  : value case_value_branches opt_case_else
  | case_condition_branches opt_case_else
  ;

case_value_branches
  : K_WHEN value K_THEN expression
  | case_value_branches K_WHEN value K_THEN expression
  ;

case_condition_branches
  : K_WHEN expression K_THEN expression
  | case_condition_branches K_WHEN expression K_THEN expression
  ;

opt_case_else
  : %empty
  | K_ELSE expression
  ;

expression_list
  : expression
  | expression_list ',' expression
  ;

opt_expression_list
  : %empty
  | expression_list
  ;

%%
