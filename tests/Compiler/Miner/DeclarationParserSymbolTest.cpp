// What the pre-pass records beyond the declaration text: source lines,
// dispatch methods, handled events, external links, parameter modes.
#include "Compiler/Miner/DeclarationParserTestSupport.h"

namespace {

// Parses short scripts and checks symbol fields one by one: source lines, dispatch, handled
// events, external links and parameter modes. Find fetches a member by name and kind, first from
// the unit's table and then from the table of the class, module or interface found there. The
// symbols are reached through the unit, so its unique_ptr is held to the end of the test while the
// raw pointers are in use. Several checks concern members or parameters that the parser adds
// without their being written in the script.
TEST(DeclarationParserSymbols, MembersCarryTheLineOfTheirName) {
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit(
      "\n"
      "Class C\n"              // 1
      "  Sub M()\n"            // 2
      "  End Sub\n"
      "  Property P As Integer\n"  // 4
      "    Get\n"              // 5
      "    End Get\n"
      "  End Property\n"
      "End Class\n"
      "Dim x As Integer, _\n"  // 9
      "  y As String\n"        // 10
      "Sub _\n"
      "  F()\n"                // 12
      "End Sub\n");
  ASSERT_TRUE(unit);
  ClassSymbol* c = Find<ClassSymbol>(unit->mMembers, "C", Symbol::kClass);
  ASSERT_TRUE(c);
  EXPECT_EQ(1u, c->SourceLine());
  EXPECT_EQ(2u, Find<MethodSymbol>(c->mMembers, "M", Symbol::kMethod)->SourceLine());
  EXPECT_EQ(4u, Find<PropertySymbol>(c->mMembers, "P", Symbol::kProperty)->SourceLine());
  EXPECT_EQ(5u, Find<MethodSymbol>(c->mMembers, "P.Get", Symbol::kMethod)->SourceLine());
  // Top-level variables are made after their type and the token after it.
  EXPECT_EQ(9u, Find<PropertySymbol>(unit->mMembers, "x", Symbol::kProperty)->SourceLine());
  EXPECT_EQ(10u, Find<PropertySymbol>(unit->mMembers, "y", Symbol::kProperty)->SourceLine());
  EXPECT_EQ(12u, Find<MethodSymbol>(unit->mMembers, "F", Symbol::kMethod)->SourceLine());
  // Found again the way the translators look it up.
  EXPECT_EQ(Find<MethodSymbol>(c->mMembers, "M", Symbol::kMethod),
            c->LookupMethodDeclaration(string("M"), string(""), 2));
}

TEST(DeclarationParserSymbols, ClassMethodDispatchAndHandledEvents) {
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit(
      "Class C\n  Public Sub F()\n  End Sub\n  Private Sub G()\n  End Sub\n"
      "  Shared Sub H()\n  End Sub\n  Sub Open() Handles Event\n  End Sub\n"
      "  Sub Act() Handles Button1\n  End Sub\n  Event Fired(n As Integer)\nEnd Class\n"
      "Module M\n  Sub Act() Handles Button1\n  End Sub\nEnd Module\n"
      "Interface I\n  Sub A()\nEnd Interface\n");
  ASSERT_TRUE(unit);
  ClassSymbol* c = Find<ClassSymbol>(unit->mMembers, "C", Symbol::kClass);
  ASSERT_TRUE(c);
  MethodSymbol* f = Find<MethodSymbol>(c->mMembers, "F", Symbol::kMethod);
  MethodSymbol* g = Find<MethodSymbol>(c->mMembers, "G", Symbol::kMethod);
  MethodSymbol* h = Find<MethodSymbol>(c->mMembers, "H", Symbol::kMethod);
  // Of these three, only the public instance method goes through the vtable; being private (G) or
  // Shared (H) makes the dispatch Normal.
  EXPECT_EQ(MethodSymbol::Vtable, f->GetDispatchMethod());
  EXPECT_TRUE(f->IsInstanceMethod());
  EXPECT_EQ(MethodSymbol::Normal, g->GetDispatchMethod());
  EXPECT_EQ(MethodSymbol::Normal, h->GetDispatchMethod());
  EXPECT_FALSE(h->IsInstanceMethod());
  // Open and Act, in the order they are declared. The Act in module M adds nothing to this class.
  ASSERT_EQ(2u, c->CountHandledEvents());
  EXPECT_EQ(string("Open"), c->GetHandledEvent(0)->EventName());
  EXPECT_EQ(string("Button1"), c->GetHandledEvent(1)->EventName());
  // The handler must be the very symbol in the member table, not a second copy of the method.
  EXPECT_EQ(Find<MethodSymbol>(c->mMembers, "Act", Symbol::kMethod),
            c->GetHandledEvent(1)->Handler());
  EXPECT_EQ(string("Button1"), c->GetHandledEvent(1)->Handler()->mHandlesText);
  // An event is kept as a method symbol. With no scope written it is private, unlike a plain
  // method, and it counts one parameter beyond the declared n.
  MethodSymbol* fired = c->LookupEvent(string("Fired"));
  ASSERT_TRUE(fired);
  EXPECT_EQ(MemberSymbol::kPrivate, fired->GetScope());
  EXPECT_EQ(2u, fired->CountParameters());
  MethodSymbol* lookup = Find<MethodSymbol>(c->mMembers, "__Lookup", Symbol::kMethod);
  ASSERT_TRUE(lookup);
  EXPECT_EQ(kClassType, lookup->GetReturnType().GetMainType());

  ModuleSymbol* m = Find<ModuleSymbol>(unit->mMembers, "M", Symbol::kModule);
  // In a module "Handles" is not read.
  EXPECT_EQ(0, Find<MethodSymbol>(m->mMembers, "Act", Symbol::kMethod)->mHandlesText.Length());
  InterfaceSymbol* i = Find<InterfaceSymbol>(unit->mMembers, "I", Symbol::kInterface);
  MethodSymbol* a = Find<MethodSymbol>(i->mMembers, "A", Symbol::kMethod);
  // An interface method has no body and no scope word here, yet it is an instance method
  // dispatched through the vtable.
  EXPECT_EQ(MethodSymbol::Vtable, a->GetDispatchMethod());
  EXPECT_TRUE(a->IsInstanceMethod());
  EXPECT_TRUE(Find<MethodSymbol>(i->mMembers, "__Lookup", Symbol::kMethod));
}

TEST(DeclarationParserSymbols, ExternalDeclarations) {
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit(
      "Module M\n"
      "  Declare Function GetTickCount Lib \"user\" () As Integer\n"
      "  Soft Declare Sub Beep Lib \"snd\"\n"
      "  Declare Sub Msg Lib \"objc\" Selector \"doIt:\" (obj As Ptr)\n"
      "  Declare Sub Cls Lib \"objc\" Selector \"#alloc\" (a As Ptr, b As Ptr)\n"
      "  Declare Sub NoLib (x As Integer)\n"
      "  Private Soft Declare Sub A1 Lib \"x\"\n"
      "  Soft Private Declare Sub A2 Lib \"x\"\n"
      "End Module\n"
      "Class C\n  Declare Sub Beep Lib \"snd\"\nEnd Class\n");
  ASSERT_TRUE(unit);
  ModuleSymbol* m = Find<ModuleSymbol>(unit->mMembers, "M", Symbol::kModule);
  MethodSymbol* tick = Find<MethodSymbol>(m->mMembers, "GetTickCount", Symbol::kMethod);
  EXPECT_TRUE(tick->External());
  EXPECT_EQ(string("user"), tick->GetSourceLibrary());
  // With neither an alias nor a selector given, the link name falls back to the declared name.
  EXPECT_EQ(string("GetTickCount"), tick->GetLinkID());
  EXPECT_EQ(MethodSymbol::Normal, tick->GetDispatchMethod());
  EXPECT_EQ(kSInt32Type, tick->GetReturnType().GetMainType());
  // Soft is what separates this from GetTickCount, whose dispatch is Normal.
  EXPECT_EQ(MethodSymbol::WeakLinkedAddress,
            Find<MethodSymbol>(m->mMembers, "Beep", Symbol::kMethod)->GetDispatchMethod());

  MethodSymbol* msg = Find<MethodSymbol>(m->mMembers, "Msg", Symbol::kMethod);
  // A Selector clause switches the dispatch to ObjCMsgSend and supplies the link name in place of
  // "Msg".
  EXPECT_EQ(MethodSymbol::ObjCMsgSend, msg->GetDispatchMethod());
  EXPECT_EQ(string("doIt:"), msg->GetLinkID());
  // The declared obj plus a trailing _sel that the parser appends, an optional Ptr, gives 2.
  ASSERT_EQ(2u, msg->CountParameters());
  EXPECT_EQ(string("obj"), msg->GetParameter(0)->Name());
  EXPECT_EQ(string("_sel"), msg->GetParameter(1)->Name());
  EXPECT_EQ(kPtrType, msg->GetParameter(1)->GetType().GetMainType());
  EXPECT_EQ(ParameterSymbol::kOptional, msg->GetParameter(1)->GetMode());
  MethodSymbol* cls = Find<MethodSymbol>(m->mMembers, "Cls", Symbol::kMethod);
  // Two declared parameters and the appended _sel make 3, so _sel sits at index 2; it comes last
  // however many are declared before it in these two cases.
  ASSERT_EQ(3u, cls->CountParameters());
  EXPECT_EQ(string("_sel"), cls->GetParameter(2)->Name());

  // Without "Lib" the parameter list sits where the library was expected.
  MethodSymbol* noLib = Find<MethodSymbol>(m->mMembers, "NoLib", Symbol::kMethod);
  EXPECT_EQ(string(""), noLib->GetSourceLibrary());
  // The list is passed over and not read later, so x is lost and the declaration still yields a
  // method.
  EXPECT_EQ(0u, noLib->CountParameters());
  // Word order matters: a scope written before Soft is dropped and A1 ends up public, while one
  // between Soft and Declare is kept and A2 is private.
  EXPECT_EQ(MemberSymbol::kPublic,
            Find<MethodSymbol>(m->mMembers, "A1", Symbol::kMethod)->GetScope());
  EXPECT_EQ(MemberSymbol::kPrivate,
            Find<MethodSymbol>(m->mMembers, "A2", Symbol::kMethod)->GetScope());

  ClassSymbol* c = Find<ClassSymbol>(unit->mMembers, "C", Symbol::kClass);
  MethodSymbol* beep = Find<MethodSymbol>(c->mMembers, "Beep", Symbol::kMethod);
  // In a class an external method gets the implicit self even with no list written; the same
  // declaration has no Selector, so no _sel joins it.
  ASSERT_EQ(1u, beep->CountParameters());
  EXPECT_EQ(ParameterSymbol::kImplicitSelf, beep->GetParameter(0)->mRole);
}

TEST(DeclarationParserSymbols, ParameterModesAndAccessors) {
  std::unique_ptr<UnitSymbolTable> unit = ParseUnit(
      "Sub F(__Selector As Integer = 3, Optional n As Integer, a As Integer = kMax)\nEnd Sub\n"
      "Module M\n  Property P As Double\n    Get\n    End Get\n    Set\n    End Set\n"
      "  End Property\nEnd Module\n"
      "Class C\n  Shared Property S As Integer\n    Get\n    End Get\n  End Property\n"
      "  Inherits A\n  Inherits B\nEnd Class\n");
  ASSERT_TRUE(unit);
  MethodSymbol* f = Find<MethodSymbol>(unit->mMembers, "F", Symbol::kMethod);
  ASSERT_EQ(3u, f->CountParameters());
  // The name __Selector alone gives this mode; a, which also has a default, is merely optional.
  EXPECT_EQ(ParameterSymbol::kDefaultOnly, f->GetParameter(0)->GetMode());
  EXPECT_EQ(ParameterSymbol::kOptional, f->GetParameter(1)->GetMode());
  // Optional with no "=" still gets a default value, typed like the parameter.
  EXPECT_EQ(kSInt32Type, f->GetParameter(1)->GetDefaultValue().type.GetMainType());
  // The default makes a optional without the keyword. kMax is a name, not a literal, and it is not
  // resolved here, so the default's type stays null.
  EXPECT_EQ(ParameterSymbol::kOptional, f->GetParameter(2)->GetMode());
  EXPECT_TRUE(f->GetParameter(2)->GetDefaultValue().type.Null());

  ModuleSymbol* m = Find<ModuleSymbol>(unit->mMembers, "M", Symbol::kModule);
  PropertySymbol* p = Find<PropertySymbol>(m->mMembers, "P", Symbol::kProperty);
  ASSERT_TRUE(p->Getter() && p->Setter());
  EXPECT_TRUE(p->mCustomAccessors);
  // Accessors in a module have no implicit self, so the getter takes nothing and the setter takes
  // only "value", which the script does not spell out.
  EXPECT_EQ(0u, p->Getter()->CountParameters());
  ASSERT_EQ(1u, p->Setter()->CountParameters());
  EXPECT_EQ(string("value"), p->Setter()->GetParameter(0)->Name());

  ClassSymbol* c = Find<ClassSymbol>(unit->mMembers, "C", Symbol::kClass);
  PropertySymbol* s = Find<PropertySymbol>(c->mMembers, "S", Symbol::kProperty);
  EXPECT_TRUE(s->mShared);
  // Shared removes the implicit self in a class too.
  EXPECT_EQ(0u, s->Getter()->CountParameters());
  // A second Inherits leaves the first; its type name is read as a property.
  EXPECT_EQ(string("A"), c->GetSuperclassType().ToString());
  EXPECT_TRUE(Find<PropertySymbol>(c->mMembers, "B", Symbol::kProperty));
}

}  // namespace
