// Interface records, the functions that fill a class's interface entries and
// their errors through the compile road, and the same records laid out as
// static data when the compile's static-class-data setting is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Compiler/BackEnds/FunctionBlock.h"
#include "TranslationHarness.h"

namespace {

std::string const kShape =
    "Interface Shape\n"
    "  Function Area() As Integer\n"
    "  Sub Grow(by As Integer)\n"
    "End Interface\n";

TEST(Interfaces, MissingImplementations) {
  ExpectErrorRows({
      // Once per unimplemented method, at the Implements line.
      {kShape + "Class A\n  Implements Shape\nEnd Class\n", "6:29 6:29"},
      // A result of another type serves no slot, also when inherited from a
      // parent that does not implement the interface (the class's own is
      // refused where it is declared).
      {kShape + "Class A\n  Implements Shape\n  Function Area() As String\n    Return \"\"\n  End Function\n"
                "  Sub Grow(by As Integer)\n  End Sub\nEnd Class\n",
       "7:36"},
      {kShape + "Class P\n  Function Area() As String\n  End Function\n  Sub Grow(by As Integer)\n"
                "  End Sub\nEnd Class\nClass A\n  Inherits P\n  Implements Shape\nEnd Class\n",
       "13:29"},
      {kShape + "Class A\n  Implements Shape\n  Function Area() As Integer\n  End Function\n"
                "  Sub Grow(by As Double)\n  End Sub\nEnd Class\n",
       "6:29"},
      // The parent's gap is reported by the parent alone.
      {kShape + "Class P\n  Implements Shape\n  Sub Grow(by As Integer)\n  End Sub\nEnd Class\n"
                "Class A\n  Inherits P\nEnd Class\n",
       "6:29"},
  });
}

TEST(Interfaces, RecordAndImplementationShapes) {
  std::string const script = kShape +
      "Class P\n  Function Area() As Integer\n    Return 1\n  End Function\nEnd Class\n"
      "Class A\n  Inherits P\n  Implements Shape\n"
      "  Function Area(x As Integer) As Integer\n    Return x\n  End Function\n"
      "  Sub Grow(by As Integer)\n  End Sub\nEnd Class\n"
      "Interface Empty\nEnd Interface\nClass E\n  Implements Empty\nEnd Class\n";
  ExpectTacRows({
      // Built once, named as written, marked as an interface; nothing is
      // stored through a record the runtime did not make.
      {script, "Shape.__ctblinit",
       "IfNEI(Int32_0) PutParam(Int32_0) PutParam PutParam PutParam PutParam PutParam | "
       "Intrinsic(Int32_54) | IfEQI(Int32_0) Poke(String_\"Shape\",_Int32_4) Lock(\"Shape\") "
       "Poke(True,_Int32_16) Label"},
      // The entry gets the record, the count and the table; the table is
      // tested before it is filled; the inherited Area and the own Grow go
      // to their slots.
      {script, "A:Shape.__Lookup",
       "GetParam Call(Lookup%x%) Poke(Int32_0) Poke(Int32_2,_Int32_4) PutParam(Int32_2) "
       "Intrinsic(Int32_56) | Poke(Int32_8) | IfEQI(Int32_0) "
       "FuncPtr(\"P.Area%i4%) Poke(Int32_0) Poke(String_\"Area%i4%o<P>\",_Int32_4) "
       "FuncPtr(\"A.Grow) Poke(Int32_8) Poke(Int32_12) Label !FuncPtr"},
      // Without methods: no table, and so nothing stored through one.
      {script, "E:Empty.__Lookup", "PutParam(Int32_0) Intrinsic(Int32_56) Poke(Int32_8) !FuncPtr"},
      // The class record asks for its entry.
      {script, "A.__ctblinit", "Add(Int32_68) PutParam Call(\"A:Shape.)"},
  });
}

// The static blocks of a compile with static class data on.
struct Blocks {
  RoadResult road;

