// Host strings: the string services a plug-in calls (build, lock, unlock,
// convert, read and set the encoding tag). A host string is a string body,
// so the text a plug-in gets from the host and the String values scripts
// pass around share one layout. The empty text is nil; every service
// accepts nil. Services never throw: a failed allocation gives nil.
#pragma once

#include <cstdint>
#include <string>

#include "host/HostClassRecords.h"

// A new body of n bytes tagged `encoding`, copied from p (left for the
// caller to write when p is null); nil for n == 0 or a failed allocation.
stringStorage* NewStringBody(char const* p, uint32_t n, uint32_t encoding);
// A new string of `length` bytes (one reference for the caller), tagged
// kEncodingUnknown; nil for a length of 0 or less or a null text.
HostString* HostBuildString(char const* text, int32_t length);
// The same, tagged `encoding`.
HostString* HostBuildStringWithEncoding(char const* text, int32_t length, uint32_t encoding);
void HostLockString(HostString* s);
void HostUnlockString(HostString* s);
// The tag; 0 for nil.
uint32_t HostGetStringEncoding(HostString* s);
void HostSetStringEncoding(HostString* s, uint32_t encoding);
// A new string holding the text in `encoding` (a private copy, also when the
// text needed no conversion); nil for nil.
HostString* HostConvertString(HostString* s, uint32_t encoding);

// The text as a string value (shared body).
inline string HostStringText(HostString* s) { return string(s); }
// The text's bytes as they are (UTF-8 for what scripts pass); "" for nil.
inline std::string HostText(HostString* s) { return s ? std::string(s->CString(), s->length) : std::string(); }
