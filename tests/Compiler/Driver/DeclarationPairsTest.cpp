// Two declarations that meet under one name: every pair of declaration kinds
// (a method's Static, a property, a shared property, a field, a constant, a
// structure field, an enum member, a method, an event, a module, a class),
// in each placement where both may stand (the top level, a module, a class),
// with a few pairs of types, all declared under the one name N and used
// after. Each script is compiled and, when it compiles, linked and run, in a
// process of its own: none may end it, fail an assertion or outlive its
// bound. A pair that runs must report, for each of its two declarations,
// what that declaration reports alone, so one never takes the other's
// storage.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Common/RuntimeStringFoundation.h"
#include "Compiler/Frontend/SrcContext.h"
#include "Compiler/SemBase.h"
#include "ScriptRun.h"
#include "support/AssertCapture.h"

namespace {

enum Placement { kTop, kModule, kClass };

// A type with two values, one for each declaration of a pair, so a use that
// reads the other declaration's value shows.
struct Type {
  char const* name;
  char const* fieldName;  // as a structure field declares it
  char const* values[2];
  char const* reporter;
};

Type const kInteger{"Integer", "Integer", {"12345", "54321"}, "Report"};
Type const kString{"String", "String * 8", {"\"text\"", "\"word\""}, "ReportText"};
Type const kDouble{"Double", "Double", {"2.5", "4.5"}, "ReportReal"};

struct TypePair {
  Type first, second;
};
TypePair const kTypePairs[] = {{kInteger, kString}, {kString, kDouble}, {kInteger, kInteger}};

// One declaration of a script: its type and its place in the pair (0 or 1).
struct Use {
  Type const& type;
  int at;
  Placement placement;
  std::string Value() const { return type.values[at]; }
  std::string Name() const { return type.name; }
  std::string Report(std::string const& what) const { return std::string(type.reporter) + "(" + what + ")\n"; }
  // The qualifier of a use from the main body: "M." in the module, "o." (an
  // instance) or "C." (the class) in the class.
  std::string Member(bool shared = false) const {
    return placement == kTop ? "" : placement == kModule ? "M." : shared ? "C." : "o.";
  }
};

struct Kind {
  char const* name;
  bool places[3];  // top level, module, class
  // Lines declared inside one block shared by every declaration of the kind
  // (the fields of one structure, the members of one enum), else empty.
  char const* groupStart;
  char const* groupEnd;
  // The declaration, and the statements of the main body that use it.
  std::string (*declare)(Use const& u);
  std::string (*use)(Use const& u);
};

Kind const kKinds[] = {
    {"Static in a method", {true, true, true}, "", "",
     [](Use const& u) {
       return "Sub N(x As " + u.Name() + ")\n  Static N As " + u.Name() + " = " + u.Value() + "\n  " +
              u.Report("N") + "  N = x\nEnd Sub\n";
     },
     [](Use const& u) { return u.Member() + "N(" + u.Value() + ")\n" + u.Member() + "N(" + u.Value() + ")\n"; }},
    {"Static in a method without parameters", {true, true, true}, "", "",
     [](Use const& u) {
       return "Sub N()\n  Static N As " + u.Name() + " = " + u.Value() + "\n  " + u.Report("N") +
              "  N = " + u.Value() + "\nEnd Sub\n";
     },
     [](Use const& u) { return u.Member() + "N\n" + u.Member() + "N\n"; }},
    {"property", {false, true, true}, "", "",
     [](Use const& u) {
       return "Property N As " + u.Name() + "\n  Get\n    Return " + u.Value() + "\n  End Get\n  Set\n  End Set\n"
              "End Property\n";
     },
     [](Use const& u) { return u.Report(u.Member() + "N"); }},
    {"shared property", {false, false, true}, "", "",
     [](Use const& u) { return "Shared N As " + u.Name() + " = " + u.Value() + "\n"; },
     [](Use const& u) { return u.Report(u.Member(true) + "N"); }},
    {"field", {true, true, true}, "", "",
     [](Use const& u) { return "Dim N As " + u.Name() + " = " + u.Value() + "\n"; },
     [](Use const& u) { return u.Report(u.Member() + "N"); }},
    {"constant", {true, true, true}, "", "",
     [](Use const& u) { return "Const N = " + u.Value() + "\n"; },
     [](Use const& u) { return u.Report(u.Member(true) + "N"); }},
    {"structure field", {false, true, false}, "Structure N\n", "End Structure\n",
     [](Use const& u) { return "  N As " + std::string(u.type.fieldName) + "\n"; },
     [](Use const& u) {
       std::string s = "s" + std::to_string(u.at);
       return "Dim " + s + " As M.N\n" + s + ".N = " + u.Value() + "\n" + u.Report(s + ".N");
     }},
    {"enum member", {false, true, false}, "Enum N\n", "End Enum\n",
     [](Use const& u) { return "  N = " + u.Value() + "\n"; },
     [](Use const& u) { return u.Report("M.N.N"); }},
    {"method", {true, true, true}, "", "",
     [](Use const& u) {
       return "Function N(x As " + u.Name() + ") As " + u.Name() + "\n  Return x\nEnd Function\n";
     },
     [](Use const& u) { return u.Report(u.Member() + "N(" + u.Value() + ")"); }},
    {"event", {false, false, true}, "", "",
     [](Use const& u) { return "Event N(x As " + u.Name() + ")\n"; },
     [](Use const&) { return std::string(); }},
    {"module", {true, true, false}, "", "",
     [](Use const& u) {
       return "Module N\n  " + std::string(u.placement == kModule ? "Protected " : "") + "Dim N As " + u.Name() +
              " = " + u.Value() + "\nEnd Module\n";
     },
     [](Use const& u) { return u.placement == kTop ? u.Report("N.N") : std::string(); }},
    {"class", {true, true, false}, "", "",
     [](Use const& u) { return "Class N\n  Shared N As " + u.Name() + " = " + u.Value() + "\nEnd Class\n"; },
     [](Use const& u) { return u.Report(u.Member() + "N.N"); }},
};

struct Declared {
  Kind const* kind;
  Type type;
  int at;  // its place in the pair
};

std::string Script(std::vector<Declared> const& declarations, Placement p) {
  std::string text = p == kModule ? "Module M\n" : p == kClass ? "Class C\n" : "";
  std::vector<bool> done(declarations.size(), false);
  for (size_t i = 0; i < declarations.size(); ++i) {
    if (done[i]) continue;
    Kind const* kind = declarations[i].kind;
    text += kind->groupStart;
    // Declarations of a grouped kind go into the one block.
    for (size_t j = i; j < declarations.size(); ++j) {
      if (done[j] || (j != i && (declarations[j].kind != kind || !*kind->groupStart))) continue;
      text += kind->declare(Use{declarations[j].type, declarations[j].at, p});
      done[j] = true;
    }
    text += kind->groupEnd;
  }
  text += p == kModule ? "End Module\n" : p == kClass ? "End Class\nDim o As New C\n" : "";
  // Each use is fenced by its own mark, so its reports can be told apart.
  for (Declared const& d : declarations)
    text += "ReportText(\"#" + std::to_string(d.at) + "\")\n" + d.kind->use(Use{d.type, d.at, p});
  return text;
}

struct Outcome {
  bool ended = false;       // the child reported and exited normally
  bool ran = false;
  std::string trouble;      // an assertion, a leftover, a signal, a hang
  std::vector<std::string> reports;
};

std::string const kRuntime = std::string(kRuntimeClasses) + kReporters;

// The child's side: compile, link and run; one line per report, then the verdict.
void CompileAndRunHere(std::string const& script, FILE* out) {
  std::string verdict = "E";
  try {
    AssertCapture capture;
    RoadResult road = RunRoad(script, nullptr, kRuntime);
    if (gContext) verdict = "X a context outlived the compile";
    else if (SemBase::LiveNodeCount() != 0) verdict = "X semantic nodes outlived the compile";
    else if (road.compiled) {
      ClearReports();
      std::string failure;
      std::vector<RunEntry> entries = ReporterEntries();
      entries.push_back({"RuntimeGetStructureString", (void*)&RuntimeGetStructureString});
      entries.push_back({"RuntimeSetStructureWString", (void*)&RuntimeSetStructureWString});
      verdict = LinkAndRun(road.module, entries, &failure) ? "R" : "L " + failure;
      for (std::string const& report : LastReports()) std::fprintf(out, "> %s\n", report.c_str());
    }
  } catch (AssertionFired const& fired) {
    verdict = std::string("X assertion: ") + fired.what();
  } catch (std::exception const& e) {
    verdict = std::string("X exception: ") + e.what();
  }
  std::fprintf(out, "%s\n", verdict.c_str());
  std::fflush(out);
}

Outcome InAProcessOfItsOwn(std::string const& script) {
  Outcome outcome;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    outcome.trouble = "no pipe";
    return outcome;
  }
  std::fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    alarm(20);
    FILE* out = fdopen(pipeEnds[1], "w");
    CompileAndRunHere(script, out);
    _exit(0);  // no exit handlers: the leak check is the long-run tests' business
  }
  close(pipeEnds[1]);
  FILE* in = fdopen(pipeEnds[0], "r");
  char buffer[4096];
  std::string last;
  while (std::fgets(buffer, sizeof buffer, in)) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (line.rfind("> ", 0) == 0) outcome.reports.push_back(line.substr(2));
    else last = line;
  }
  std::fclose(in);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    outcome.trouble = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                          : "exited with " + std::to_string(WEXITSTATUS(status));
    return outcome;
  }
  outcome.ended = true;
  // A link that fails after a clean compile let two declarations meet.
  if (last.rfind("X ", 0) == 0 || last.rfind("L ", 0) == 0) outcome.trouble = last.substr(2);
  outcome.ran = last == "R";
  return outcome;
}

