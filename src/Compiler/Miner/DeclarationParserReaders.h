// The readers of the declaration pre-pass, shared by its source files
// (DeclarationParser*.cpp): the reading conventions and error path, and one
// reader per kind of declaration. Each reader takes its tokens from
// GetTokenWithNameText (names as text, no nodes), puts nothing back, and
// hands a token it does not own to its caller through an int& argument.
// Readers return new symbols that the caller owns.
// Private to the pre-pass.
#pragma once

#include "Compiler/SymbolTable/GlobalSymbolTable.h"
#include "Compiler/datatypes.h"
#include "Universal/ZORVstring.h"

class CompilerDelegate;
class DirectiveForesight;

namespace prepass {

// Delegate and error flag of the running ParseDeclarations call.
extern CompilerDelegate* sDelegate;
extern bool sSyntaxError;

// Deeper nesting than this is reported instead of recursed into.
constexpr unsigned int kMaxNesting = 256;

// Records a syntax error: code 1 on the current line (or the given one), to
// the delegate if any.
void FlagError(char const* message);
void FlagError(char const* message, unsigned int line);
// Reads one token: its text when it is an identifier, else "" and an error.
string ParseDeclarationName();
// Skips a method body through "End" followed by endToken (Sub, Function, or
// IDENTIFIER for accessors); reports a foreign scope end, or the end of input
// at openedAt, the line of the method's declaration (reading stopped past
// the last line).
void ParseMethodBody(int endToken, unsigned int openedAt);

// Text of the token read last: a name's text, else yylval's.
string TokenText();
// The token read last is an identifier spelling word, in any case.
bool IsWord(int token, char const* word);
// Drops the rest of the current line, unless lastToken already ended it.
void DropRestOfLine(int lastToken);
// type as an array of dimensions; too many dimensions are an error and leave
// the type as it was.
IRDataType ArrayOf(IRDataType const& type, unsigned int dimensions);

// Types, parameters, methods, events and constants.
IRDataType ParseDataType(int& token);
// Lets go of the type names ParseDataType keeps (at the end of a reading).
void ForgetTypeNames();
IRDataType ParseReturnType(int& token);
void ParseParameterList(MethodSymbol* method);
// After "=": the default of parameter. Returns the token that ends the list
// item when the default is missing (")", ",", EOL, end), else 0.
int ParseParameterDefaultValue(ParameterSymbol* parameter);
MethodSymbol* ParseMethodDeclaration(bool isFunction, TypeSymbol* owner, bool isShared);
MethodSymbol* ParseSubDeclaration(ClassSymbol* owner, bool isShared);
MethodSymbol* ParseFunctionDeclaration(ClassSymbol* owner, bool isShared);
void ParseEventHandler(MethodSymbol* method, ClassSymbol* owner);
MethodSymbol* ParseEventDeclaration(ClassSymbol* owner);
ConstantSymbol* ParseConstantDeclaration();

// Modules, classes, interfaces and properties.
ModuleSymbol* ParseModuleDeclaration(unsigned int depth);
ClassSymbol* ParseClassDeclaration();
InterfaceSymbol* ParseInterfaceDeclaration();
PropertySymbol* ParsePropertyDeclaration();
PropertySymbol* ParsePropertyBlockDeclaration(ClassSymbol* ownerClass, ModuleSymbol* ownerModule,
                                              bool shared);
MethodSymbol* ParseGetterDeclaration(PropertySymbol* property, ClassSymbol* ownerClass,
                                     ModuleSymbol* ownerModule);
MethodSymbol* ParseSetterDeclaration(PropertySymbol* property, ClassSymbol* ownerClass,
                                     ModuleSymbol* ownerModule);
MethodSymbol* MakeClassLookupFunction();

// External declarations.
MethodSymbol* ParseExternalDeclaration(bool soft, ClassSymbol* owner);

// Structures, enums and delegates.
StructureSymbol* ParseStructureDeclaration();
void CreateStructureFieldDeclaration(StructureSymbol* owner);
void ParseStructureField(bool& isArray, int& bound, IRDataType& type, unsigned int& stringSize);
EnumSymbol* ParseEnumDeclaration();
ConstantSymbol* ParseEnumValue(EnumSymbol* owner);
DelegateSymbol* ParseDelegateDeclaration();

// Conditional compilation at the top level: forgets the open blocks and
// asks foresight (may be null: every branch is read) from here on.
void ResetDirectives(DirectiveForesight* foresight);
// After an #if, #elseif, #else or #endif token that begins a line: reads the
// line and skips what the parse will skip.
void ReadDirective(int token);

// The top level of a unit.
void ParseTopLevelDeclarations(UnitSymbolTable* unit);
void ParseTopLevelVariableDeclarations(UnitSymbolTable* unit);

}  // namespace prepass
