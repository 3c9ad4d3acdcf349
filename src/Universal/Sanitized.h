// Whether this build runs under AddressSanitizer: QX_ADDRESS_SANITIZED for
// the preprocessor, kAddressSanitized for code. Memory that would hide
// faults from it (pools, arenas, mappings) is plain heap memory there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QX_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_ADDRESS_SANITIZED 1
#endif
#endif
#ifndef QX_ADDRESS_SANITIZED
#define QX_ADDRESS_SANITIZED 0
#endif

constexpr bool kAddressSanitized = QX_ADDRESS_SANITIZED != 0;