// The reports that follow mark "#i" up to the next mark.
std::vector<std::string> Segment(std::vector<std::string> const& reports, size_t i) {
  std::vector<std::string> out;
  bool in = false;
  for (std::string const& r : reports) {
    if (!r.empty() && r[0] == '#') in = r == "#" + std::to_string(i);
    else if (in) out.push_back(r);
  }
  return out;
}

std::string Joined(std::vector<std::string> const& v) {
  std::string s;
  for (std::string const& x : v) s += "[" + x + "]";
  return s;
}

// What the declaration at place `at` of a pair reports alone (with the
// value of its place), run once per script.
Outcome const& Alone(std::vector<Declared> const& pair, size_t at, Placement p) {
  static std::map<std::string, Outcome> known;
  std::string script = Script({pair[at]}, p);
  auto it = known.find(script);
  if (it == known.end()) it = known.emplace(script, InAProcessOfItsOwn(script)).first;
  return it->second;
}

class DeclarationPairs : public ::testing::TestWithParam<Placement> {};

TEST_P(DeclarationPairs, NoneEndsTheProcessAndNoneTakesTheOthersStorage) {
  Placement p = GetParam();
  for (Kind const& a : kKinds) {
    if (!a.places[p]) continue;
    for (Kind const& b : kKinds) {
      if (!b.places[p]) continue;
      for (TypePair const& types : kTypePairs) {
        std::vector<Declared> pair = {{&a, types.first, 0}, {&b, types.second, 1}};
        std::string script = Script(pair, p);
        Outcome both = InAProcessOfItsOwn(script);
        if (!both.trouble.empty()) {
          ADD_FAILURE() << a.name << " and " << b.name << ": " << both.trouble << "\n" << script;
          continue;
        }
        if (!both.ran) continue;
        for (size_t i = 0; i < pair.size(); ++i) {
          Outcome const& alone = Alone(pair, i, p);
          EXPECT_EQ(Joined(Segment(both.reports, i)), alone.ran ? Joined(Segment(alone.reports, i)) : "")
              << pair[i].kind->name << " beside another declaration reports other values\n"
              << script;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Placements, DeclarationPairs, ::testing::Values(kTop, kModule, kClass),
                         [](::testing::TestParamInfo<Placement> const& info) {
                           return std::string(info.param == kTop      ? "TopLevel"
                                              : info.param == kModule ? "InAModule"
                                                                      : "InAClass");
                         });

}  // namespace
