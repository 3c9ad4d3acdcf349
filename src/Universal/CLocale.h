// C-locale numbers: the C locale, made once per process, and number text read
// and printed in it, so that a number always has a point for its decimal mark
// whatever locale the host has set. Only the calling thread's locale is
// switched, and only for the call; the process locale is never touched.
// Relies on the C library's per-thread locales (newlocale, uselocale).
#pragma once

#include <locale.h>

#include <string>

// The cached C locale; (locale_t)0 if the C library could not make it.
locale_t TheCLocale();

// strtod in the C locale; end, when given, receives the first byte not read.
double StrtodInCLocale(char const* text, char** end = nullptr);

// snprintf in the C locale into a text of any length.
std::string PrintInCLocale(char const* format, ...) __attribute__((format(printf, 1, 2)));
