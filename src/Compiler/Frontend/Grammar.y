// The script grammar: 450 rules, LALR(1), built into the parser engine by
// bison. Every rule's action hands its values to one translator (the
// expression, statement and declaration translators) or to one parser helper
// (Parser.h, GrammarActions.h); an empty nonterminal inside a rule runs its
// action before the rest of the rule is read, reading the values before it
// as $0, $-1 and so on. Token numbers are the lexer's (LexerTokens.def); the
// table at the end of the file checks every one of them.
%code top {
#include "Compiler/Frontend/Lexer.h"

// The lexer owns yylval. The parser keeps the lookahead's value in its own
// slot, taken when the token is read: actions that peek ahead through the
// lexer (conditional compilation) may change yylval while a lookahead is held.
static SemBase* LexerTokenValue() { return yylval; }
#define yylval gGrammarLookaheadValue
}

%code requires {
class SemBase;
}

%code {
#include "Compiler/Frontend/DeclarationTranslators.h"
#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/Frontend/GrammarActions.h"
#include "Compiler/Frontend/Parser.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/InterRep.h"
#include "Compiler/SemBase.h"

// The engine runs inside yyparse (Parser.cpp), which restores the scopes.
#define yyparse RunGrammarTables

static int yylex() {
  int token = GetToken();
  yylval = LexerTokenValue();
  return token;
}

// Fixed stacks of kParserStackDepth entries: the engine never allocates, and
// the push that fills the last entry reports the overflow.
#define YYINITDEPTH kParserStackDepth
#define YYMAXDEPTH kParserStackDepth
static_assert(YYINITDEPTH == kParserStackDepth && YYMAXDEPTH == kParserStackDepth,
              "the statement-list marks are bounded by the engine's stack depth");

// The engine's own messages, in the words yyerror expects.
#define YY_(message) GrammarMessage(message)

// The progress check of the actions that run it: true ends the parse with 1.
#define STOP_IF_ASKED() \
  do {                  \
    if (CheckDelegate()) YYABORT; \
  } while (0)
}

%define api.value.type {SemBase*}
%define api.token.prefix {TOK_}
%expect 1
%start program

%token If 258 Sub 259 Function 260 Until 261 As 262 End 263
%token Mod 264 Dim 265 Then 266 Else 267 While 268 Wend 269
%token Raise 270 For 271 Exception 272 Array 273 Of 274 Not 275
%token GoTo 276 And 277 Or 278 Nil 279 Rem 280 Next 281
%token ElseIf 282 To 283 True 284 False 285 ByRef 286 New 287
%token Select 288 Case 289 Return 290 Self 291 Do 292 Loop 293
%token Exit 294 Redim 295 DownTo 296 Step 297 IsA 298 Me 299
%token HashPragma 300 HashBad 301 HashTag 302 ByVal 303 Optional 304 Extends 305
%token Assigns 306 Const 307 HashIf 308 HashElse 309 HashEndIf 310 Declare 311
%token Class 312 Object 313 Interface 314 Implements 315 Inherits 316 Property 317
%token Public 318 Private 319 Protected 320 Shared 321 Namespace 322 Module 323
%token Static 324 Event 325 Handles 326 Each 327 In 328 Catch 329
%token Try 330 Finally 331 Super 332 Lib 333 Inline68k 334 Is 335
%token Call 336 AddressOf 337 Delegate 338 ParamArray 339 HashElseIf 340 Soft 341
%token Continue 342 With 343 Structure 344 Enum 345 RaiseEvent 346 Xor 347
%token Global 348 SHIFT_LEFT 349 SHIFT_RIGHT 350 IDENTIFIER 351 INTEGER_LITERAL 352 STRING_LITERAL 353
%token ASSIGN 354 GE 355 LE 356 NE 357 UNUSED_358 358 UNUSED_359 359
%token FLOAT_LITERAL 360 EOL 361 UNTERMINATED_STRING 362 COLOR_LITERAL 363 LINE_CONTINUATION 364

%left Or Xor
%left And
%left SHIFT_LEFT SHIFT_RIGHT
%left '=' '<' '>' GE LE NE Is
%left '+' '-'
%left '*' '/' '\\' Mod
%precedence PREFIX
%right '^'
%precedence IsA

%%

program
  : %empty
      { CompileProgram(nullptr); $$ = nullptr; }  /* 1 */
  | top_level_items
      { CompileProgram($1); $$ = $1; }  /* 2 */
  ;

top_level_item
  : sub_method  /* 3 */
  | function_method  /* 4 */
  | class_definition  /* 5 */
  | interface_definition  /* 6 */
  | module_definition  /* 7 */
  | statement  /* 8 */
  ;

top_level_items
  : top_level_item  /* 9 */
  | top_level_items top_level_item
      { $$ = ConcatList($1, $2); }  /* 10 */
  ;

sub_scope
  : %empty
      { $$ = OpenMethodScope($-1, $-3);  /* in rule 13 */ }  /* 11 */
  ;

sub_prolog
  : %empty
      { CompileFunction($-7, $-6, $-3, nullptr, $-1, $-9); $$ = nullptr;  /* in rule 13 */ }  /* 12 */
  ;

sub_method
  : opt_shared Sub method_name opt_alias sub_scope '(' parameter_list ')' opt_handles EOL sub_prolog method_body End Sub EOL
      { $$ = CompileEndFunction($3, $5, $7, $9, $12); STOP_IF_ASKED(); }  /* 13 */
  ;

function_scope
  : %empty
      { $$ = OpenMethodScope($-1, $-3);  /* in rule 16 */ }  /* 14 */
  ;

function_prolog
  : %empty
      { CompileFunction($-9, $-8, $-5, $-2, $-1, $-11); $$ = nullptr;  /* in rule 16 */ }  /* 15 */
  ;

function_method
  : opt_shared Function method_name opt_alias function_scope '(' parameter_list ')' As type_spec opt_handles EOL function_prolog method_body End Function EOL
      { $$ = CompileEndFunction($3, $5, $7, $11, $14); STOP_IF_ASKED(); }  /* 16 */
  ;

method_name
  : IDENTIFIER  /* 17 */
  | Property
      { $$ = KeywordNode("Property"); }  /* 18 */
  ;

method_body
  : opt_statements catch_blocks opt_finally_block
      { $$ = ConcatCode(ConcatCode($1, $2), $3); }  /* 19 */
  ;