  explicit Blocks(std::string const& script)
      : road(RunRoad(script, [](Compiler& c) { c.mStaticClassData = true; }, kRuntimeClasses)) {
    EXPECT_TRUE(road.compiled);
    EXPECT_EQ(0u, road.errors.size());
  }
  StaticDataBlock* Find(std::string const& name) const {
    if (!road.module) return nullptr;
    for (unsigned long i = 0; i < road.module->mStaticData.size(); ++i)
      if (std::string(road.module->mStaticData[i]->mName.CString()) == name) return road.module->mStaticData[i];
    return nullptr;
  }
  unsigned int Length(std::string const& name) const {
    StaticDataBlock* block = Find(name);
    return block ? block->Length() : 0;
  }
  // "TYPE NAME@OFFSET" for each fix-up, in order.
  std::vector<std::string> Fixups(std::string const& name) const {
    std::vector<std::string> out;
    if (StaticDataBlock* block = Find(name))
      for (unsigned long i = 0; i < block->mImports.size(); ++i)
        out.push_back(std::to_string(block->mImports[i].mType) + " " +
                      block->mImports[i].mName.CString() + "@" + std::to_string(block->mImports[i].mOffset));
    return out;
  }
  uint32_t Word(std::string const& name, unsigned int offset) const {
    StaticDataBlock* block = Find(name);
    if (!block || offset + 4 > block->Length()) return 0xFFFFFFFFu;
    unsigned char const* b = block->Buffer() + offset;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
};

using Lines = std::vector<std::string>;

TEST(StaticClassData, RecordsTablesAndVtables) {
  Blocks blocks(kShape +
                "Interface Other\n  Sub Ping()\nEnd Interface\n"
                "Class P\n  Implements Shape\n  Dim w As Integer\n"
                "  Function Area() As Integer\n    Return 1\n  End Function\n"
                "  Sub Grow(by As Integer)\n  End Sub\n"
                "End Class\n"
                "Class A\n  Inherits P\n  Implements Other\n"
                "  Function Area() As Integer\n    Return 2\n  End Function\n"
                "  Sub Ping()\n  End Sub\nEnd Class\n");
  // The interface record: its name and the interface mark, no tables.
  EXPECT_EQ(68u, blocks.Length("Shape.__ctbl"));
  EXPECT_EQ((Lines{"11 Shape@4"}), blocks.Fixups("Shape.__ctbl"));
  EXPECT_EQ(1u, blocks.Word("Shape.__ctbl", 16));

  // A root class has no parent fix-up; two interfaces make 92 bytes.
  EXPECT_EQ(80u, blocks.Length("P.__ctbl"));
  EXPECT_EQ(92u, blocks.Length("A.__ctbl"));
  Lines root = blocks.Fixups("P.__ctbl");
  for (std::string const& f : root) EXPECT_EQ(std::string::npos, f.find("@0")) << f;
  Lines child = blocks.Fixups("A.__ctbl");
  EXPECT_NE(child.end(), std::find(child.begin(), child.end(), "3 P.__ctbl@0"));
  EXPECT_NE(child.end(), std::find(child.begin(), child.end(), "3 A.__methods@36"));
  EXPECT_NE(child.end(), std::find(child.begin(), child.end(), "3 Shape.__ctbl@68"));
  EXPECT_NE(child.end(), std::find(child.begin(), child.end(), "3 A:Shape.__vtable@76"));
  EXPECT_NE(child.end(), std::find(child.begin(), child.end(), "3 Other.__ctbl@80"));
  EXPECT_NE(child.end(), std::find(child.begin(), child.end(), "3 A:Other.__vtable@88"));
  EXPECT_EQ(2u, blocks.Word("A.__ctbl", 64));
  EXPECT_EQ(2u, blocks.Word("A.__ctbl", 72));
  EXPECT_EQ(1u, blocks.Word("A.__ctbl", 84));
  EXPECT_EQ(0u, blocks.Word("A.__ctbl", 16));

  // The subclass's method table holds the parent's methods too, each slot
  // once, by the most derived method.
  Lines methods = blocks.Fixups("A.__methods");
  int areas = 0;
  for (std::string const& f : methods) areas += f.rfind("7 ", 0) == 0 && f.find("Area") != std::string::npos;
  EXPECT_EQ(1, areas);
  EXPECT_NE(methods.end(), std::find_if(methods.begin(), methods.end(), [](std::string const& f) {
              return f.rfind("7 A.Area", 0) == 0;
            }));
  EXPECT_NE(methods.end(), std::find_if(methods.begin(), methods.end(), [](std::string const& f) {
              return f.rfind("7 P.Grow", 0) == 0;
            }));

  // The subclass's own vtable for the inherited interface takes its override.
  Lines vtable = blocks.Fixups("A:Shape.__vtable");
  ASSERT_EQ(4u, vtable.size());
  EXPECT_EQ(0u, vtable[0].rfind("7 A.Area", 0)) << vtable[0];
  EXPECT_EQ(0u, vtable[2].rfind("7 P.Grow", 0)) << vtable[2];
  EXPECT_EQ(16u, blocks.Length("A:Shape.__vtable"));
}

TEST(StaticClassData, RegistrarsReplaceInitialisers) {
  Translation t = Translate(kShape + "Class A\n  Implements Shape\n  Function Area() As Integer\n"
                                     "  End Function\n  Sub Grow(by As Integer)\n  End Sub\nEnd Class\n",
                            [](Compiler& c) { c.mStaticClassData = true; });
  EXPECT_EQ("", Errors(t));
  EXPECT_EQ("", MatchTac(Function(t, "A.__ctblinit"), "PutParam | Intrinsic(Int32_55) | Leave"));
  EXPECT_EQ("", MatchTac(Function(t, "Shape.__ctblinit"), "PutParam | Intrinsic(Int32_55) | Leave"));
  EXPECT_TRUE(Function(t, "A:Shape.__Lookup").empty());
}

}  // namespace
