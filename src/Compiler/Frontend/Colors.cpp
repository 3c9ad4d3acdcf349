// Color members in translation: a Color is 0x00RRGGBB, so Red, Green and
// Blue are a shift and a mask in line; Hue, Saturation, Value, Cyan, Magenta
// and Yellow are one runtime call each, yielding a Double. Member look-up
// has already refused arguments and assignments to these names.
#include "Compiler/Frontend/Colors.h"

#include "Compiler/Frontend/ParserError.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/Frontend/TypeConversions.h"
#include "Compiler/Intrinsics.h"
#include "Compiler/SemBase.h"
#include "Universal/assertToDebugStr.h"

namespace {

// A component: shift right by shift bits, then keep the low byte; or a
// runtime entry of one Color argument.
struct ColorMember {
  char const* name;
  long shift;
  long intrinsic;  // 0 for the components computed in line
};

ColorMember const kColorMembers[] = {
    {"Red", 16, 0},
    {"Green", 8, 0},
    {"Blue", 0, 0},
    {"Hue", 0, kIntrinsicreadColorHue},
    {"Saturation", 0, kIntrinsicreadColorSaturation},
    {"Value", 0, kIntrinsicreadColorValue},
    {"Cyan", 0, kIntrinsicreadColorCyan},
    {"Magenta", 0, kIntrinsicreadColorMagenta},
    {"Yellow", 0, kIntrinsicreadColorYellow},
};

ColorMember const* FindColorMember(string const& name) {
  for (ColorMember const& member : kColorMembers)
    if (name == member.name) return &member;
  return nullptr;
}

TacAddr const* Int32(long n) { return gContext->GetLiteral(static_cast<long long>(n), kSInt32Type); }

}  // namespace

bool IsPotentialColorMethodName(string name) { return FindColorMember(name) != nullptr; }

// reference = reference "." IDENTIFIER   on a Color
SemBase* HandleColorMethodCall(SemBase* expr, SemBase* ident) {
  QX_ASSERT(gContext && expr && ident);
  ColorMember const* member = FindColorMember(ident->toString());
  QX_ASSERT(member);
  IRDataType result(member->intrinsic ? kDoubleType : kSInt32Type);
  SemCode* code = SemCode::New(result, &ident->Location());
  TacAddr const* color = CompileRefAs(expr, IRDataType(kColorType), code)->GetAddr();
  TacAddr const* r = code->GetAddr();
  if (member->intrinsic) {
    code->AddLine(TacOpcode::PutParam, color, nilTacAddr, nilTacAddr);
    code->AddLine(TacOpcode::Intrinsic, IntrinsicTacAddr(member->intrinsic), nilTacAddr, r);
  } else if (member->shift) {
    code->AddLine(TacOpcode::BitShiftRight, color, Int32(member->shift), r);
    code->AddLine(TacOpcode::BitAnd, r, Int32(255), r);
  } else {
    code->AddLine(TacOpcode::BitAnd, color, Int32(255), r);
  }
  return code;
}