type_spec
  : type_name  /* 20 */
  | type_name array_dims
      { $$ = ArrayType($1, $2); }  /* 21 */
  ;

opt_event_type
  : %empty
      { $$ = nullptr;  /* in rule 160 */ }  /* 22 */
  | As type_spec
      { $$ = $2;  /* in rule 160 */ }  /* 23 */
  ;

type_name
  : type_namespace IDENTIFIER
      { $$ = CompileType($1, $2); }  /* 24 */
  | Object
      { $$ = BasicType(kTok_Object); }  /* 25 */
  | Class
      { $$ = BasicType(kTok_Class); }  /* 26 */
  ;

type_namespace
  : %empty
      { $$ = nullptr;  /* in rule 24 */ }  /* 27 */
  | type_namespace IDENTIFIER '.'
      { $$ = ConcatList($1, $2);  /* in rule 24 */ }  /* 28 */
  ;

array_dims
  : '(' array_dim_commas ')'
      { $$ = ArrayRank($2); }  /* 29 */
  ;

array_dim_commas
  : %empty
      { $$ = nullptr;  /* in rule 29 */ }  /* 30 */
  | array_dim_commas ','
      { $$ = ConcatList($1, OneNode());  /* in rule 29 */ }  /* 31 */
  ;

param_type
  : As type_name
      { $$ = $2; }  /* 32 */
  | array_dims As type_name
      { $$ = ArrayType($3, $1); }  /* 33 */
  ;

param_modifier
  : ByVal
      { $$ = KeywordNode("BYVAL"); }  /* 34 */
  | ByRef
      { $$ = KeywordNode("BYREF"); }  /* 35 */
  | Assigns
      { $$ = KeywordNode("ASSIGNS"); }  /* 36 */
  | Extends
      { $$ = KeywordNode("EXTENDS"); }  /* 37 */
  | ParamArray
      { $$ = KeywordNode("PARAMARRAY"); }  /* 38 */
  | Optional
      { $$ = KeywordNode("OPTIONAL"); }  /* 39 */
  ;

param_modifiers
  : %empty
      { $$ = nullptr;  /* in rule 41 */ }  /* 40 */
  | param_modifiers param_modifier
      { $$ = ConcatList($1, $2);  /* in rule 41 */ }  /* 41 */
  ;

opt_param_default
  : %empty
      { $$ = nullptr;  /* in rule 44 */ }  /* 42 */
  | '=' constant_value
      { $$ = $2;  /* in rule 44 */ }  /* 43 */
  ;

parameter
  : param_modifiers declared_name param_type opt_param_default
      { $$ = CompileParameter($1, $2, $3, $4); }  /* 44 */
  ;

parameter_list
  : %empty
      { $$ = nullptr;  /* in rule 13 */ }  /* 45 */
  | parameter  /* 46 */
  | parameter_list ',' parameter
      { $$ = ConcatSemBase($1, $3);  /* in rule 13 */ }  /* 47 */
  ;

catch_blocks
  : %empty
      { $$ = nullptr;  /* in rule 19 */ }  /* 48 */
  | catch_blocks catch_block
      { $$ = ConcatCode($1, $2);  /* in rule 19 */ }  /* 49 */
  ;

catch_block
  : catch_keyword EOL block
      { $$ = CompileExceptionBlock($3, nullptr, nullptr); }  /* 50 */
  ;

catch_variable
  : %empty
      { $$ = DeclareCatchVariable($-1);  /* in rule 52 */ }  /* 51 */
  ;

catch_block
  : catch_keyword IDENTIFIER EOL catch_variable block
      { $$ = CompleteCatchBlock($5, $4, nullptr); }  /* 52 */
  ;

catch_typed_variable
  : %empty
      { $$ = DeclareTypedCatchVariable($-3, $-1);  /* in rule 54 */ }  /* 53 */
  ;

catch_block
  : catch_keyword IDENTIFIER As type_name EOL catch_typed_variable block
      { $$ = CompleteCatchBlock($7, $6, $4); }  /* 54 */
  ;

catch_keyword
  : Exception  /* 55 */
  | Catch  /* 56 */
  ;

finally_block
  : Finally EOL block
      { $$ = CompileFinallyBlock($3); }  /* 57 */
  ;

opt_finally_block
  : %empty
      { $$ = nullptr;  /* in rule 19 */ }  /* 58 */
  | finally_block  /* 59 */
  ;

declared_name
  : IDENTIFIER  /* 60 */
  | Me
      { $$ = DeclaredMeName(); }  /* 61 */
  | reserved_name
      { $$ = DeclaredReservedName(); }  /* 62 */
  ;

reserved_name
  : Catch  /* 63 */
  | Each  /* 64 */
  | Finally  /* 65 */
  | In  /* 66 */
  | Lib  /* 67 */
  | Super  /* 68 */
  | Try  /* 69 */
  | Call  /* 70 */
  | Object  /* 71 */
  | AddressOf  /* 72 */
  | Delegate  /* 73 */
  ;

variable_declarator
  : declared_name opt_array_bounds
      { $$ = ConcatList($1, $2); }  /* 74 */
  ;

variable_declarators
  : variable_declarator  /* 75 */
  | variable_declarators ',' variable_declarator
      { $$ = ConcatList($1, $3); }  /* 76 */
  ;

array_bounds
  : %empty
      { $$ = MinusOneNode();  /* in rule 80 */ }  /* 77 */
  | expression_list  /* 78 */
  ;

opt_array_bounds
  : %empty
      { $$ = nullptr;  /* in rule 74 */ }  /* 79 */
  | '(' array_bounds ')'
      { $$ = $2;  /* in rule 74 */ }  /* 80 */
  ;

constant_value
  : INTEGER_LITERAL  /* 81 */
  | FLOAT_LITERAL  /* 82 */
  | '-' INTEGER_LITERAL
      { $$ = CompileNegation($2); }  /* 83 */
  | '-' FLOAT_LITERAL
      { $$ = CompileNegation($2); }  /* 84 */
  | COLOR_LITERAL  /* 85 */
  | STRING_LITERAL  /* 86 */
  | True  /* 87 */
  | False  /* 88 */
  | IDENTIFIER
      { $$ = CompileConstVal($1); STOP_IF_ASKED(); }  /* 89 */
  | Nil
      { $$ = NilNode(); }  /* 90 */
  ;

const_statement
  : Const IDENTIFIER '=' constant_value EOL
      { $$ = CompileConst($2, $4); }  /* 91 */
  ;

