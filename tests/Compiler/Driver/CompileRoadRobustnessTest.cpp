// Broken and hostile scripts through the whole compile road: a corpus of
// small programs, their token and line mutations, stray keywords, deep
// nesting, huge names and numbers, high and NUL bytes. No compile may reach
// an assertion or outlive its time bound; each must leave no context and no
// semantic nodes behind, agree with itself between the error list and the
// module, and give the same result when repeated.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CompileRoad.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "support/AssertCapture.h"
#include "support/HangGuard.h"
#include "support/ScriptMutation.h"

namespace {

// Each row is a whole program and serves twice: compiled as it stands, where it must yield a
// module, and as the seed of Mutants. A new row therefore has to be valid on its own. A row
// containing "Declare " is the exception: it must be refused in restricted mode.
char const* const kCorpus[] = {
    // module with members
    "Module Geo\n"
    "  Const Pi = 3.14159\n"
    "  Private Dim count As Integer = 0\n"
    "  Function Area(r As Double) As Double\n"
    "    Return Pi * r * r\n"
    "  End Function\n"
    "  Module Inner\n"
    "    Protected Dim z As Integer\n"
    "  End Module\n"
    "End Module\n",
    // class with a property, an event and methods
    "Class Counter\n"
    "  Private mValue As Integer\n"
    "  Event Changed(v As Integer)\n"
    "  Property Value As Integer\n"
    "    Get\n"
    "      Return mValue\n"
    "    End Get\n"
    "    Set\n"
    "      mValue = value\n"
    "      RaiseEvent Changed(value)\n"
    "    End Set\n"
    "  End Property\n"
    "  Shared Function Make() As Counter\n"
    "    Return New Counter\n"
    "  End Function\n"
    "  Sub Bump(Optional n As Integer = 1)\n"
    "    mValue = mValue + n\n"
    "  End Sub\n"
    "End Class\n",
    // interface and an implementer
    "Interface IDraw\n"
    "  Sub Draw(g As Object)\n"
    "  Function Size() As Integer\n"
    "End Interface\n"
    "Class Box\n"
    "  Implements IDraw\n"
    "  Sub Draw(g As Object)\n"
    "  End Sub\n"
    "  Function Size() As Integer\n"
    "    Return 4\n"
    "  End Function\n"
    "End Class\n",
    // structure, enum, delegate, Declare
    "Module Types\n"
    "  Structure Point\n"
    "    x As Integer\n"
    "    y(3) As Double\n"
    "    name As String * 12\n"
    "  End Structure\n"
    "  Enum Shade As Int64\n"
    "    Red = -1\n"
    "    Green\n"
    "    Blue = 7\n"
    "  End Enum\n"
    "  Delegate Sub Callback(x As Integer)\n"
    "  Declare Function abs Lib \"libc\" (x As Integer) As Integer\n"
    "  Soft Declare Sub Beep Lib \"snd\" ()\n"
    "End Module\n",
    // pragmas and conditional compilation
    "#pragma BackgroundTasks False\n"
    "#if TargetX86 Then\n"
    "Dim a As Integer = 1\n"
    "#elseif TargetLinux\n"
    "Dim a As Integer = 2\n"
    "#else\n"
    "#pragma Bogus\n"
    "#endif\n"
    "#if TargetBigEndian\n"
    "Dim b As Integer\n"
    "#endif\n",
    // loops
    "Sub Loops()\n"
    "  Dim total As Integer\n"
    "  For i As Integer = 1 To 10 Step 2\n"
    "    total = total + i\n"
    "    If total > 20 Then Exit For\n"
    "  Next i\n"
    "  For j As Integer = 10 DownTo 1\n"
    "    Continue\n"
    "  Next\n"
    "  While total > 0\n"
    "    total = total - 1\n"
    "  Wend\n"
    "  Do\n"
    "    total = total + 1\n"
    "  Loop Until total = 5\n"
    "End Sub\n",
    // Select Case
    "Function Grade(x As Integer) As String\n"
    "  Select Case x\n"
    "  Case 1 To 3, 5\n"
    "    Return \"low\"\n"
    "  Case Is > 9\n"
    "    Return \"high\"\n"
    "  Case Else\n"
    "    Return \"mid\"\n"
    "  End Select\n"
    "End Function\n",
    // Try / Catch / Finally
    "Class RuntimeException\n"
    "End Class\n"
    "Sub Risky()\n"
    "  Dim x As Integer\n"
    "  Try\n"
    "    Raise New RuntimeException\n"
    "  Catch e As RuntimeException\n"
    "    x = 1\n"
    "  Catch\n"
    "    x = 2\n"
    "  Finally\n"
    "    x = 3\n"
    "  End Try\n"
    "End Sub\n",
    // arrays
    "Dim grid(3, 4) As Integer\n"
    "Dim names() As String\n"
    "Dim r() As Integer\n"
    "Redim names(10)\n"
    "grid(1, 2) = 5\n"
    "For Each n As String In names\n"
    "  n = n + \"!\"\n"
    "Next\n"
    "r = Array(1, 2, 3)\n",
    // Dim with New, constants, expressions
    "Const Limit = 100\n"
    "Const Name = \"engine\"\n"
    "Const Neg = -5\n"
    "Class Counter\n"
    "End Class\n"
    "Dim c As New Counter\n"
    "Dim d As Counter = New Counter\n"
    "Dim e, f As Integer, g As Double = 1.5e3\n"
    "Dim x, z As Integer, y As Boolean\n"
    "x = (Limit + 2) * 3 Mod 7 \\ 2 ^ 2\n"
    "y = Not (x > 1 And x < 9 Or x = 0)\n"
    "z = &hFF + &b101 + &o17\n",
    // subs calling each other, labels, ByRef, ParamArray
    "Sub A(ByRef v As Integer, ParamArray rest() As Integer)\n"
    "  v = v + 1\n"
    "  Call B(v)\n"
    "again:\n"
    "  If v < 10 Then GoTo again\n"
    "End Sub\n"
    "Sub B(ByVal v As Integer)\n"
    "  Return\n"
    "End Sub\n",
    // class with shared members, Handles, constructor, Super, Me
    "Class Figure\n"
    "  Event Open()\n"
    "  Sub Constructor()\n"
    "  End Sub\n"
    "End Class\n"
    "Class Shape\n"
    "  Inherits Figure\n"
    "  Shared Dim made As Integer = 0\n"
    "  Protected mX As Double\n"
    "  Sub Constructor(x As Double)\n"
    "    Super.Constructor\n"
    "    Me.mX = x\n"
    "    made = made + 1\n"
    "  End Sub\n"
    "  Sub Open() Handles Event\n"
    "  End Sub\n"
    "  Function Clone() As Shape\n"
    "    Return New Shape(mX)\n"
    "  End Function\n"
    "End Class\n",
    // nested blocks and single-line If
    "Sub Nested(a As Integer, b As Boolean)\n"
    "  If a > 1 Then\n"
    "    If b Then\n"
    "      a = 2\n"
    "    ElseIf a = 3 Then\n"
    "      a = 4\n"
    "    Else\n"
    "      a = 5\n"
    "    End If\n"
    "  End If\n"
    "  If b Then a = 1 Else a = 0\n"
    "  Static s As String = \"kept\"\n"
    "  Dim o As Boolean\n"
    "  Dim sh As Shape\n"
    "  o = sh IsA Shape\n"
    "End Sub\n"
    "Class Shape\n"
    "End Class\n",
    // delegate use, AddressOf, With-less member chains, Nil, strings
    "Module Events\n"
    "  Delegate Function Pick(x As Integer) As Boolean\n"
    "  Function Odd(x As Integer) As Boolean\n"
    "    Return x Mod 2 = 1\n"
    "  End Function\n"
    "  Sub Run()\n"
    "    Dim p As Events.Pick = AddressOf Odd\n"
    "    Dim s As String = \"a\" + \"b\"\n"
    "    Dim o As Object = Nil\n"
    "    If p.Invoke(3) Then s = s + \"odd\"\n"
    "  End Sub\n"
    "End Module\n",
    // top-level statements mixed with a function and a class
    "Dim total As Integer\n"
    "Function Twice(x As Integer) As Integer\n"
    "  Return x * 2\n"
    "End Function\n"
    "total = Twice(21)\n"
    "Class Holder\n"
    "  Dim items(5) As Integer\n"
    "End Class\n"
    "Dim h As New Holder\n"
    "h.items(0) = total\n",
};

// Found faults, kept as rows so they stay fixed.
char const* const kRegressions[] = {
    // A declaration's initial value was stored with a constant as its
    // result, which the generator's Store asserts against.
    "Dim a As Integer = 1\n",
    "Sub S()\n  Static s As String = \"x\"\nEnd Sub\n",
    // Structures of 0 bytes looked not laid out, and the layout never ended.
    "Module M\nStructure E\nEnd Structure\nStructure A\n  e As E\nEnd Structure\nEnd Module\n",
    "Module M\nStructure Z\n  a() As Int32\n  s As String * 0\nEnd Structure\n"
    "Structure A\n  z As Z\nEnd Structure\nEnd Module\n",
    "Module M\nStructure Z\n  u As Nowhere\nEnd Structure\nStructure A\n  z As Z\nEnd Structure\n"
    "End Module\n",
    "Module M\nStructure Z\n  x As\nEnd Structure\nStructure A\n  z As Z\nEnd Structure\n"
    "End Module\n",
    "Module M\nStructure A\n  b As B\nEnd Structure\nStructure B\n  a As A\nEnd Structure\n"
    "End Module\n",
    // A top-level Catch variable whose type failed to resolve is not counted.
    "Try\nCatch e\nEnd Try\n",
};

// Mostly closers and middles of blocks, which Mutants sets as lines of their own where no matching
// opener need be.
char const* const kStrays[] = {"End",   "Next",    "#endif", "Property", "End If", "Wend",
                               "Loop",  "#else",   "Catch",  "Case 1",   "Get",    "End Class",
                               "Sub",   "Finally", "#if",    "Return",   "Inherits X", "End Module"};

// Besides whole words the list holds tokens that are unfinished by themselves, such as a lone
// quote, "&h" and "1e", so that the scanner as well as the parser meets broken input.
char const* const kWords[] = {
    "If", "Then", "Else", "ElseIf", "End", "Sub", "Function", "Dim", "As", "For", "To", "Step",
    "Next", "While", "Wend", "Do", "Loop", "Until", "Select", "Case", "Is", "Return", "Exit",
    "Continue", "Class", "Module", "Interface", "Structure", "Enum", "Delegate", "Declare",
    "Lib", "Soft", "Property", "Get", "Set", "Event", "RaiseEvent", "Handles", "Inherits",
    "Implements", "Shared", "Private", "Public", "Protected", "Static", "Const", "New", "Nil",
    "Me", "Self", "Super", "Try", "Catch", "Finally", "Raise", "Call", "AddressOf", "Array",
    "Redim", "Each", "In", "ByRef", "ByVal", "Optional", "ParamArray", "Assigns", "Extends",
    "Global", "Namespace", "With", "GoTo", "Not", "And", "Or", "Xor", "Mod", "IsA", "Of",
    "#pragma", "#if", "#else", "#elseif", "#endif", "#bad", "(", ")", ",", ".", "=", "_", ":",
    "\"", "'", "&h", "&c", "1e", "-", "Integer", "String", "Ptr", "Object", "Variant"};

// Mutants of one script; the token edits are sampled, the rest complete.
std::vector<std::string> Mutants(std::string const& script, std::mt19937& random,
                                 size_t tokenSample) {
  // The two lists are kept apart because tokenEdits is cut down to tokenSample later, while what
  // goes straight to out is kept whole.
  std::vector<std::string> out, tokenEdits;
  std::vector<std::string> lines = ScriptLines(script), pieces = ScriptPieces(script);
  AddPartEdits(lines, &out);
  // Cuts the script off before line n, and again in the middle of it. With n = 0 the first cut is
  // the empty script; a last line "End Module" leaves "End M" after the lines before it.
  for (size_t n = 0; n < lines.size(); ++n) {
    std::vector<std::string> head(lines.begin(), lines.begin() + n);
    out.push_back(JoinParts(head));
    if (!lines[n].empty()) out.push_back(JoinParts(head) + lines[n].substr(0, lines[n].size() / 2));
  }
  // The bound includes lines.size(), so a stray also lands after the last line. One is drawn for
  // each gap, which keeps the number of mutants in step with the script's length.
  for (size_t n = 0; n <= lines.size(); ++n) {
    std::vector<std::string> m = lines;
    m.insert(m.begin() + n, std::string(kStrays[random() % std::size(kStrays)]) + "\n");
    out.push_back(JoinParts(m));
  }
  AddPartEdits(pieces, &tokenEdits);
  // Words of the language dropped in or put in place of a piece.
  for (int k = 0; k < 100; ++k) {
    std::vector<std::string> m = pieces;
    // The remainder needs at least one piece, so a script handed to Mutants must not be empty.
    size_t at = random() % m.size();
    // The leading space keeps the word from fusing with the piece before it: "Dim" followed by
    // "As" must not become the one name "DimAs".
    std::string word = std::string(" ") + kWords[random() % std::size(kWords)];
    // Odd rounds replace a piece and even rounds insert before it, 50 of each in the 100 rounds.
    if (k % 2) m[at] = word;
    else m.insert(m.begin() + at, word);
    tokenEdits.push_back(JoinParts(m));
  }
  // Shuffling before the cut lets the sample draw from both the part edits and the word edits;
  // cutting the unshuffled list would favour the part edits, which come first.
  std::shuffle(tokenEdits.begin(), tokenEdits.end(), random);
  if (tokenEdits.size() > tokenSample) tokenEdits.resize(tokenSample);
  out.insert(out.end(), tokenEdits.begin(), tokenEdits.end());
  // Hostile bytes and literals at sampled places.
  for (int k = 0; k < 4; ++k) {
    size_t at = random() % script.size();
    std::string high = script;
    // Puts in one to three copies of a single byte between 0x80 and 0xFF, which may fall inside a
    // name, a literal or a comment.
    high.insert(at, 1 + random() % 3, static_cast<char>(0x80 + random() % 0x80));
    out.push_back(high);
    std::string quote = script;
    // One extra quote flips which parts of the rest of the line stand inside a string.
    quote.insert(at, "\"open");
    out.push_back(quote);
  }
  std::string nul = script;
  // The count form of insert is needed for a NUL: passed as a C string it would have length 0 and
  // insert nothing.
  nul.insert(script.size() / 2, 1, '\0');
  out.push_back(nul);
  // Swaps single names and numbers for oversized or malformed ones. The first character after the
  // blanks decides the kind of piece, and the blanks are kept so that the neighbours stay
  // separate.
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string const& p = pieces[i];
    size_t start = p.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    char c = p[start];
    std::vector<std::string> m = pieces;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      // Lets about one word in ten through. Each mutant carries 3000 extra characters, and doing
      // this for all words would swell the run; numbers are rarer and are all replaced.
      if (random() % 10) continue;
      m[i] = p.substr(0, start) + std::string(3000, 'n');
    } else if (c >= '0' && c <= '9') {
      static char const* const kNumbers[] = {"1e99999", "&hFFFFFFFFFFFFFFFFFFFFFF", "0.e",
                                             "1.5e-99999", "&b2", "&o9"};
      // Half the draws give 400 nines, far beyond the range of a double; the others take a literal
      // with a huge exponent, too many hex digits, or digits that are missing or wrong for their
      // base.
      m[i] = p.substr(0, start) + (random() % 2 ? std::string(400, '9')
                                                 : kNumbers[random() % std::size(kNumbers)]);
    } else {
      continue;
    }
    out.push_back(JoinParts(m));
  }
  return out;
}

