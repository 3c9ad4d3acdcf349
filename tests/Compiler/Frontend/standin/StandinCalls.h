// Helpers of the stand-in files: the text of a call and the nodes they yield.
#pragma once

#include <initializer_list>
#include <string>

#include "Standin.h"
#include "Compiler/datatypes.h"

class SemBase;

namespace standin {

// "Name(a, b)" from the argument texts.
std::string CallText(char const* name, std::initializer_list<std::string> arguments);
// Records the call and yields node labelled with the call minus "Compile".
SemBase* Yield(SemBase* node, std::string const& call);
// Records the call; nothing is yielded.
void Note(std::string const& call);
std::string L(SemBase* node);
std::string L(long value);
std::string L(bool value);
SemBase* NewCode();
SemBase* NewIdentifier(char const* text);
SemBase* NewIndexNode(int index);

}  // namespace standin