dim_clause
  : variable_declarators As type_name
      { $$ = CompileDeclaration($1, $3, nullptr); }  /* 92 */
  | variable_declarators As New type_name opt_paren_list
      { $$ = CompileNewObjectDeclaration($1, $4, $5); }  /* 93 */
  | variable_declarators As type_name '=' expression
      { $$ = CompileDeclaration($1, $3, $5); }  /* 94 */
  ;

dim_clauses
  : dim_clause  /* 95 */
  | dim_clauses ',' dim_clause
      { $$ = ConcatCode($1, $3); }  /* 96 */
  ;

dim_body
  : dim_clauses
      { $$ = FilterTemporaryVariables($1); }  /* 97 */
  ;

dim_statement
  : Dim dim_body EOL
      { $$ = CompileDebugEntry($2); }  /* 98 */
  ;

static_mode
  : %empty
      { EnterStaticStorageMode(); $$ = nullptr;  /* in rule 100 */ }  /* 99 */
  ;

dim_statement
  : Static static_mode dim_body EOL
      { $$ = CompileStaticDeclaration($3); }  /* 100 */
  ;

soft_mode
  : %empty
      { EnterWeakDeclarationMode(); $$ = nullptr;  /* in rule 102 */ }  /* 101 */
  ;

declare_statement
  : Soft soft_mode Declare external_method EOL
      { $$ = $4; }  /* 102 */
  | Declare external_method EOL
      { $$ = $2; }  /* 103 */
  ;

external_sub_scope
  : %empty
      { OpenNamedMethodScope($0); $$ = nullptr;  /* in rule 105 */ }  /* 104 */
  ;

external_method
  : Sub IDENTIFIER external_sub_scope Lib library_spec opt_alias opt_external_parameters opt_inline68k
      { $$ = CompleteExternDeclaration($2, $5, $6, $7, nullptr); }  /* 105 */
  ;

external_function_scope
  : %empty
      { OpenNamedMethodScope($0); $$ = nullptr;  /* in rule 107 */ }  /* 106 */
  ;

external_method
  : Function IDENTIFIER external_function_scope Lib library_spec opt_alias opt_external_parameters external_return_type opt_inline68k
      { $$ = CompleteExternDeclaration($2, $5, $6, $7, $8); }  /* 107 */
  ;

library_spec
  : STRING_LITERAL  /* 108 */
  | IDENTIFIER
      { $$ = CompileExternLib($1); }  /* 109 */
  ;

opt_alias
  : %empty
      { $$ = nullptr;  /* in rule 13 */ }  /* 110 */
  | IDENTIFIER STRING_LITERAL
      { $$ = CompileExternAlias($1, $2);  /* in rule 13 */ }  /* 111 */
  ;

opt_external_parameters
  : %empty
      { $$ = nullptr;  /* in rule 105 */ }  /* 112 */
  | '(' parameter_list ')'
      { $$ = $2;  /* in rule 105 */ }  /* 113 */
  ;

external_return_type
  : %empty
      { $$ = ReportMissingReturnType();  /* in rule 107 */ }  /* 114 */
  | As type_spec
      { $$ = $2;  /* in rule 107 */ }  /* 115 */
  ;

opt_inline68k
  : %empty
      { $$ = nullptr;  /* in rule 105 */ }  /* 116 */
  | inline68k_clause  /* 117 */
  ;

inline68k_clause
  : Inline68k '(' STRING_LITERAL ')'
      { $$ = nullptr; }  /* 118 */
  ;

class_begin
  : %empty
      { $$ = CompileClass($-1);  /* in rule 120 */ }  /* 119 */
  ;

class_definition
  : Class IDENTIFIER EOL class_begin opt_class_members End Class EOL
      { $$ = CompileEndClass($2, $4, $5); }  /* 120 */
  ;

opt_class_members
  : %empty
      { $$ = nullptr;  /* in rule 120 */ }  /* 121 */
  | class_members  /* 122 */
  ;

class_members
  : class_member  /* 123 */
  | class_members class_member
      { $$ = ConcatList($1, $2); }  /* 124 */
  ;

class_member
  : access_scope member_declaration
      { $$ = $2; }  /* 125 */
  | inherits_clause  /* 126 */
  | implements_clause  /* 127 */
  ;

member_declaration
  : property_declaration  /* 128 */
  | const_statement  /* 129 */
  | sub_method  /* 130 */
  | function_method  /* 131 */
  | event_declaration  /* 132 */
  | declare_statement  /* 133 */
  ;

property_declaration
  : simple_property  /* 134 */
  | property_block  /* 135 */
  ;

opt_property_default
  : %empty
      { $$ = nullptr;  /* in rule 138 */ }  /* 136 */
  | '=' constant_value
      { $$ = $2;  /* in rule 138 */ }  /* 137 */
  ;

simple_property
  : opt_shared opt_dim declared_name opt_array_bounds As type_name opt_property_default EOL
      { $$ = CompleteSimpleProperty($3, $4, $6, $7, $1); }  /* 138 */
  ;

property_block_begin
  : %empty
      { $$ = CompilePropertyBlock($-3);  /* in rule 140 */ }  /* 139 */
  ;

property_block
  : opt_shared Property IDENTIFIER As type_name EOL property_block_begin property_accessors End Property EOL
      { $$ = CompileEndPropertyBlock($3, $8); }  /* 140 */
  ;

property_accessors
  : %empty
      { $$ = nullptr;  /* in rule 140 */ }  /* 141 */
  | property_accessors property_accessor
      { $$ = ConcatSemBase($1, $2);  /* in rule 140 */ }  /* 142 */
  ;

property_accessor_begin
  : %empty
      { $$ = CompilePropertyAccessor($-1);  /* in rule 144 */ }  /* 143 */
  ;

property_accessor
  : IDENTIFIER EOL property_accessor_begin method_body End IDENTIFIER EOL
      { $$ = CompileEndPropertyAccessor($1, $6, $3, $4); STOP_IF_ASKED(); }  /* 144 */
  ;

access_scope
  : %empty
      { CompileScope(kTok_Public); $$ = nullptr;  /* in rule 125 */ }  /* 145 */
  | Global
      { $$ = CompileScope(kTok_Global);  /* in rule 125 */ }  /* 146 */
  | Public
      { $$ = CompileScope(kTok_Public);  /* in rule 125 */ }  /* 147 */
  | Private
      { $$ = CompileScope(kTok_Private);  /* in rule 125 */ }  /* 148 */
  | Protected
      { $$ = CompileScope(kTok_Protected);  /* in rule 125 */ }  /* 149 */
  ;