std::string Repeat(std::string const& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Deep nesting, closed and unclosed, and whole texts of odd bytes.
std::vector<std::string> HostileTexts() {
  // The nesting depth shared by most of the texts. The While and Select pair is repeated d / 3 =
  // 100 times, which makes 200 open blocks.
  int const d = 300;
  std::string bytes;
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
  // not end. The result holds the 128 high byte values once each.
  for (int c = 0x80; c <= 0xFF; ++c) bytes += static_cast<char>(c);
  // The texts with a NUL are built with an explicit length, since the constructor would otherwise
  // stop at the NUL. In "x = 1\0\ny = 2\n" that is 5 + 1 + 1 + 5 + 1 = 13 bytes; the length must
  // be corrected when the literal changes.
  return {
      Repeat("If a Then\n", d) + "x = 1\n" + Repeat("End If\n", d),
      Repeat("If a Then\n", d),
      Repeat("Module M\n", d) + Repeat("End Module\n", d),
      Repeat("Class C\n", d) + Repeat("End Class\n", d),
      "x = " + Repeat("(", d) + "1" + Repeat(")", d) + "\n",
      "x = " + Repeat("(", d) + "1\n",
      "x = 1" + Repeat(")", d) + "\n",
      "x = f" + Repeat("(f", d) + Repeat(")", d) + "\n",
      "Sub S()\n" + Repeat("For i = 1 To 2\n", d) + Repeat("Next\n", d) + "End Sub\n",
      "Sub S()\n" + Repeat("While a\nSelect Case a\nCase 1\n", d / 3) +
          Repeat("End Select\nWend\n", d / 3) + "End Sub\n",
      "Sub S()\n" + Repeat("Try\n", d) + Repeat("Catch\nEnd Try\n", d) + "End Sub\n",
      Repeat("#if True\n", d) + "x = 1\n" + Repeat("#endif\n", d),
      Repeat("#if False\n", d),
      "x = 1" + Repeat(" + 1", 3000) + "\n",
      "x = " + Repeat("-", d) + "1\n" + "y = " + Repeat("Not ", d) + "b\n",
      Repeat("End\n", 50) + Repeat("Next\n", 50) + Repeat("#endif\n", 50),
      "Dim " + std::string(100000, 'v') + " As Integer\n",
      "Sub " + std::string(70000, 's') + "()\nEnd Sub\n",
      "x = " + std::string(10000, '7') + "\n",
      "x = 1." + std::string(10000, '5') + "e" + std::string(50, '9') + "\n",
      "x = \"" + std::string(70000, 'q') + "\"\n",
      "#pragma " + std::string(5000, 'p') + "\n",
      bytes + "\n",
      "x = \"" + bytes + "\"\n' " + bytes + "\n",
      "Dim a" + bytes + " As Integer\n",
      std::string("x = 1\0\ny = 2\n", 13),
      std::string("\0", 1),
      "x = \"never closed\n",
      "\"",
      "_\n_\n",
      "x = 1 _\n",
      "Dim a(" + Repeat("1, ", 500) + "1) As Integer\n",
      "Sub F(" + Repeat("a As Integer, ", 500) + "b As Integer)\nEnd Sub\n",
  };
}

// Makes a script printable for a failure report: newlines and printable ASCII stay, other bytes
// become hex escapes, so a tab shows as \x09 and a NUL as \x00.
std::string Shown(std::string const& text) {
  std::string out;
  // Reading the bytes as unsigned char makes a high byte compare as 0x80 or more and print as two
  // hex digits; a negative char would be widened and print as eight.
  for (unsigned char c : text.substr(0, 600)) {
    if (c == '\n' || (c >= 0x20 && c < 0x7F)) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  // The limit counts bytes of the script and not of the escaped text, so 600 high bytes show as
  // 2400 characters without the size note.
  return text.size() > 600 ? out + "...(" + std::to_string(text.size()) + " bytes)" : out;
}

// The verdict on one compile. The checks in CompileOnce fill failure in order and leave it alone
// once set, so it names the earliest broken rule, and later symptoms of the same trouble do not
// hide it.
struct Outcome {
  // Set for a captured assertion and for any other std::exception alike.
  bool fired = false;
  std::string failure;  // why the compile broke a rule, empty when it kept them all
  // Keeps its default values when an exception ended RunRoad, because the assignment was then not
  // reached.
  RoadResult result;
};

// Restricted mode as the engine sets it, or off so Declare lines go deeper.
Outcome CompileOnce(std::string const& text, HangGuard& watchdog, bool restricted) {
  Outcome outcome;
  // The guard is given the address of the text, so the string has to stay alive until Disarm.
  watchdog.Arm(&text);
  try {
    AssertCapture capture;
    // RunRoad calls this after ApplyEngineSettings, so the mode chosen here is the one that
    // counts.
    outcome.result = RunRoad(text, [restricted](Compiler& c) { c.mRestrictedMode = restricted; });
  } catch (AssertionFired const& fired) {
    outcome.fired = true;
    outcome.failure = fired.what();
  } catch (std::exception const& e) {
    outcome.fired = true;
    outcome.failure = std::string("exception: ") + e.what();
  }
  // Reached after a normal return and after both handlers, so the guard does not go on timing the
  // cleanup and the checks below.
  watchdog.Disarm();
  // An interrupted compile leaves its context; end it so the next one starts.
  if (gContext) {
    if (outcome.failure.empty()) outcome.failure = "a context outlived the compile";
    // The context was abandoned halfway, so its destructor may itself meet an assertion. That one
    // is swallowed: failure already holds a reason by now.
    try {
      AssertCapture capture;
      delete gContext;
    } catch (AssertionFired const&) {
    }
    // Needed even when the delete threw, or the next compile would find a pointer to a context
    // that is already gone.
    gContext = nullptr;
  }
  // Counted only when nothing failed before, as an interrupted compile may leave nodes behind
  // merely because it was interrupted.
  if (outcome.failure.empty() && SemBase::LiveNodeCount() != 0)
    outcome.failure = std::to_string(SemBase::LiveNodeCount()) + " semantic nodes outlived it";
  RoadResult const& r = outcome.result;
  bool reported = !r.errors.empty() || !r.failures.empty();
  // Exactly one of the two must hold: a module, or something reported. With a module and one error
  // both sides are true and the compile fails the check; with neither both are false and it fails
  // too.
  if (outcome.failure.empty() && r.compiled == reported)
    outcome.failure = r.compiled ? "a module despite errors" : "no module and no error";
  // The check above also accepts a CompilerFailed message as a report. A failed pre-pass is held
  // to more: it needs an entry in errors, which carries a number and a line.
  if (outcome.failure.empty() && !r.prepassOk && r.errors.empty())
    outcome.failure = "the pre-pass failed silently";
  return outcome;
}

// Errors must agree in number, line and order, and the TAC must match to the byte. Parameters and
// failure messages are not compared, so a difference in those alone passes.
bool SameResult(RoadResult const& a, RoadResult const& b) {
  if (a.errors.size() != b.errors.size() || a.compiled != b.compiled || a.tac != b.tac) return false;
  for (size_t i = 0; i < a.errors.size(); ++i)
    if (a.errors[i].number != b.errors[i].number || a.errors[i].line != b.errors[i].line)
      return false;
  return true;
}

// Runs every text twice; one report per kind of failure.
void Survive(std::vector<std::string> const& texts) {
  // One guard serves all the texts; CompileOnce arms and disarms it around each compile.
  HangGuard watchdog(std::chrono::seconds(20));
  std::set<std::string> kinds;
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string const& text = texts[i];
    // The position picks the mode: even places compile restricted, odd ones not. Both runs of a
    // text must share it, or a Declare line would make them differ rightly. To repeat a failure by
    // hand, use the mode of its place in the list.
    Outcome first = CompileOnce(text, watchdog, i % 2 == 0);
    Outcome second = CompileOnce(text, watchdog, i % 2 == 0);
    // A failure in the second run alone still counts; it points to state that the first run left
    // behind.
    std::string why = first.failure.empty() ? second.failure : first.failure;
    if (why.empty() && !SameResult(first.result, second.result))
      why = "the second compile differs:\n" + QxcOutput(first.result, false) + "--\n" +
            QxcOutput(second.result, false);
    // The first line of the message is the kind, so all differing second compiles share one report
    // whatever their listings say. Numbers belong to the kind: "3 semantic nodes" and "5 semantic
    // nodes" are reported separately.
    if (!why.empty() && kinds.insert(why.substr(0, why.find('\n'))).second) {
      ADD_FAILURE() << why << "\non:\n" << Shown(text);
      // After twelve kinds the remaining texts are not compiled, so a badly broken compiler does
      // not flood the log.
      if (kinds.size() == 12) return;
    }
  }
}

TEST(CompileRoadRobustness, CorpusCompilesCleanlyAndAlike) {
  HangGuard watchdog(std::chrono::seconds(20));
  for (char const* script : kCorpus) {
    for (bool restricted : {false, true}) {
      Outcome outcome = CompileOnce(script, watchdog, restricted);
      // An empty failure is not enough to pass: a script refused with a proper error also keeps
      // the rules, which is why the module is checked separately below.
      EXPECT_EQ(outcome.failure, "") << script;
      bool declares = std::string(script).find("Declare ") != std::string::npos;
      // Of the four combinations only a script with Declare lines in restricted mode must yield no
      // module. The other three must compile, and the error list is printed when they do not.
      EXPECT_EQ(outcome.result.compiled, !(restricted && declares))
          << QxcOutput(outcome.result, false) << script;
    }
  }
}

TEST(CompileRoadRobustness, MutantsOfTheCorpus) {
  // The fixed seed makes a failure repeatable with the same standard library; std::shuffle may
  // draw differently in another. One generator runs through all the scripts, so a row added to the
  // corpus changes the mutants of the rows after it.
  std::mt19937 random(20240611);
  std::vector<std::string> texts;
  for (char const* script : kCorpus) {
    // The 200 caps the token edits of a script, not its mutants as a whole.
    std::vector<std::string> m = Mutants(script, random, 200);
    texts.insert(texts.end(), m.begin(), m.end());
  }
  // Guards against a change in the mutation helpers that would leave Survive with little or
  // nothing to do and let the test pass unnoticed.
  ASSERT_GT(texts.size(), 2000u);
  Survive(texts);
}

TEST(CompileRoadRobustness, HostileTexts) { Survive(HostileTexts()); }

TEST(CompileRoadRobustness, FoundFaults) {
  // Survive alternates the restricted mode by position, so a row inserted in the middle flips the
  // mode of the rows after it; new rows are better added at the end.
  Survive(std::vector<std::string>(std::begin(kRegressions), std::end(kRegressions)));
}

// Hosts may compile on small threads; chain length comes from the script.
TEST(CompileRoadRobustness, ALongInheritanceChainOnASmallThread) {
  std::string text = "Module M\n";
  // C0 has no parent and each later class inherits from the one before, so C4999 has 4999
  // ancestors. Each class declares F again and adds a field of its own, which brings methods and
  // fields into play at every level.
  for (int i = 0; i < 5000; ++i) {
    text += "Class C" + std::to_string(i) + "\n";
    if (i > 0) text += "  Inherits C" + std::to_string(i - 1) + "\n";
    text += "  Sub F()\n  End Sub\n  Dim n" + std::to_string(i) + " As Integer\nEnd Class\n";
  }
  text += "End Module\n";
  RoadResult result;
  // A stack of 256 * 1024 = 262144 bytes leaves about 52 bytes for each of the 5000 levels, too
  // little for a call frame per level, so a recursive walk up the chain would overflow it.
  RunBounded("the chain's compile", 256 * 1024, 120, [&] { result = RunRoad(text); });
  EXPECT_TRUE(result.errors.empty()) << QxcOutput(result, false).substr(0, 2000);
  // Checked besides the errors because a CompilerFailed message does not appear in errors but
  // still leaves no module.
  EXPECT_TRUE(result.compiled);
}

// The structure self-containment check walks nesting without recursion.
TEST(CompileRoadRobustness, ADeepChainOfStructuresOnASmallThread) {
  std::string text = "Module M\n  Structure S0\n    x As Integer\n  End Structure\n";
  // Starts at 1 because S0, with its plain Integer, is the floor of the chain: S1 holds an S0, S2
  // an S1, up to S19999. One field per structure gives depth without multiplying the fields.
  for (int i = 1; i < 20000; ++i)
    text += "  Structure S" + std::to_string(i) + "\n    x As S" + std::to_string(i - 1) + "\n  End Structure\n";
  text += "End Module\n";
  RoadResult result;
  // With 20000 levels the same stack leaves about 13 bytes for each, so even a very small
  // recursive step would not fit.
  RunBounded("the structure chain's compile", 256 * 1024, 120, [&] { result = RunRoad(text); });
  EXPECT_TRUE(result.errors.empty()) << QxcOutput(result, false).substr(0, 2000);
  EXPECT_TRUE(result.compiled);
}

}  // namespace
