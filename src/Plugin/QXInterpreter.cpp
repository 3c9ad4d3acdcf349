// The host script object's events, raised by its engine object.
#include "Plugin/QXInterpreter.h"

#include <cstring>

#include "Plugin/QXScript.h"
#include "Universal/TextEncodingUtil.h"

namespace {

using PrintHandler = void (*)(ZORVobjectStruct*, ZORVstringStruct*);
using InputHandler = ZORVstringStruct* (*)(ZORVobjectStruct*, ZORVstringStruct*);
using CompilerErrorHandler = void (*)(ZORVobjectStruct*, int32_t, int32_t, ZORVstringStruct*);
using RuntimeErrorHandler = void (*)(ZORVobjectStruct*, int32_t, ZORVobjectStruct*);

char const kCompileErrorText[] = "Error found while compiling";

// Builds a host string labelled UTF-8. The caller holds one reference and unlocks it after use; a
// null result is passed on without being labelled.
ZORVstringStruct* NewUTF8String(char const* text, unsigned long length) {
  ZORVstringStruct* s = ZORVBuildString(text, (int)length);
  if (s) ZORVSetStringEncoding(s, kEncodingUTF8);
  return s;
}

char const kRootExceptionClass[] = "RuntimeException";

// The host exception for code, with what the script raised as its Message
// when the host's class does not say it.
ZORVobjectStruct* NewHostException(RuntimeErrorCode code, string raised) {
  char const* wanted = RuntimeErrorClassName(code);
  char const* made = wanted;
  ZORVobjectStruct* exception = ZORVnewInstance(wanted);
  // If the host lacks the wanted class, RuntimeException stands in for it, and an empty raised
  // takes the wanted name so that the code is still identifiable. A name the script raised is
  // kept.
  if (!exception && std::strcmp(wanted, kRootExceptionClass) != 0) {
    exception = ZORVnewInstance(kRootExceptionClass);
    made = kRootExceptionClass;
    if (raised.Length() == 0) raised = string(wanted);
  }
  // The Message is set just when it adds something: if the raised name equals the class that was
  // made, the object already says it.
  if (exception && raised.Length() > 0 && raised != string(made)) {
    ZORVstringStruct* message = NewUTF8String(raised.CString(), raised.Length());
    ZORVSetPropValueString(exception, "Message", message);
    ZORVUnlockString(message);
  }
  return exception;
}

}  // namespace

// The negative test comes before the cast to unsigned, which would turn -1 into a huge index. A
// null result means that the caller skips the event.
void* QXInterpreter::Handler(int index) {
  if (!mOwner || index < 0 || uint32_t(index) >= gQxScriptClass.eventCount) return nullptr;
  return ZORVGetEventInstance(mOwner, gQxScriptClass.events[index].eventWord);
}

// QxScriptRun turns State into Done only while it is still Running, so the Error written here
// survives the end of the run.
void QXInterpreter::SetErrorState() {
  if (mOwner) ScriptData(mOwner)->mState = kStateError;
}

void QXInterpreter::Print(char const* text, unsigned long length) {
  PrintHandler handler = reinterpret_cast<PrintHandler>(Handler(kPrintEvent));
  if (!handler) return;
  ZORVstringStruct* s = NewUTF8String(text, length);
  handler(mOwner, s);
  ZORVUnlockString(s);
}

// The answer comes back in a new[] array that passes to the caller, with its size in answerLength.
// An empty answer, or no handler, gives null and a length of 0.
unsigned char* QXInterpreter::Input(char const* prompt, unsigned long length, unsigned long* answerLength) {
  if (answerLength) *answerLength = 0;
  InputHandler handler = reinterpret_cast<InputHandler>(Handler(kInputEvent));
  if (!handler) return nullptr;
  ZORVstringStruct* question = NewUTF8String(prompt, length);
  ZORVstringStruct* answer = handler(mOwner, question);
  ZORVstringStruct* converted = answer ? ZORVConvertString(answer, kEncodingUTF8) : nullptr;
  ZORVUnlockString(answer);
  uint32_t size = ZORVstringStruct::Length(converted);
  unsigned char* bytes = nullptr;
  if (size > 0) {
    bytes = new unsigned char[size];
    std::memcpy(bytes, ZORVstringStruct::CString(converted), size);
    if (answerLength) *answerLength = size;
  }
  ZORVUnlockString(question);
  ZORVUnlockString(converted);
  return bytes;
}

// The event takes the line first and the code second, the reverse of this method's parameters.
// State becomes Error after the handler returns, and also when there is no handler.
void QXInterpreter::CompilerError(CompileErrorCode code, unsigned long line) {
  CompilerErrorHandler handler = reinterpret_cast<CompilerErrorHandler>(Handler(kCompilerErrorEvent));
  if (handler) {
    ZORVstringStruct* text = ZORVBuildString(kCompileErrorText, int(sizeof kCompileErrorText - 1));
    handler(mOwner, int32_t(line), int32_t(code), text);
    ZORVUnlockString(text);
  }
  SetErrorState();
}

void QXInterpreter::LinkFailed(string const& message) {
  CompilerErrorHandler handler = reinterpret_cast<CompilerErrorHandler>(Handler(kCompilerErrorEvent));
  if (handler) {
    ZORVstringStruct* text = ZORVBuildString(message.CString(), int(message.Length()));
    handler(mOwner, 0, 0, text);
    ZORVUnlockString(text);
  }
  SetErrorState();
}

void QXInterpreter::RuntimeError(RuntimeErrorCode code, unsigned long line, string const& raisedClass) {
  RuntimeErrorHandler handler = reinterpret_cast<RuntimeErrorHandler>(Handler(kRuntimeErrorEvent));
  if (handler) {
    ZORVobjectStruct* exception = NewHostException(code, raisedClass);
    // The exception is null when the host could make neither class; the handler is still called,
    // so the line is reported. The lock taken at creation is held until the handler has returned.
    handler(mOwner, int32_t(line), exception);
    if (exception) ZORVUnlockObject(exception);
  }
  SetErrorState();
}

void QXInterpreter::AlreadyRunning() { ThrowScriptRunningException(); }