opt_shared
  : %empty
      { $$ = nullptr;  /* in rule 13 */ }  /* 150 */
  | Shared
      { $$ = KeywordNode("SHARED");  /* in rule 13 */ }  /* 151 */
  ;

opt_dim
  : %empty
      { $$ = nullptr;  /* in rule 138 */ }  /* 152 */
  | Dim
      { $$ = nullptr;  /* in rule 138 */ }  /* 153 */
  ;

inherits_clause
  : Inherits type_name EOL
      { $$ = CompileInheritsLine($2); }  /* 154 */
  ;

implements_clause
  : Implements type_name EOL
      { $$ = CompileImplements($2); }  /* 155 */
  ;

opt_handles
  : %empty
      { $$ = nullptr;  /* in rule 13 */ }  /* 156 */
  | Handles Event
      { $$ = TrueNode();  /* in rule 13 */ }  /* 157 */
  | Handles IDENTIFIER
      { $$ = $2;  /* in rule 13 */ }  /* 158 */
  ;

event_scope
  : %empty
      { OpenNamedMethodScope($0); $$ = nullptr;  /* in rule 160 */ }  /* 159 */
  ;

event_declaration
  : Event IDENTIFIER event_scope '(' parameter_list ')' opt_event_type EOL
      { $$ = CompleteEvent($2, $5, $7); }  /* 160 */
  ;

interface_begin
  : %empty
      { $$ = OpenInterfaceScope($-1);  /* in rule 162 */ }  /* 161 */
  ;

interface_definition
  : Interface IDENTIFIER EOL interface_begin opt_interface_members End Interface EOL
      { $$ = CompleteInterface($2, $4); }  /* 162 */
  ;

opt_interface_members
  : %empty
      { $$ = nullptr;  /* in rule 162 */ }  /* 163 */
  | interface_members  /* 164 */
  ;

interface_members
  : interface_member  /* 165 */
  | interface_members interface_member
      { $$ = ConcatList($1, $2); }  /* 166 */
  ;

interface_member
  : method_signature  /* 167 */
  | inherits_clause  /* 168 */
  ;

method_signature
  : sub_signature  /* 169 */
  | function_signature  /* 170 */
  ;

sub_signature_scope
  : %empty
      { OpenNamedMethodScope($0); $$ = nullptr;  /* in rule 172 */ }  /* 171 */
  ;

sub_signature
  : Sub method_name sub_signature_scope '(' parameter_list ')' EOL
      { $$ = CloseSignatureScope($2); }  /* 172 */
  ;

function_signature_scope
  : %empty
      { OpenNamedMethodScope($0); $$ = nullptr;  /* in rule 174 */ }  /* 173 */
  ;

function_signature
  : Function method_name function_signature_scope '(' parameter_list ')' As type_spec EOL
      { $$ = CloseSignatureScope($2); }  /* 174 */
  ;

opt_structure_fields
  : %empty
      { $$ = nullptr;  /* in rule 186 */ }  /* 175 */
  | structure_fields  /* 176 */
  ;

structure_fields
  : structure_field  /* 177 */
  | structure_fields structure_field
      { $$ = ConcatList($1, $2); }  /* 178 */
  ;

structure_field
  : IDENTIFIER opt_field_dim As type_name opt_string_size EOL
      { $$ = CompileStructureField($1, $2, $4, $5); }  /* 179 */
  ;

opt_field_dim
  : %empty
      { $$ = nullptr;  /* in rule 179 */ }  /* 180 */
  | field_dim  /* 181 */
  ;

field_dim
  : '(' INTEGER_LITERAL ')'
      { $$ = $2; }  /* 182 */
  ;

opt_string_size
  : %empty
      { $$ = nullptr;  /* in rule 179 */ }  /* 183 */
  | '*' INTEGER_LITERAL
      { $$ = $2;  /* in rule 179 */ }  /* 184 */
  ;

structure_begin
  : %empty
      { $$ = CompileStructure($-1);  /* in rule 186 */ }  /* 185 */
  ;

structure_definition
  : Structure IDENTIFIER EOL structure_begin opt_structure_fields End Structure EOL
      { $$ = CompileEndStructure($2, $4, $5); }  /* 186 */
  ;

opt_enum_values
  : %empty
      { $$ = nullptr;  /* in rule 198 */ }  /* 187 */
  | enum_values  /* 188 */
  ;

enum_values
  : enum_value  /* 189 */
  | enum_values enum_value
      { $$ = ConcatList($1, $2); }  /* 190 */
  ;

enum_value
  : IDENTIFIER opt_enum_initializer EOL
      { $$ = CompileEnumValue($1, $2); }  /* 191 */
  ;

opt_enum_initializer
  : %empty
      { $$ = nullptr;  /* in rule 191 */ }  /* 192 */
  | '=' constant_value
      { $$ = $2;  /* in rule 191 */ }  /* 193 */
  | ASSIGN constant_value
      { $$ = $2;  /* in rule 191 */ }  /* 194 */
  ;

opt_enum_type
  : %empty
      { $$ = nullptr;  /* in rule 198 */ }  /* 195 */
  | As type_name
      { $$ = $2;  /* in rule 198 */ }  /* 196 */
  ;

enum_begin
  : %empty
      { $$ = CompileEnum($-2, $-1);  /* in rule 198 */ }  /* 197 */
  ;

enum_definition
  : Enum IDENTIFIER opt_enum_type EOL enum_begin opt_enum_values End Enum EOL
      { $$ = CompleteEnum($2); }  /* 198 */
  ;

delegate_declaration
  : Delegate method_signature
      { $$ = CompileDelegate($2); }  /* 199 */
  ;

module_begin
  : %empty
      { $$ = CompileModule($-1);  /* in rule 201 */ }  /* 200 */
  ;

module_definition
  : Module IDENTIFIER EOL module_begin opt_module_members End Module EOL
      { $$ = CompileEndModule($4, $5); }  /* 201 */
  ;

opt_module_members
  : %empty
      { $$ = nullptr;  /* in rule 201 */ }  /* 202 */
  | module_members  /* 203 */
  ;

module_members
  : module_member  /* 204 */
  | module_members module_member
      { $$ = ConcatList($1, $2); }  /* 205 */
  ;

