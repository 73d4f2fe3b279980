#pragma once

// Time limits of tests that say "promptly" in milliseconds. The test build runs with
// AddressSanitizer, which makes the same work several times slower; a limit scales with it,
// so it still tells a prompt answer from a stuck or quadratic one.

#if defined(__SANITIZE_ADDRESS__)
#define CUBBYHOLD_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUBBYHOLD_TEST_SANITIZED 1
#endif
#endif

namespace TestTime {

#ifdef CUBBYHOLD_TEST_SANITIZED
constexpr bool sanitized = true;
constexpr int slowdown = 4;
#else
constexpr bool sanitized = false;
constexpr int slowdown = 1;
#endif

// A limit of `milliseconds` in a plain build, scaled for this build.
constexpr long long limit(long long milliseconds)
{
    return milliseconds * slowdown;
}

} // namespace TestTime
