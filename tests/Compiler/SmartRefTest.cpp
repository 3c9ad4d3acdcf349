/*
 * Exercises a reference-counted pointer whose copies share one holder carrying the count and the
 * object pointer. Each Node appends its id to sDeleted when destroyed, so the tests can check when
 * and in what order objects die. That vector is shared, so tests that inspect it clear it first.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <vector>

#include "Compiler/SmartRef.h"
#include "support/AssertCapture.h"

namespace {

std::vector<int> sDeleted;

struct Node {
  explicit Node(int i) : id(i) {}
  ~Node() { sDeleted.push_back(id); }
  int id;
  Ref<Node> next;
};

}  // namespace

TEST(SmartRef, EmptyRefs) {
  // A literal 0 is accepted as null; another integer, such as the 5 below, asserts.
  Ref<Node> a, b(0);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  AssertCapture capture;
  EXPECT_THROW(Ref<Node> c(5), AssertionFired);
}

TEST(SmartRef, LastReleaseDeletes) {
  sDeleted.clear();
  {
    Ref<Node> a;
    a.BindNewObject(new Node(1));
    Ref<Node> b(a);
    {
      Ref<Node> c = a;
      EXPECT_EQ(a.RefCount(), 3);
    }
    a = Ref<Node>();
    EXPECT_TRUE(sDeleted.empty());
    EXPECT_EQ(b->id, 1);
    EXPECT_EQ((*b).id, 1);
  }
  EXPECT_EQ(sDeleted, std::vector<int>{1});
}

TEST(SmartRef, BindNewObjectReleasesTheOld) {
  sDeleted.clear();
  Ref<Node> a;
  a.BindNewObject(new Node(1));
  a.BindNewObject(new Node(2));
  EXPECT_EQ(sDeleted, std::vector<int>{1});
  EXPECT_EQ(a->id, 2);
}

TEST(SmartRef, NullObjectHasAHolder) {
  Ref<Node> a;
  // Binding null still creates a holder, so the ref tests false and yet its copies are counted.
  a.BindNewObject(nullptr);
  EXPECT_FALSE(a);
  Ref<Node> b(a);
  EXPECT_EQ(a.RefCount(), 2);
}

TEST(SmartRef, SelfAssignmentKeepsTheObject) {
  sDeleted.clear();
  Ref<Node> a;
  a.BindNewObject(new Node(7));
  Ref<Node>& alias = a;
  // a is the sole owner here: releasing before taking the new count would delete the node.
  a = alias;
  EXPECT_TRUE(sDeleted.empty());
  Ref<Node> b(a);
  a = b;  // same holder
  EXPECT_EQ(a.RefCount(), 2);
}

TEST(SmartRef, CountDoesNotWrapAt32767) {
  sDeleted.clear();
  Ref<Node> a;
  a.BindNewObject(new Node(3));
  {
    std::vector<Ref<Node>> copies(40000, a);
    // 40000 copies plus a itself, beyond what a signed 16-bit count can hold.
    EXPECT_EQ(a.RefCount(), 40001);
  }
  EXPECT_TRUE(sDeleted.empty());
}

namespace {

void* ReleaseChain(void*) {
  const int kLength = 100000;
  Ref<Node> head;
  head.BindNewObject(new Node(0));
  Node* tail = &*head;
  for (int i = 1; i < kLength; ++i) {
    tail->next.BindNewObject(new Node(i));
    tail = &*tail->next;
  }
  // Node 0 goes first and each node's release frees its successor, giving the ids in ascending
  // order.
  head = 0;
  return nullptr;
}

}  // namespace

TEST(SmartRef, LongChainIsReleasedWithoutRecursion) {
  sDeleted.clear();
  // A recursive release would need about 100,000 frames; give it 512 KiB.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, ReleaseChain, nullptr), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_EQ((int)sDeleted.size(), 100000);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(sDeleted[i], i);
}