module_member
  : access_scope module_member_declaration
      { $$ = $2; }  /* 206 */
  ;

module_member_declaration
  : module_definition  /* 207 */
  | class_definition  /* 208 */
  | interface_definition  /* 209 */
  | structure_definition  /* 210 */
  | enum_definition  /* 211 */
  | delegate_declaration  /* 212 */
  | sub_method  /* 213 */
  | function_method  /* 214 */
  | property_declaration  /* 215 */
  | const_statement  /* 216 */
  | declare_statement  /* 217 */
  ;

class_expression
  : Class type_name
      { $$ = CompileClassReference($2); }  /* 218 */
  | Class Of reference
      { $$ = CompileLookupClassOfExpression($3); }  /* 219 */
  ;

expression
  : INTEGER_LITERAL
      { STOP_IF_ASKED(); }  /* 220 */
  | FLOAT_LITERAL
      { STOP_IF_ASKED(); }  /* 221 */
  | STRING_LITERAL
      { $$ = CompileStringLiteral($1); STOP_IF_ASKED(); }  /* 222 */
  | True
      { STOP_IF_ASKED(); }  /* 223 */
  | False
      { STOP_IF_ASKED(); }  /* 224 */
  | COLOR_LITERAL
      { STOP_IF_ASKED(); }  /* 225 */
  | Nil
      { $$ = NilNode(); }  /* 226 */
  | reference
      { STOP_IF_ASKED(); }  /* 227 */
  | expression And expression
      { $$ = CompileAnd($1, $3); STOP_IF_ASKED(); }  /* 228 */
  | expression Or expression
      { $$ = CompileOr($1, $3); STOP_IF_ASKED(); }  /* 229 */
  | expression '>' expression
      { $$ = CompileBinop($1, '>', $3); STOP_IF_ASKED(); }  /* 230 */
  | expression '<' expression
      { $$ = CompileBinop($1, '<', $3); STOP_IF_ASKED(); }  /* 231 */
  | expression '=' expression
      { $$ = CompileBinop($1, '=', $3); STOP_IF_ASKED(); }  /* 232 */
  | expression GE expression
      { $$ = CompileBinop($1, kOpGE, $3); STOP_IF_ASKED(); }  /* 233 */
  | expression LE expression
      { $$ = CompileBinop($1, kOpLE, $3); STOP_IF_ASKED(); }  /* 234 */
  | expression NE expression
      { $$ = CompileBinop($1, kOpNE, $3); STOP_IF_ASKED(); }  /* 235 */
  | expression '+' expression
      { $$ = CompileBinop($1, '+', $3); STOP_IF_ASKED(); }  /* 236 */
  | expression '-' expression
      { $$ = CompileBinop($1, '-', $3); STOP_IF_ASKED(); }  /* 237 */
  | expression '*' expression
      { $$ = CompileBinop($1, '*', $3); STOP_IF_ASKED(); }  /* 238 */
  | expression '/' expression
      { $$ = CompileBinop($1, '/', $3); STOP_IF_ASKED(); }  /* 239 */
  | expression '\\' expression
      { $$ = CompileBinop($1, '\\', $3); STOP_IF_ASKED(); }  /* 240 */
  | expression Mod expression
      { $$ = CompileBinop($1, kOpMod, $3); STOP_IF_ASKED(); }  /* 241 */
  | expression '^' expression
      { $$ = CompileBinop($1, '^', $3); STOP_IF_ASKED(); }  /* 242 */
  | expression Xor expression
      { $$ = CompileXor($1, $3); STOP_IF_ASKED(); }  /* 243 */
  | expression SHIFT_LEFT expression
      { $$ = CompileBitwiseOperation($1, $3, TacOpcode::BitShiftLeft); STOP_IF_ASKED(); }  /* 244 */
  | expression SHIFT_RIGHT expression
      { $$ = CompileBitwiseOperation($1, $3, TacOpcode::BitShiftRight); STOP_IF_ASKED(); }  /* 245 */
  | expression Is expression
      { $$ = CompileIs($1, $3); STOP_IF_ASKED(); }  /* 246 */
  | '-' expression %prec PREFIX
      { $$ = CompileNegation($2); STOP_IF_ASKED(); }  /* 247 */
  | Not expression %prec PREFIX
      { $$ = CompileNot($2); STOP_IF_ASKED(); }  /* 248 */
  | expression IsA type_name
      { $$ = CompileIsA($1, $3); }  /* 249 */
  | New type_name opt_paren_list
      { $$ = CompileNew($2, $3, true); }  /* 250 */
  | class_expression
      { STOP_IF_ASKED(); }  /* 251 */
  | paren_list
      { STOP_IF_ASKED(); }  /* 252 */
  | addressof_expression
      { STOP_IF_ASKED(); }  /* 253 */
  | raise_event_expression
      { STOP_IF_ASKED(); }  /* 254 */
  | UNTERMINATED_STRING
      { $$ = ReportUnterminatedString($1); STOP_IF_ASKED(); }  /* 255 */
  ;

reference
  : IDENTIFIER opt_paren_list
      { $$ = CompileLookup($1, $2, nullptr, kRequireFunctionResult, kNameNotFound, false); }  /* 256 */
  | reference '.' IDENTIFIER opt_paren_list
      { $$ = CompileScopeLookup($1, $3, $4, nullptr, kRequireFunctionResult); }  /* 257 */
  | Self
      { $$ = CompileSelf(); }  /* 258 */
  | Me
      { $$ = CompileMe(); }  /* 259 */
  | Super
      { $$ = CompileSuper(); }  /* 260 */
  | Array paren_list
      { $$ = CompileArrayFactory($2, IRDataType()); STOP_IF_ASKED(); }  /* 261 */
  ;

expression_list
  : expression  /* 262 */
  | expression_list ',' expression
      { $$ = ConcatList($1, $3); }  /* 263 */
  ;

opt_expression_list
  : %empty
      { $$ = nullptr;  /* in rule 268 */ }  /* 264 */
  | expression_list  /* 265 */
  ;

opt_expression
  : %empty
      { $$ = nullptr;  /* in rule 391 */ }  /* 266 */
  | expression  /* 267 */
  ;

paren_list
  : '(' opt_expression_list ')'
      { $$ = $2; }  /* 268 */
  ;

