// Operators on objects: the operator methods of an operand's class, and the
// comparison of delegates.
#pragma once

class SemBase;

SemBase* ObjectBinop(SemBase* opA, unsigned long op, SemBase* opB);
SemBase* ObjectAnd(SemBase* opA, SemBase* opB);
SemBase* ObjectOr(SemBase* opA, SemBase* opB);
SemBase* ObjectNot(SemBase* expr);
SemBase* ObjectNegation(SemBase* expr);
SemBase* DelegateBinop(SemBase* opA, unsigned long op, SemBase* opB);
