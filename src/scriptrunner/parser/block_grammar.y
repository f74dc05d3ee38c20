/* Grammar of block texts, PSQL module texts and EXECUTE BLOCK texts: top-level forms, module
   headers, parameters, options, declarations and data types, and the expressions of default
   values. Actions run at the reductions and fill the parse context through ParserState. */

%require "3.8"
%define api.pure full
%define api.prefix {qvs_block_}
/* The C++ side names the codes in qvs::BlockToken; the prefix keeps the two enums apart. */
%define api.token.prefix {TOK_}
%define parse.error simple
%parse-param {qvs::ParserState& st}
%lex-param {qvs::ParserState& st}

/* No rule uses the error token: the first syntax error ends the parse. Any shift/reduce or
   reduce/reduce conflict other than the count below fails the build. */
%expect 0

%code requires {
#include "scriptrunner/parser/parser_state.h"
#define QVS_BLOCK_STYPE qvs::BlockSemantic
}

%code {
#include "scriptrunner/parser/byte_code_stream.h"

namespace {
int qvs_block_lex(QVS_BLOCK_STYPE* value, qvs::ParserState& st) { return st.Lex(value); }
void qvs_block_error(qvs::ParserState& st, const char* /*message*/) { st.SyntaxError(); }
}  // namespace

/* The stack holds one entry more than the 4,096 the driver allows; the next push raises. */
#define YYINITDEPTH 4097
#define yyoverflow(...) st.Overflow(yystate)
}

/* Keywords and scanner tokens with the scanner's codes, from block_tokens.list. */
/* @BLOCK_TOKENS@ */

%left K_OR
%left K_AND
%precedence K_NOT
%nonassoc '=' '<' '>' T_LEQ T_GEQ T_NEQ T_NGT T_NLT K_IS
%left '+' '-'
%left '*' '/'
%left T_CONCAT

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
  ;

block_mode
  : %empty { st.SetBlockMode(); }
  ;

opt_block_name
  : %empty
  | T_IDENT { st.Current().own_name = st.Current().Normalize(st.Text($1)); }
  ;

trigger_verb
  : K_CREATE
  | K_CREATE K_OR K_ALTER
  ;

module_verb
  : trigger_verb
  | K_ALTER
  ;

/* ---- Triggers ---- */

trigger_name
  : T_IDENT
    {
      st.SetModuleName($1, qvs::kContextTrigger);
      if (st.Modern()) st.AddContextKeyword("MAPPING", 518);
    }
  ;

trigger_definition
  : K_FOR trigger_table opt_active table_trigger_type opt_position opt_sql_security module_body
  | opt_active K_ON database_event opt_position module_body
  | opt_active ddl_trigger_type opt_position module_body
  ;

trigger_table
  : T_IDENT { st.SetTriggerTable($1); }
  ;

table_trigger_type
  : dml_type { st.Current().trigger_type = $1.number; }
  ;

ddl_trigger_type
  : K_BEFORE ddl_events { st.FinishDdlTrigger(false); }
  | K_AFTER ddl_events { st.FinishDdlTrigger(true); }
  ;

opt_active
  : %empty
  | K_ACTIVE { st.Current().active = 1; }
  | K_INACTIVE { st.Current().active = 0; }
  ;

opt_dml_type
  : %empty
  | dml_type { st.Current().trigger_type = $1.number; }
  ;

