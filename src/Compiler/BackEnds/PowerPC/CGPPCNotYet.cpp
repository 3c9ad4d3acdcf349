// Stand-ins for the PowerPC operations not built yet: each reports one
// compile error naming the operation, so such a script fails to compile
// instead of producing wrong code. An operation leaves this file when it is
// built.
#include "Compiler/BackEnds/PowerPC/CGPPC.h"

void CGPPC::NotYet(char const* operation) {
  SimpleVector<string> parameters;
  parameters.push_back(string("PowerPC code for ") + string(operation));
  Error(kTypeMismatchError, parameters);
}

void CGPPC::CompileLineAfter(TacLine const& line) { (void)line; }

void CGPPC::tac_Store(TacLine const& line) {
  (void)line;
  NotYet("Store");
}

void CGPPC::tac_Zero(TacLine const& line) {
  (void)line;
  NotYet("Zero");
}

void CGPPC::tac_Add(TacLine const& line) {
  (void)line;
  NotYet("Add");
}

void CGPPC::tac_Sub(TacLine const& line) {
  (void)line;
  NotYet("Sub");
}

void CGPPC::tac_Mul(TacLine const& line) {
  (void)line;
  NotYet("Mul");
}

void CGPPC::tac_Div(TacLine const& line) {
  (void)line;
  NotYet("Div");
}

void CGPPC::tac_Mod(TacLine const& line) {
  (void)line;
  NotYet("Mod");
}

void CGPPC::tac_Pow(TacLine const& line) {
  (void)line;
  NotYet("Pow");
}

void CGPPC::tac_Neg(TacLine const& line) {
  (void)line;
  NotYet("Neg");
}

void CGPPC::tac_BitOr(TacLine const& line) {
  (void)line;
  NotYet("BitOr");
}

void CGPPC::tac_BitAnd(TacLine const& line) {
  (void)line;
  NotYet("BitAnd");
}

void CGPPC::tac_BitXor(TacLine const& line) {
  (void)line;
  NotYet("BitXor");
}

void CGPPC::tac_BitNot(TacLine const& line) {
  (void)line;
  NotYet("BitNot");
}

void CGPPC::tac_BitShiftLeft(TacLine const& line) {
  (void)line;
  NotYet("BitShiftLeft");
}

void CGPPC::tac_BitShiftRight(TacLine const& line) {
  (void)line;
  NotYet("BitShiftRight");
}

void CGPPC::tac_Cvt(TacLine const& line) {
  (void)line;
  NotYet("Cvt");
}

void CGPPC::tac_EQ(TacLine const& line) {
  (void)line;
  NotYet("EQ");
}

void CGPPC::tac_NE(TacLine const& line) {
  (void)line;
  NotYet("NE");
}

void CGPPC::tac_LT(TacLine const& line) {
  (void)line;
  NotYet("LT");
}

void CGPPC::tac_LE(TacLine const& line) {
  (void)line;
  NotYet("LE");
}

void CGPPC::tac_Label(TacLine const& line) {
  (void)line;
  NotYet("Label");
}

void CGPPC::tac_Jump(TacLine const& line) {
  (void)line;
  NotYet("Jump");
}

void CGPPC::tac_IfEQI(TacLine const& line) {
  (void)line;
  NotYet("IfEQI");
}

void CGPPC::tac_IfNEI(TacLine const& line) {
  (void)line;
  NotYet("IfNEI");
}

void CGPPC::tac_IfLTI(TacLine const& line) {
  (void)line;
  NotYet("IfLTI");
}

void CGPPC::tac_IfLTU(TacLine const& line) {
  (void)line;
  NotYet("IfLTU");
}

