/*
 * Checks the guard macros through small functions that each wrap one form of them: returning a
 * value, returning from a void function, and continuing a loop. The tests call these with passing
 * and failing input, then compare the results with what a CaptureSink recorded. The sink has to
 * exist before the calls whose messages it should hold. A global counter, reset by the test that
 * reads it, shows whether a message's values were evaluated.
 */
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sweetshop {
namespace {

int Halve(int value) {
  // The arguments are the condition that must hold, the value to return if it does not, the level,
  // and the message: 7 logs and gives -1, 8 passes and gives 4.
  SWEETSHOP_GUARD_V(value % 2 == 0, -1, Warning, "test: {} is odd", value);
  return value / 2;
}

std::string NameOf(const char* name) {
  // Must come before the return, because building a std::string from a null pointer is undefined.
  SWEETSHOP_GUARD_NOT_NULL_V(name, "(none)", Error, "test: no name");
  return name;
}

void Note(std::vector<int>& into, const int* value) {
  SWEETSHOP_GUARD_NOT_NULL(value, Info, "test: nothing to note");
  into.push_back(*value);
}

// Counts how often Counted ran, which is how often a message's value was evaluated.
int messagesBuilt = 0;
int Counted(int value) {
  ++messagesBuilt;
  return value;
}

void Check(int value) {
  // The call to Counted sits among the message's values, so it would run for good input too if the
  // macro evaluated them before testing the condition.
  SWEETSHOP_GUARD(value >= 0, Error, "test: {} is negative", Counted(value));
}

// The guards as the body of an unbraced `if` that has an `else` of its own.
int Classify(bool checked, const int* value) {
  // If the macro were a bare `if (!value)`, the else would bind to it: a checked, valid value
  // would give 0, and the unchecked null would reach the dereference below.
  if (checked)
    SWEETSHOP_GUARD_NOT_NULL_V(value, -1, Warning, "test: no value");
  else
    return 0;
  return *value;
}

std::vector<int> Evens(const std::vector<int>& values) {
  std::vector<int> kept;
  for (int value : values) {
    // The macro's `continue` must act on this loop. Inside a do-while wrapper it would end just
    // the wrapper, and the odd values would be kept.
    SWEETSHOP_GUARD_CONTINUE(value % 2 == 0, Info, "test: skipped {}", value);
    kept.push_back(value);
  }
  return kept;
}

TEST(LogGuard, AFailedGuardLogsItsMessageAtItsLevelAndLeavesWithTheSafeValue) {
  CaptureSink log;
  EXPECT_EQ(Halve(7), -1);
  EXPECT_EQ(NameOf(nullptr), "(none)");
  std::vector<int> noted;
  Note(noted, nullptr);
  EXPECT_TRUE(noted.empty()) << "a failed guard must leave before the rest of the operation";

  // Asserted, not expected, because the indexed reads below need three entries. They come in call
  // order.
  ASSERT_EQ(log.entries().size(), 3u);
  EXPECT_EQ(log.entries()[0].level, LogLevel::Warning);
  EXPECT_EQ(log.entries()[0].message, "test: 7 is odd");
  EXPECT_EQ(log.entries()[1].level, LogLevel::Error);
  EXPECT_EQ(log.entries()[1].message, "test: no name");
  EXPECT_EQ(log.entries()[2].level, LogLevel::Info);
  EXPECT_EQ(log.entries()[2].message, "test: nothing to note");
}

TEST(LogGuard, APassingGuardLogsNothingAndBuildsNoMessage) {
  CaptureSink log;
  messagesBuilt = 0;
  EXPECT_EQ(Halve(8), 4);
  EXPECT_EQ(NameOf("Bread"), "Bread");
  std::vector<int> noted;
  const int three = 3;
  Note(noted, &three);
  Check(5);
  EXPECT_EQ(noted, std::vector<int>{3});
  EXPECT_TRUE(log.entries().empty());
  EXPECT_EQ(messagesBuilt, 0) << "the message's values are for a failed guard only";

  // A failing call after the passing ones, to show that the counter does move and that the 0 above
  // means something.
  Check(-2);
  EXPECT_EQ(messagesBuilt, 1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "test: -2 is negative"));
}

TEST(LogGuard, GuardsKeepAnEnclosingElseAndContinueTheCallersLoop) {
  CaptureSink log;
  const int five = 5;
  EXPECT_EQ(Classify(true, &five), 5);
  EXPECT_EQ(Classify(true, nullptr), -1);
  EXPECT_EQ(Classify(false, nullptr), 0) << "the else belongs to the caller's if";

  EXPECT_EQ(Evens({1, 2, 3, 4}), (std::vector<int>{2, 4}))
      << "a failed SWEETSHOP_GUARD_CONTINUE must skip the rest of the loop body";
  EXPECT_TRUE(log.Contains(LogLevel::Info, "test: skipped 3"));
}

}  // namespace
}  // namespace sweetshop
