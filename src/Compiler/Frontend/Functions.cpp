// Method bodies and their signatures.
#include "Compiler/Frontend/Functions.h"

#include "Compiler/Frontend/ExpressionTranslators.h"
#include "Compiler/InterRep.h"

bool BlockIsFunction(TacBlock* block) {
  return block && block->mFirst && block->mFirst->opcode == TacOpcode::Enter;
}
