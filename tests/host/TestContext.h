// The tests' script context (TestContext.cpp): where its reporting entries
// write. NewScriptContext (host/qxrun/ScriptContext.h) makes the context.
#pragma once

#include <string>

// Each report's text ("42", "2.5", "True", a String's bytes) goes to sink;
// null, the default, prints it as a line of standard output, where the
// runner prints what Print prints.
void SetTestReportSink(void (*sink)(std::string const& text));