opt_paren_list
  : %empty
      { $$ = nullptr;  /* in rule 93 */ }  /* 269 */
  | paren_list  /* 270 */
  ;

addressof_expression
  : AddressOf IDENTIFIER
      { $$ = CompileAddressOf($2); }  /* 271 */
  | AddressOf reference '.' IDENTIFIER
      { $$ = CompileAddressOf($2, $4); }  /* 272 */
  ;

assignment
  : IDENTIFIER opt_paren_list ASSIGN expression
      { $$ = CompileLookup($1, $2, $4, kProhibitFunctionResult, kNameNotFound, false); }  /* 273 */
  | reference '.' IDENTIFIER opt_paren_list ASSIGN expression
      { $$ = CompileScopeLookup($1, $3, $4, $6, kProhibitFunctionResult); }  /* 274 */
  ;

for_scope
  : %empty
      { OpenBlockScope(); $$ = nullptr;  /* in rule 277 */ }  /* 275 */
  ;

for_result
  : %empty
      { $$ = $0;  /* in rule 277 */ }  /* 276 */
  ;

for_statement
  : For for_scope for_loop for_result
      { $$ = CompileStatementBlock($3); }  /* 277 */
  ;

for_loop
  : for_to_loop  /* 278 */
  | for_downto_loop  /* 279 */
  | for_each_loop  /* 280 */
  ;

for_to_begin
  : %empty
      { $$ = CompileForLoop($-6, $-4);  /* in rule 282 */ }  /* 281 */
  ;

for_to_loop
  : IDENTIFIER '=' expression To expression opt_step EOL for_to_begin block next_terminator opt_identifier EOL
      { $$ = CompleteCountingLoop($1, $8, false, $5, $6, $9, $11, $10); }  /* 282 */
  ;

for_to_variable
  : %empty
      { $$ = CompileDeclaration($-8, $-6, nullptr);  /* in rule 285 */ }  /* 283 */
  ;

for_to_typed_begin
  : %empty
      { $$ = CompileForLoop($-9, $-5);  /* in rule 285 */ }  /* 284 */
  ;

for_to_loop
  : IDENTIFIER As type_name '=' expression To expression opt_step EOL for_to_variable for_to_typed_begin block next_terminator opt_identifier EOL
      { $$ = CompleteCountingLoop($1, $11, false, $7, $8, $12, $14, $13); }  /* 285 */
  ;

for_downto_begin
  : %empty
      { $$ = CompileForLoop($-6, $-4);  /* in rule 287 */ }  /* 286 */
  ;

for_downto_loop
  : IDENTIFIER '=' expression DownTo expression opt_step EOL for_downto_begin block next_terminator opt_identifier EOL
      { $$ = CompleteCountingLoop($1, $8, true, $5, $6, $9, $11, $10); }  /* 287 */
  ;

for_downto_variable
  : %empty
      { $$ = CompileDeclaration($-8, $-6, nullptr);  /* in rule 290 */ }  /* 288 */
  ;

for_downto_typed_begin
  : %empty
      { $$ = CompileForLoop($-9, $-5);  /* in rule 290 */ }  /* 289 */
  ;

for_downto_loop
  : IDENTIFIER As type_name '=' expression DownTo expression opt_step EOL for_downto_variable for_downto_typed_begin block next_terminator opt_identifier EOL
      { $$ = CompleteCountingLoop($1, $11, true, $7, $8, $12, $14, $13); }  /* 290 */
  ;

for_each_begin
  : %empty
      { $$ = CompileForEachLoop($-3, $-1);  /* in rule 292 */ }  /* 291 */
  ;

for_each_loop
  : Each IDENTIFIER In expression EOL for_each_begin block next_terminator opt_identifier EOL
      { $$ = CompleteEachLoop($2, $4, $6, $7, $9, $8); }  /* 292 */
  ;

for_each_variable
  : %empty
      { CompileDeclaration($-5, $-3, nullptr); $$ = nullptr;  /* in rule 295 */ }  /* 293 */
  ;

for_each_typed_begin
  : %empty
      { $$ = CompileForEachLoop($-6, $-2);  /* in rule 295 */ }  /* 294 */
  ;

for_each_loop
  : Each IDENTIFIER As type_name In expression EOL for_each_variable for_each_typed_begin block next_terminator opt_identifier EOL
      { $$ = CompleteEachLoop($2, $6, $9, $10, $12, $11); }  /* 295 */
  ;

next_terminator
  : Next  /* 296 */
  | stray_end  /* 297 */
  ;

opt_step
  : %empty
      { $$ = nullptr;  /* in rule 282 */ }  /* 298 */
  | Step expression
      { $$ = $2;  /* in rule 282 */ }  /* 299 */
  ;

opt_identifier
  : %empty
      { $$ = nullptr;  /* in rule 282 */ }  /* 300 */
  | IDENTIFIER  /* 301 */
  ;

while_begin
  : %empty
      { $$ = CompileWhileLoop($-1);  /* in rule 303 */ }  /* 302 */
  ;

while_statement
  : While expression EOL while_begin block wend_terminator EOL
      { $$ = CompleteWhileLoop($2, $4, $5, $6); }  /* 303 */
  ;

wend_terminator
  : Wend  /* 304 */
  | stray_end  /* 305 */
  ;

do_begin
  : %empty
      { $$ = CompileDoLoop($-1);  /* in rule 307 */ }  /* 306 */
  ;

do_statement
  : Do opt_until_clause EOL do_begin block loop_terminator opt_until_clause EOL
      { $$ = CompleteDoLoop($2, $4, $5, $7, $6); }  /* 307 */
  ;

loop_terminator
  : Loop  /* 308 */
  | stray_end  /* 309 */
  ;

until_clause
  : Until expression
      { $$ = $2; }  /* 310 */
  ;

opt_until_clause
  : %empty
      { $$ = nullptr;  /* in rule 307 */ }  /* 311 */
  | until_clause  /* 312 */
  ;

stray_end
  : End
      { $$ = nullptr; }  /* 313 */
  | End Sub
      { $$ = nullptr; }  /* 314 */
  | End Function
      { $$ = nullptr; }  /* 315 */
  | End If
      { $$ = nullptr; }  /* 316 */
  | End Select
      { $$ = nullptr; }  /* 317 */
  | End Try
      { $$ = nullptr; }  /* 318 */
  ;

