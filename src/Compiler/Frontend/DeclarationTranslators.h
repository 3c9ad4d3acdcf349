// Translators of declarations: classes, interfaces, modules, structures,
// delegates, properties, events and external Declare statements, as the
// grammar's actions call them. Each finds the declaration that the pre-pass
// made for its construct by name, compile unit and source line, reports
// script faults through Error and yields a usable node.
#pragma once

class SemBase;

// A delegate for a method of the current class or module (errors 11, 24).
SemBase* CompileAddressOf(SemBase* name);
// A delegate for the method name of the object or type base (errors 1, 11, 24).
SemBase* CompileAddressOf(SemBase* base, SemBase* name);
// Pushes the class's object table and its "__Init" method table and enters the
// class block; yields the "__Init" table's index as an Int32 literal node.
SemBase* CompileClass(SemBase* name);
// Checks the delegate of the pre-pass (errors 22, 130, 131).
SemBase* CompileDelegate(SemBase* name);
// Completes the class, leaves its block and pops the two tables of CompileClass.
SemBase* CompileEndClass(SemBase* name, SemBase* begin, SemBase* members);
// Leaves the module block, pops its table and yields members.
SemBase* CompileEndModule(SemBase* begin, SemBase* members);
// Completes an accessor as a method (error 92), which pops its table.
SemBase* CompileEndPropertyAccessor(SemBase* name, SemBase* endName, SemBase* begin,
                                    SemBase* body);
// Leaves the property block; yields the accessors that carry code.
SemBase* CompileEndPropertyBlock(SemBase* name, SemBase* accessors);
// Adds the structure's generated functions, leaves its block and pops its table.
SemBase* CompileEndStructure(SemBase* name, SemBase* begin, SemBase* fields);
// Checks an event declaration (error 58); the caller pops the event's table.
SemBase* CompileEvent(SemBase* name, SemBase* parameters, SemBase* returnType, SemBase* extra);
// "Alias" or "Selector" (else error 1); yields ConcatList(keyword, text).
SemBase* CompileExternAlias(SemBase* keyword, SemBase* text);
// Declares an external method in the current local table (errors 22, 64,
// 132, 49 to 51).
SemBase* CompileExternDeclaration(SemBase* name, SemBase* library, SemBase* alias,
                                  SemBase* parameters, SemBase* returnType);
// A Declare in restricted mode: declares nothing and reports 132 (unless the
// pre-pass's records were refused already) with the declaration's other
// errors (22, 64, 49 to 51).
void RefuseExternDeclaration(SemBase* name, SemBase* library, SemBase* parameters, SemBase* returnType);
// The library text of a Declare given by a String constant's name (error 64).
SemBase* CompileExternLib(SemBase* name);
// The implementation table of an interface of the open class (errors 11, 27).
SemBase* CompileImplements(SemBase* type);
// Checks an Inherits line of the open class (errors 11, 25, 28); requires a class block.
SemBase* CompileInheritance(SemBase* type, SemBase* extra);
// Completes an interface and pops its table when its declaration is found (errors 11, 22).
SemBase* CompileInterface(SemBase* name, SemBase* extra);
// Pushes the module's table and enters its block; yields the table's index node.
SemBase* CompileModule(SemBase* name);
// A field-like property of a class or module (error 128).
SemBase* CompileProperty(SemBase* name, SemBase* bounds, SemBase* type, SemBase* defaultValue,
                         SemBase* shared);
// Opens an accessor of the current property block as a method; yields its table's index node.
SemBase* CompilePropertyAccessor(SemBase* name);
// Enters the property's block; yields name.
SemBase* CompilePropertyBlock(SemBase* name);
// Pushes the structure's table and enters its block (error 22); yields the index node.
SemBase* CompileStructure(SemBase* name);
// Checks one structure field (errors 22, 110 to 112, 116 to 118).
SemBase* CompileStructureField(SemBase* name, SemBase* count, SemBase* type, SemBase* stringSize);
