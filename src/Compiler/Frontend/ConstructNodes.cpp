// ConstructNodes (see ConstructNodes.h).
#include "Compiler/Frontend/ConstructNodes.h"

#include "Compiler/Frontend/ParseProgress.h"
#include "Compiler/Frontend/SrcContext.h"

namespace {

bool CleanSoFar() { return !gContext->mErrorFlag && ParseSyntaxErrors() == 0; }

// Class and module bodies keep what their members made.
bool AtTopLevel() {
  return !gContext->blocks.CurrentClass() && !gContext->blocks.CurrentMethod() &&
         gContext->blocks.CurrentModule() == gContext->blocks.Root();
}

}  // namespace

void ConstructNodes::Begin() {
  *this = ConstructNodes();
  // Returning here leaves mWatching false, so Own does nothing and KeepOnlyTheCode later hands
  // back its code unchanged.
  if (!AtTopLevel() || !CleanSoFar()) return;
  mWatching = true;
  mGeneration = SemBase::CurrentGeneration();
  mInvokerStubs = gContext->mInvokerStubs;
}

void ConstructNodes::Own(Symbol* owner) {
  // Stays null when CompileClass opens a placeholder and so never calls this; the nodes are then
  // kept.
  if (mWatching) mOwner = owner;
}

SemCode* ConstructNodes::KeepOnlyTheCode(Symbol* owner, SemCode* code) {
  // Copied before the reset, so watching ends on both return paths.
  ConstructNodes const watched = *this;
  *this = ConstructNodes();
  // -2: the parser holds no token read after the construct's end.
  if (!watched.mWatching || !owner || watched.mOwner != owner || !CleanSoFar() || ParseLookahead() != -2 ||
      gContext->mInvokerStubs != watched.mInvokerStubs)
    return code;
  // The lines and location are copied out first because code is itself a node made since Begin and
  // goes with the others; only must be made after that call to outlive it.
  TacBlock lines;
  lines.Append(*code->Code());
  SourceLocation const location = code->Location();
  SemBase::EndNodesSince(watched.mGeneration);
  SemCode* only = SemCode::New(IRDataType(), &location);
  only->Code()->Append(lines);
  return only;
}