exit_statement
  : Exit
      { $$ = CompileExit(BlockContext::kNone, nullptr); }  /* 319 */
  | Exit Do
      { $$ = CompileExit(BlockContext::kDo, nullptr); }  /* 320 */
  | Exit While
      { $$ = CompileExit(BlockContext::kWhile, nullptr); }  /* 321 */
  | Exit For opt_identifier
      { $$ = CompileExit(BlockContext::kFor, $3); }  /* 322 */
  | Exit Function
      { $$ = CompileExit(BlockContext::kFunction, nullptr); }  /* 323 */
  | Exit Sub
      { $$ = CompileExit(BlockContext::kSub, nullptr); }  /* 324 */
  ;

continue_statement
  : Continue
      { $$ = CompileContinue(BlockContext::kNone, nullptr); }  /* 325 */
  | Continue Do
      { $$ = CompileContinue(BlockContext::kDo, nullptr); }  /* 326 */
  | Continue While
      { $$ = CompileContinue(BlockContext::kWhile, nullptr); }  /* 327 */
  | Continue For opt_identifier
      { $$ = CompileContinue(BlockContext::kFor, $3); }  /* 328 */
  ;

if_statement
  : block_if  /* 329 */
  | single_line_if  /* 330 */
  ;

if_begin
  : %empty
      { $$ = CompileIf();  /* in rule 332 */ }  /* 331 */
  ;

block_if
  : If expression opt_then EOL if_begin block opt_elseif_blocks opt_else_block end_if_terminator EOL
      { $$ = CompleteBlockIf($2, $5, $6, $7, $8, $9); }  /* 332 */
  ;

single_line_if
  : If expression opt_then simple_statement opt_inline_else EOL
      { $$ = CompileInlineIf($2, $4, $5); }  /* 333 */
  ;

opt_then
  : %empty
      { $$ = ReportMissingThen();  /* in rule 332 */ }  /* 334 */
  | Then  /* 335 */
  ;

opt_inline_else
  : %empty
      { $$ = nullptr;  /* in rule 333 */ }  /* 336 */
  | inline_else  /* 337 */
  ;

inline_else
  : Else simple_statement
      { $$ = $2; }  /* 338 */
  ;

end_if_terminator
  : End If  /* 339 */
  | End Sub
      { $$ = nullptr; }  /* 340 */
  | End Function
      { $$ = nullptr; }  /* 341 */
  | End Select
      { $$ = nullptr; }  /* 342 */
  | End Try
      { $$ = nullptr; }  /* 343 */
  | End  /* 344 */
  ;

else_block
  : Else EOL block
      { $$ = $3; }  /* 345 */
  ;

opt_else_block
  : %empty
      { $$ = nullptr;  /* in rule 332 */ }  /* 346 */
  | else_block  /* 347 */
  ;

elseif_block
  : ElseIf expression opt_then EOL block
      { $$ = CompileElseIf($2, $5); }  /* 348 */
  ;

opt_elseif_blocks
  : %empty
      { $$ = nullptr;  /* in rule 332 */ }  /* 349 */
  | elseif_blocks  /* 350 */
  ;

elseif_blocks
  : elseif_block  /* 351 */
  | elseif_blocks elseif_block
      { $$ = ConcatCode($1, $2); }  /* 352 */
  ;

select_statement
  : select_head opt_case_blocks end_select_terminator EOL
      { $$ = CompleteSelect($1, $2, $3); }  /* 353 */
  ;

end_select_terminator
  : End Select  /* 354 */
  | End If
      { $$ = nullptr; }  /* 355 */
  | End Sub
      { $$ = nullptr; }  /* 356 */
  | End Function
      { $$ = nullptr; }  /* 357 */
  | End Try
      { $$ = nullptr; }  /* 358 */
  | End  /* 359 */
  ;

opt_case_blocks
  : %empty
      { $$ = nullptr;  /* in rule 353 */ }  /* 360 */
  | case_blocks  /* 361 */
  ;

case_blocks
  : case_block  /* 362 */
  | case_blocks case_block
      { $$ = ConcatCode($1, $2); }  /* 363 */
  ;

case_begin
  : %empty
      { $$ = OpenCaseBranch();  /* in rule 365 */ }  /* 364 */
  ;

case_block
  : Case case_tests EOL case_begin block
      { $$ = CompileCase($2, $4, $5); }  /* 365 */
  ;

case_else_begin
  : %empty
      { $$ = OpenCaseBranch();  /* in rule 367 */ }  /* 366 */
  ;

case_block
  : Case Else EOL case_else_begin block
      { $$ = CompileCaseElse($4, $5); }  /* 367 */
  ;

else_case_begin
  : %empty
      { $$ = OpenCaseBranch();  /* in rule 369 */ }  /* 368 */
  ;

case_block
  : Else EOL else_case_begin block
      { $$ = CompileCaseElse($3, $4); }  /* 369 */
  ;

case_tests
  : case_test  /* 370 */
  | case_tests ',' case_test
      { $$ = CompileOr($1, $3); }  /* 371 */
  ;

case_test
  : Is '>' expression
      { $$ = CompileSelectorTest('>', $3); }  /* 372 */
  | Is '<' expression
      { $$ = CompileSelectorTest('<', $3); }  /* 373 */
  | Is '=' expression
      { $$ = CompileSelectorTest('=', $3); }  /* 374 */
  | Is GE expression
      { $$ = CompileSelectorTest(kOpGE, $3); }  /* 375 */
  | Is LE expression
      { $$ = CompileSelectorTest(kOpLE, $3); }  /* 376 */
  | Is NE expression
      { $$ = CompileSelectorTest(kOpNE, $3); }  /* 377 */
  | expression To expression
      { $$ = CompileSelectorRange($1, $3); }  /* 378 */
  | expression
      { $$ = CompileSelectorTest('=', $1); }  /* 379 */
  ;

select_head
  : Select Case expression EOL
      { $$ = CompileSelectCase($3); }  /* 380 */
  ;

end_try_terminator
  : End Try  /* 381 */
  | End Select
      { $$ = nullptr; }  /* 382 */
  | End If
      { $$ = nullptr; }  /* 383 */
  | End Sub
      { $$ = nullptr; }  /* 384 */
  | End Function
      { $$ = nullptr; }  /* 385 */
  | End  /* 386 */
  ;

try_begin
  : %empty
      { $$ = CompileTry();  /* in rule 388 */ }  /* 387 */
  ;

