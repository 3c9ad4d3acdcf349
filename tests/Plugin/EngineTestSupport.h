// The engine test fixture: an engine object that records what it reports
// (prints, input prompts, compile errors with their lines, run-time errors
// with the classes raised, link failures, already-running reports, yields)
// and answers Input from a queue; a resolver over a name map for the
// function table's host rows.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "Plugin/QXScriptInterface.h"
#include "Plugin/ZORVResolver.h"

class RecordingEngine : public QXScriptInterface {
 public:
  using QXScriptInterface::CompilerError;

  void Print(char const* text, unsigned long length) override {
    printed.push_back(std::string(text, length));
    if (onPrint) onPrint();
  }
  unsigned char* Input(char const* prompt, unsigned long length, unsigned long* answerLength) override {
    prompts.push_back(std::string(prompt, length));
    std::string answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.erase(answers.begin());
    }
    if (answerLength) *answerLength = answer.size();
    if (answer.empty()) return nullptr;
    unsigned char* bytes = new unsigned char[answer.size()];
    for (size_t i = 0; i < answer.size(); ++i) bytes[i] = (unsigned char)answer[i];
    return bytes;
  }
  void CompilerError(CompileErrorCode code, unsigned long line) override {
    compileErrors.push_back({int(code), line});
  }
  void RuntimeError(RuntimeErrorCode code, unsigned long line, string const& raisedClass) override {
    runtimeErrors.push_back({int(code), line});
    raisedClasses.push_back(raisedClass.CString());
  }
  void LinkFailed(string const& message) override { linkFailures.push_back(message.CString()); }
  void AlreadyRunning() override { ++alreadyRunning; }
  void YieldToOtherThreads() override {
    ++yields;
    if (onYield) onYield();
  }

  struct Report {
    int code;
    unsigned long line;
    bool operator==(Report const& o) const { return code == o.code && line == o.line; }
    friend void PrintTo(Report const& r, std::ostream* out) { *out << r.code << "@" << r.line; }
  };
  std::vector<std::string> printed, prompts, answers, linkFailures, raisedClasses;
  std::vector<Report> compileErrors, runtimeErrors;
  int alreadyRunning = 0;
  int yields = 0;
  std::function<void()> onPrint, onYield;
};

// A resolver answering from a name map; installed for a test's lifetime.
class MapResolver {
 public:
  MapResolver() {
    sCurrent = this;
    SetResolver(&Answer);
  }
  ~MapResolver() {
    SetResolver(nullptr);
    sCurrent = nullptr;
  }
  MapResolver(MapResolver const&) = delete;
  MapResolver& operator=(MapResolver const&) = delete;

  std::map<std::string, void*> names;
  std::vector<std::string> asked;

  // The resolver function of the current map.
  static void* Answer(char const* name) {
    sCurrent->asked.push_back(name);
    auto it = sCurrent->names.find(name);
    return it == sCurrent->names.end() ? nullptr : it->second;
  }

 private:
  static inline MapResolver* sCurrent = nullptr;
};