dml_type
  : K_BEFORE dml_events { $$ = $1; $$.number = qvs::ParserState::DmlTriggerType(false, {static_cast<int>($2.number & 3), static_cast<int>(($2.number >> 2) & 3), static_cast<int>($2.number >> 4)}); }
  | K_AFTER dml_events { $$ = $1; $$.number = qvs::ParserState::DmlTriggerType(true, {static_cast<int>($2.number & 3), static_cast<int>(($2.number >> 2) & 3), static_cast<int>($2.number >> 4)}); }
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
  : K_CONNECT { st.Current().trigger_type = 8192; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  | K_DISCONNECT { st.Current().trigger_type = 8193; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  | K_TRANSACTION K_START { st.Current().trigger_type = 8194; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  | K_TRANSACTION K_COMMIT { st.Current().trigger_type = 8195; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  | K_TRANSACTION K_ROLLBACK { st.Current().trigger_type = 8196; st.Current().flags |= qvs::kCtxDatabaseTrigger; }
  ;

ddl_events
  : ddl_event
  | ddl_events K_OR ddl_event
  ;

ddl_event
  : ddl_verb ddl_object { st.AddDdlEvent(static_cast<int>($2.number + $1.number)); }
  | ddl_verb K_COLLATION
    {
      if ($1.number == 1) { st.SyntaxError(); YYABORT; }
      st.AddDdlEvent($1.number == 0 ? 37 : 38);
    }
  | ddl_verb K_CHARACTER K_SET
    {
      if ($1.number != 1) { st.SyntaxError(); YYABORT; }
      st.AddDdlEvent(39);
    }
  | ddl_verb K_PACKAGE K_BODY
    {
      if ($1.number == 1) { st.SyntaxError(); YYABORT; }
      st.AddDdlEvent($1.number == 0 ? 43 : 44);
    }
  | K_ANY K_DDL K_STATEMENT { st.AddDdlEvent(-1); }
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
  | K_POSITION T_INTEGER { st.SetPosition($2); }
  ;

opt_sql_security
  : %empty
  | T_IDENT T_IDENT T_IDENT
    {
      bool ok = true;
      st.SetSqlSecurity($1, $2, $3, ok);
      if (!ok) YYABORT;
    }
  ;

/* ---- Procedures, functions and packages ---- */

procedure_name
  : T_IDENT { st.SetModuleName($1, qvs::kContextProcedure); }
  ;

function_name
  : T_IDENT { st.SetModuleName($1, qvs::kContextFunction); }
  ;

package_name
  : T_IDENT { st.SetModuleName($1, qvs::kContextPackage); }
  ;

package_body_name
  : T_IDENT
    {
      st.RemoveContextKeyword("BODY");
      st.SetModuleName($1, qvs::kContextPackageBody);
    }
  ;

procedure_header
  : opt_input_params opt_output_params
  ;

function_header
  : opt_input_params K_RETURNS result_var data_type opt_deterministic
    { st.EndDeclaration(); }
  ;

result_var
  : %empty { st.DeclareResultVar(); }
  ;

opt_deterministic
  : %empty
  | K_DETERMINISTIC { st.Current().flags |= qvs::kCtxDeterministic; }
  ;

module_body
  : K_AS local_declarations compound_body
  | K_EXTERNAL T_IDENT T_STRING T_IDENT T_IDENT opt_external_body { st.SetExternal($3, $5); }
  ;

opt_external_body
  : %empty
  | K_AS T_STRING
  ;

package_headers
  : %empty
  | package_headers package_header
  ;

package_header
  : K_FUNCTION sub_function_name function_header ';' { st.CloseSubContext(true); }
  | K_PROCEDURE sub_procedure_name procedure_header ';' { st.CloseSubContext(true); }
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
  : ';' { st.CloseSubContext(true); }
  | module_body { st.CloseSubContext(false); } opt_semicolon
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
  : opt_input_params opt_output_params block_options K_AS local_declarations compound_body
  ;

block_options
  : %empty
  | block_options K_OPTION T_IDENT { st.SetBlockOption($3); }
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
  : variable_declaration { st.EndDeclaration(); }
  ;

/* ---- Declarations ---- */

local_declarations
  : %empty
  | local_declarations local_declaration { st.RemoveContextKeyword("NO"); }
  ;

local_declaration
  : K_DECLARE K_VARIABLE variable_declaration ';' { st.EndDeclaration(); }
  | K_DECLARE variable_declaration ';' { st.EndDeclaration(); }
  | K_DECLARE K_PROCEDURE sub_procedure_name procedure_header sub_routine_end
  | K_DECLARE K_FUNCTION sub_function_name function_header sub_routine_end
  | K_DECLARE K_QVSBLOCK sub_block_name block_body { st.CloseSubContext(false); } opt_semicolon
  ;

variable_declaration
  : variable_name data_type opt_not_null opt_collate opt_default opt_comment
  ;

variable_name
  : T_IDENT { st.DeclareVar($1); }
  ;

opt_not_null
  : %empty
  | K_NOT K_NULL { st.SetNotNull($1); }
  ;

opt_collate
  : %empty
  | K_COLLATE T_IDENT { st.SetCollate($1, $2); }
  ;

opt_default
  : %empty
  | K_DEFAULT default_start expression { st.EndDefault($3, -1); }
  | '=' default_start expression { st.EndDefault($3, -1); }
  | '=' default_start '?' { st.EndDefault($3, $3.start + $3.length); }
  | '=' default_start ':' T_IDENT { st.EndDefault($3, $4.start + $4.length); }
  ;

/* Marks the DEFAULT or "=" in front of it. */
default_start
  : %empty { st.BeginDefault($0); }
  ;

opt_comment
  : %empty
  | T_IDENT T_STRING { st.SetComment($1, $2); }
  ;

/* ---- Data types ---- */

data_type
  : base_type opt_charset
  ;

opt_charset
  : %empty
  | K_CHARACTER K_SET T_IDENT { st.SetCharset($3); }
  ;

base_type
  : K_SMALLINT { st.SetType($1, 7); }
  | K_INTEGER { st.SetType($1, 8); }
  | K_INT { st.SetType($1, 8); }
  | K_BIGINT { st.SetType($1, 16); }
  | K_INT128 { st.SetType($1, 26); }
  | exact_numeric
  | K_MONEY opt_money_scale { st.SetMoney($1, 5, $2.number); }
  | K_NMONEY opt_money_scale { st.SetMoney($1, 4, $2.number); }
  | K_DECFLOAT { st.SetDecFloat($1, 34); }
  | K_DECFLOAT '(' T_INTEGER ')' { st.SetDecFloat($1, $3.number); }
  | K_REAL { st.SetType($1, 10); }
  | K_FLOAT { st.SetType($1, 10); }
  | K_FLOAT '(' T_INTEGER ')' { st.SetFloat($1, $3.number); }
  | K_DOUBLE K_PRECISION { st.SetType($1, 27); }
  | K_LONG K_FLOAT { st.SetType($1, 27); }
  | character_type
  | K_BINARY opt_length { st.SetBinary($1, 14, $2.number); }
  | K_BINARY K_VARYING '(' T_INTEGER ')' { st.SetBinary($1, 37, $4.number); }
  | K_VARBINARY '(' T_INTEGER ')' { st.SetBinary($1, 37, $3.number); }
  | blob_type
  | K_BOOLEAN { st.SetType($1, 17); }
  | K_DATE { st.SetDate($1); }
  | K_TIME opt_time_zone { st.SetTime($1, false, $2.number == 1); }
  | K_TIMESTAMP opt_time_zone { st.SetTime($1, true, $2.number == 1); }
  | K_VARIANT { st.SetVariant($1); }
  | T_IDENT '(' enum_values ')' { st.SetEnum($1); }
  | T_IDENT '(' T_INTEGER ')'
    {
      bool ok = true;
      st.SetWordWithPrecision($1, $3.number, ok);
      if (!ok) YYABORT;
    }
  | T_IDENT { st.SetDomain($1); }
  | T_IDENT K_OF T_IDENT { st.SetTypeOf($1, $3); }
  | T_IDENT K_OF K_COLUMN T_IDENT '.' T_IDENT { st.SetTypeOfColumn($1, $4, $6); }
  ;

exact_numeric
  : numeric_word { st.SetExactNumeric($1, static_cast<int>($1.number), 0, 0, false); }
  | numeric_word '(' T_INTEGER ')'
    { st.SetExactNumeric($1, static_cast<int>($1.number), $3.number, 0, true); }
  | numeric_word '(' T_INTEGER ',' T_INTEGER ')'
    { st.SetExactNumeric($1, static_cast<int>($1.number), $3.number, $5.number, true); }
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
  : char_word opt_length { st.SetChar($1, 14, $2.number, $1.number == 1); }
  | char_word K_VARYING '(' T_INTEGER ')' { st.SetChar($1, 37, $4.number, $1.number == 1); }
  | K_VARCHAR '(' T_INTEGER ')' { st.SetChar($1, 37, $3.number, false); }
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
    { st.SetBlob($1, $3.number, $2.text != -1 ? &$2 : nullptr); }
  | K_BLOB '(' T_INTEGER ')' { st.SetBlob($1, $3.number, nullptr); }
  | K_BLOB '(' T_INTEGER ',' blob_sub_type ')' { st.SetBlob($1, $3.number, &$5); }
  | K_BLOB '(' ',' blob_sub_type ')' { st.SetBlob($1, 80, &$4); }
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
  : T_STRING { st.AddEnumValue($1); }
  | enum_values ',' T_STRING { st.AddEnumValue($3); }
  ;

/* ---- Bodies ---- */

compound_body
  : K_BEGIN statements K_END
  ;

/* The statements of a body. */
statements
  : %empty
  ;

/* ---- Expressions ---- */

expression
  : expression K_OR expression { $$ = $1; st.EmitOperator(qvs::oprOr); }
  | expression K_AND expression { $$ = $1; st.EmitOperator(qvs::oprAnd); }
  | K_NOT expression { $$ = $1; st.EmitOperator(qvs::oprNot); }
  | expression '=' expression { $$ = $1; st.EmitOperator(qvs::oprEqual); }
  | expression '<' expression { $$ = $1; st.EmitOperator(qvs::oprLess); }
  | expression '>' expression { $$ = $1; st.EmitOperator(qvs::oprGreater); }
  | expression T_LEQ expression { $$ = $1; st.EmitOperator(qvs::oprLessEqual); }
  | expression T_GEQ expression { $$ = $1; st.EmitOperator(qvs::oprGreaterEqual); }
  | expression T_NEQ expression { $$ = $1; st.EmitOperator(qvs::oprNotEqual); }
  | expression T_NLT expression { $$ = $1; st.EmitOperator(qvs::oprNotLess); }
  | expression T_NGT expression { $$ = $1; st.EmitOperator(qvs::oprNotGreater); }
  | expression K_IS K_NULL { $$ = $1; st.EmitOperator(qvs::oprIsNull); }
  | expression K_IS K_NOT K_NULL { $$ = $1; st.EmitOperator(qvs::oprIsNotNull); }
  | expression '+' expression { $$ = $1; st.EmitOperator(qvs::oprAdd); }
  | expression '-' expression { $$ = $1; st.EmitOperator(qvs::oprSubtract); }
  | expression '*' expression { $$ = $1; st.EmitOperator(qvs::oprMultiply); }
  | expression '/' expression { $$ = $1; st.EmitOperator(qvs::oprDivide); }
  | expression T_CONCAT expression { $$ = $1; st.EmitOperator(qvs::oprConcat); }
  | '-' expression %prec '-' { $$ = $1; st.EmitOperator(qvs::oprNegate); }
  | '+' expression %prec '+' { $$ = $1; st.EmitOperator(qvs::oprPlus); }
  | primary
  ;

primary
  : T_INTEGER { st.EmitInteger($1); }
  | T_NUMERIC { st.EmitNumeric($1); }
  | T_STRING { st.EmitString($1); }
  | K_NULL { st.EmitOpcode(qvs::opNull); }
  | K_TRUE { st.EmitOpcode(qvs::opTrue); }
  | K_FALSE { st.EmitOpcode(qvs::opFalse); }
  | K_UNKNOWN { st.EmitOpcode(qvs::opNull); }
  | K_ROW_COUNT { st.EmitOpcode(qvs::opRowCount); }
  | K_ROWS_AFFECTED { st.EmitOpcode(qvs::opRowCount); }
  | T_IDENT { st.EmitName($1); }
  | '(' expression ')' { $$ = $1; }
  ;

%%