try_statement
  : Try EOL try_begin block catch_blocks opt_finally_block end_try_terminator EOL
      { $$ = CompleteTry($3, $4, $5, $6, $7); }  /* 388 */
  ;

label_statement
  : IDENTIFIER ':' EOL
      { $$ = CompileLabel($1); }  /* 389 */
  ;

goto_statement
  : GoTo IDENTIFIER
      { $$ = CompileGoto($2); }  /* 390 */
  ;

return_statement
  : Return opt_expression
      { $$ = CompileReturn($2); }  /* 391 */
  ;

redim_statement
  : Redim IDENTIFIER paren_list
      { $$ = CompileRedimOfName($2, $3); }  /* 392 */
  | Redim reference '.' IDENTIFIER paren_list
      { $$ = CompileRedimOfMember($2, $4, $5); }  /* 393 */
  ;

call_statement
  : IDENTIFIER opt_expression_list
      { $$ = CompileLookup($1, $2, nullptr, kProhibitFunctionResult, kNameNotFound, false); }  /* 394 */
  | reference '.' IDENTIFIER opt_expression_list
      { $$ = CompileScopeLookup($1, $3, $4, nullptr, kProhibitFunctionResult); }  /* 395 */
  ;

raise_statement
  : Raise expression
      { $$ = CompileRaiseException($2); }  /* 396 */
  ;

explicit_call_statement
  : Call IDENTIFIER opt_expression_list
      { $$ = CompileExplicitCall($2, $3); }  /* 397 */
  | Call reference '.' IDENTIFIER opt_expression_list
      { $$ = CompileExplicitMemberCall($2, $4, $5); }  /* 398 */
  ;

raise_event_statement
  : RaiseEvent IDENTIFIER opt_expression_list
      { $$ = CompileRaiseEvent($2, $3, kProhibitFunctionResult); }  /* 399 */
  ;

raise_event_expression
  : RaiseEvent IDENTIFIER opt_paren_list
      { $$ = CompileRaiseEvent($2, $3, kRequireFunctionResult); }  /* 400 */
  ;

simple_statement
  : exit_statement  /* 401 */
  | continue_statement  /* 402 */
  | goto_statement  /* 403 */
  | call_statement
      { $$ = FilterTemporaryVariables($1); }  /* 404 */
  | return_statement  /* 405 */
  | redim_statement
      { $$ = FilterTemporaryVariables($1); }  /* 406 */
  | raise_statement  /* 407 */
  | assignment
      { $$ = FilterTemporaryVariables($1); }  /* 408 */
  | explicit_call_statement
      { $$ = FilterTemporaryVariables($1); }  /* 409 */
  | raise_event_statement
      { $$ = FilterTemporaryVariables($1); }  /* 410 */
  ;

statement
  : simple_statement EOL
      { $$ = CompileDebugEntry($1); }  /* 411 */
  | dim_statement
      { $$ = FilterTemporaryVariables($1); }  /* 412 */
  | const_statement  /* 413 */
  | do_statement  /* 414 */
  | for_statement  /* 415 */
  | while_statement  /* 416 */
  | if_statement  /* 417 */
  | select_statement  /* 418 */
  | try_statement  /* 419 */
  | label_statement
      { $$ = CompileDebugEntry($1); }  /* 420 */
  | pragma_directive  /* 421 */
  | if_directive  /* 422 */
  | else_directive  /* 423 */
  | elseif_directive  /* 424 */
  | endif_directive  /* 425 */
  | declare_statement  /* 426 */
  ;

block_scope
  : %empty
      { OpenBlockScope(); $$ = nullptr;  /* in rule 428 */ }  /* 427 */
  ;

block
  : block_scope opt_statements
      { $$ = CompileStatementBlock($2); }  /* 428 */
  ;

opt_statements
  : %empty
      { $$ = nullptr;  /* in rule 19 */ }  /* 429 */
  | statements
      { STOP_IF_ASKED();  /* in rule 19 */ }  /* 430 */
  ;

statements
  : statement
      { MarkStatementList(&$1); STOP_IF_ASKED(); }  /* 431 */
  | statements statement
      { $$ = ConcatCode($1, $2); MarkStatementList(&$1); }  /* 432 */
  | statements error
      { $$ = $1; RecoverStatementList(&$1); }  /* 433 */
  ;

pragma_directive
  : HashPragma IDENTIFIER pragma_value EOL
      { $$ = CompilePragma($2, $3); }  /* 434 */
  ;

pragma_value
  : %empty
      { $$ = nullptr;  /* in rule 434 */ }  /* 435 */
  | True
      { $$ = OneNode();  /* in rule 434 */ }  /* 436 */
  | False
      { $$ = nullptr;  /* in rule 434 */ }  /* 437 */
  | IDENTIFIER ',' STRING_LITERAL ',' STRING_LITERAL
      { $$ = nullptr;  /* in rule 434 */ }  /* 438 */
  | IDENTIFIER ',' IDENTIFIER ',' STRING_LITERAL
      { $$ = nullptr;  /* in rule 434 */ }  /* 439 */
  | IDENTIFIER  /* 440 */
  ;

opt_if_directive_statement
  : %empty
      { $$ = nullptr;  /* in rule 445 */ }  /* 441 */
  | simple_statement  /* 442 */
  ;

if_directive_condition
  : expression  /* 443 */
  | expression Then
      { $$ = CompileConditionalIfStatement($1, $2); }  /* 444 */
  ;

if_directive
  : HashIf if_directive_condition opt_if_directive_statement EOL
      { $$ = CompileConditionalIf($2, $3); }  /* 445 */
  ;

elseif_directive
  : HashElseIf expression opt_directive_then EOL
      { CompileConditionalElseIf($2); $$ = nullptr; }  /* 446 */
  ;

opt_directive_then
  : %empty
      { $$ = nullptr;  /* in rule 446 */ }  /* 447 */
  | Then
      { $$ = nullptr;  /* in rule 446 */ }  /* 448 */
  ;

else_directive
  : HashElse EOL
      { CompileConditionalElse(); $$ = nullptr; }  /* 449 */
  ;

endif_directive
  : HashEndIf EOL
      { CompileConditionalEndIf(); $$ = nullptr; }  /* 450 */
  ;

%%

// The bison token numbers are the lexer's.
#define QX_KEYWORD(name, number, text) static_assert(TOK_##name == number, #name);
#define QX_TOKEN(name, number) static_assert(TOK_##name == number, #name);
#include "Compiler/Frontend/LexerTokens.def"
