// BaseManager: one plain object per class, made at first use and never replaced.

#include "framework/BaseManager.h"

#include <gtest/gtest.h>

namespace sweetshop {

class Counter : public BaseManager<Counter> {
 public:
  int value = 0;
  static inline int constructed = 0;

 private:
  friend class BaseManager<Counter>;
  Counter() { ++constructed; }
};

namespace {

TEST(BaseManager, GetInstanceConstructsOnceAndKeepsTheObject) {
  Counter& first = Counter::GetInstance();
  first.value = 7;
  Counter& second = Counter::GetInstance();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(second.value, 7);
  EXPECT_EQ(Counter::constructed, 1);
}

}  // namespace
}  // namespace sweetshop
