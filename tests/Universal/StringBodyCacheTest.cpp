// The string body cache: what it keeps and hands out, its bounds, its
// lifetime (scopes, the switch) and that every block it hands out is as
// large as asked, whoever allocated it.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "Universal/StringBodyCache.h"
#include "Universal/ZORVstring.h"

namespace {

// Caching on (also under the address sanitizer) for the test's length.
class StringBodyCache : public ::testing::Test {
 protected:
  void SetUp() override { mPrevious = SetStringBodyCaching(true); }
  void TearDown() override {
    EXPECT_EQ(CachedStringBodyBytes(), 0u) << "a test left blocks behind";
    SetStringBodyCaching(mPrevious);
  }
  bool mPrevious = false;
};

TEST_F(StringBodyCache, KeepsNothingOutsideARun) {
  void* block = std::malloc(100000);
  ReleaseStringBody(block);
  EXPECT_EQ(CachedStringBodyBytes(), 0u);
  EXPECT_EQ(TakeCachedStringBody(100000), nullptr);
  EXPECT_EQ(StringBodyBlockSize(100000), 100000u) << "no rounding when nothing is kept";
}

TEST_F(StringBodyCache, AFreedLargeBlockServesTheNextRequestOfItsClass) {
  StringBodyCacheScope run;
  size_t size = StringBodyBlockSize(100000);
  EXPECT_GE(size, 100000u);
  EXPECT_LE(size, 125000u) << "at most a quarter more";
  void* block = std::malloc(size);
  ReleaseStringBody(block);
  EXPECT_GE(CachedStringBodyBytes(), size);
  EXPECT_EQ(TakeCachedStringBody(100000 + 100), block) << "same class";
  EXPECT_EQ(CachedStringBodyBytes(), 0u);
  std::free(block);
}

TEST_F(StringBodyCache, SmallBlocksAndNullAreLeftToMalloc) {
  StringBodyCacheScope run;
  ReleaseStringBody(nullptr);
  ReleaseStringBody(std::malloc(kSmallestCachedStringBody / 2));
  EXPECT_EQ(CachedStringBodyBytes(), 0u);
  EXPECT_EQ(StringBodyBlockSize(100), 100u);
  EXPECT_EQ(TakeCachedStringBody(100), nullptr);
}

// Blocks of every size, exact ones as a host makes them and rounded ones as
// the strings make them: whatever comes back is at least as large as asked.
TEST_F(StringBodyCache, EveryBlockHandedOutHoldsTheRequest) {
  StringBodyCacheScope run;
  std::mt19937 random(55);
  std::uniform_int_distribution<size_t> sizes(kSmallestCachedStringBody / 2, 3u << 20);
  std::vector<void*> live;
  int reused = 0;
  for (int i = 0; i < 4000; ++i) {
    size_t want = sizes(random);
    if (void* block = TakeCachedStringBody(want)) {
      ++reused;
      ASSERT_GE(malloc_usable_size(block), want);
      std::memset(block, 0x5A, want);
      live.push_back(block);
    } else {
      live.push_back(std::malloc(i % 2 ? want : StringBodyBlockSize(want)));
    }
    if (live.size() > 6 || random() % 2) {
      size_t victim = random() % live.size();
      ReleaseStringBody(live[victim]);
      live.erase(live.begin() + long(victim));
    }
    ASSERT_LE(CachedStringBodyBytes(), kStringBodyCacheBytes);
  }
  EXPECT_GT(reused, 100);
  for (void* block : live) ReleaseStringBody(block);
}

TEST_F(StringBodyCache, HoldsAFewBlocksPerClassAndABoundedTotal) {
  StringBodyCacheScope run;
  size_t size = StringBodyBlockSize(200000);
  for (unsigned i = 0; i < kStringBodiesPerClass + 3; ++i) ReleaseStringBody(std::malloc(size));
  size_t perClass = CachedStringBodyBytes();
  EXPECT_GE(perClass, kStringBodiesPerClass * size);
  EXPECT_LT(perClass, (kStringBodiesPerClass + 1) * size);

  // Large blocks of many classes: the newest are kept, within the bound.
  void* newest = nullptr;
  size_t newestBytes = 0;
  for (size_t bytes = 1u << 20; bytes <= kStringBodyCacheBytes / 2; bytes += bytes / 4) {
    newestBytes = bytes;
    newest = std::malloc(StringBodyBlockSize(bytes));
    ReleaseStringBody(newest);
    EXPECT_LE(CachedStringBodyBytes(), kStringBodyCacheBytes);
  }
  EXPECT_EQ(TakeCachedStringBody(newestBytes), newest);
  std::free(newest);
  // Larger than the whole cache: never kept.
  ReleaseStringBody(std::malloc(kStringBodyCacheBytes + 1));
  EXPECT_LE(CachedStringBodyBytes(), kStringBodyCacheBytes);
}

TEST_F(StringBodyCache, TheOutermostRunsEndEmptiesIt) {
  {
    StringBodyCacheScope outer;
    {
      StringBodyCacheScope inner;  // a run nested in a yield
      ReleaseStringBody(std::malloc(50000));
    }
    EXPECT_GT(CachedStringBodyBytes(), 0u) << "the outer run goes on";
  }
  EXPECT_EQ(CachedStringBodyBytes(), 0u);
}

TEST_F(StringBodyCache, TurningItOffEmptiesItAndKeepsNothingMore) {
  StringBodyCacheScope run;
  ReleaseStringBody(std::malloc(50000));
  EXPECT_GT(CachedStringBodyBytes(), 0u);
  SetStringBodyCaching(false);
  EXPECT_EQ(CachedStringBodyBytes(), 0u);
  ReleaseStringBody(std::malloc(50000));
  EXPECT_EQ(CachedStringBodyBytes(), 0u);
  EXPECT_EQ(StringBodyBlockSize(50001), 50001u);
  SetStringBodyCaching(true);
}

// Appending to a long text, as a script loop does: the old bodies come back
// for the new ones, and every text is whole.
TEST_F(StringBodyCache, GrowingATextReusesItsBodies) {
  StringBodyCacheScope run;
  string s;
  std::string expected;
  std::vector<stringStorage*> bodies;
  for (int i = 0; i < 20000; ++i) {
    char c = char('a' + i % 26);
    s = s + string(c);
    expected += c;
    stringStorage* body = s.ExtractStringStorage();
    bodies.push_back(body);
    body->RemoveReference();
  }
  ASSERT_EQ(std::string(s.CString(), size_t(s.Length())), expected);
  EXPECT_EQ(s.CString()[s.Length()], 0) << "terminated";
  EXPECT_GT(CachedStringBodyBytes(), 0u);
  int repeats = 0;
  for (size_t i = 5000; i < bodies.size(); ++i) repeats += bodies[i] == bodies[i - 2];
  EXPECT_GT(repeats, 14000) << "the body freed last time is the one used next";
}

}  // namespace

namespace {

// A kept body comes back with its old bytes; a new text written into it
// must still end in zero bytes up to the end of its buffer.
TEST_F(StringBodyCache, AReusedBodyIsZeroAfterItsText) {
  StringBodyCacheScope run;
  std::string wide(20000, 'x');
  stringStorage* first = nullptr;
  {
    string s(wide.c_str());
    first = s.ExtractStringStorage();
    first->RemoveReference();
  }
  string a(std::string(9990, 'a').c_str()), b(std::string(9990, 'b').c_str());
  string joined = a + b;  // same class as the freed 20,000-byte body
  stringStorage* body = joined.ExtractStringStorage();
  EXPECT_EQ(body, first) << "the freed body was reused";
  for (uint32_t i = 1 + body->length; i < body->capacity; ++i) ASSERT_EQ(body->buffer[i], 0) << i;
  EXPECT_EQ(body->buffer[0], 255);
  body->RemoveReference();
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define QX_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QX_TEST_ASAN 1
#endif
#endif

#ifdef QX_TEST_ASAN
namespace {

// The sanitizer build keeps reporting a body used after its release: with
// the cache off (its default there) as a use after free, and with it on as
// a use of poisoned memory.
void UseALongBodyAfterItsRelease(bool caching) {
  SetStringBodyCaching(caching);
  StringBodyCacheScope run;
  stringStorage* body = string(std::string(20000, 'x').c_str()).ExtractStringStorage();
  body->RemoveReference();
  volatile unsigned char byte = body->buffer[1];
  (void)byte;
}

TEST(StringBodyCacheUnderSanitizer, AStaleBodyIsStillReported) {
  EXPECT_DEATH(UseALongBodyAfterItsRelease(false), "heap-use-after-free");
  EXPECT_DEATH(UseALongBodyAfterItsRelease(true), "use-after-poison");
}

}  // namespace
#endif
