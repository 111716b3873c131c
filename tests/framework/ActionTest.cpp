// Action: equality is "same operation on the same object", and a deleted receiver is never called.

#include "engine/core/Scene.h"
#include "framework/Action.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sweetshop {
namespace {

// A plain object rather than a Component. The equality table binds Ping and Pong as two distinct
// operations of one class and compares the resulting actions without invoking them.
struct Plain {
  std::vector<std::string>* journal = nullptr;
  void Ping() { journal->push_back("ping"); }
  void Pong() { journal->push_back("pong"); }
};

class Receiver : public Component {
 public:
  int calls = 0;
  void Hit() { ++calls; }
  void Other() {}
};

// Gives the deletion test an object whose real type differs from the class named in
// &Receiver::Hit, so binding and calling go through the base type.
class DerivedReceiver : public Receiver {};

int gFreeCalls = 0;
void FreeFunction() {
  ++gFreeCalls;
}
void OtherFreeFunction() {}

TEST(Action, EqualWhenTheSameOperationIsBoundToTheSameObject) {
  std::vector<std::string> journal;
  Plain a{&journal};
  Plain b{&journal};
  struct Case {
    const char* what;
    Action<> left;
    Action<> right;
    bool equal;
  };
  // Each keyed row builds two separate lambdas, which have different types even though their text
  // is the same. Equality there has to come from the owner and the name, not from the callable.
  const Case cases[] = {
      {"same object, same operation", Action<>(&a, &Plain::Ping), Action<>(&a, &Plain::Ping), true},
      {"same object, other operation", Action<>(&a, &Plain::Ping), Action<>(&a, &Plain::Pong),
       false},
      {"other object, same operation", Action<>(&a, &Plain::Ping), Action<>(&b, &Plain::Ping),
       false},
      {"same free function", Action<>(&FreeFunction), Action<>(&FreeFunction), true},
      {"other free function", Action<>(&FreeFunction), Action<>(&OtherFreeFunction), false},
      {"keyed, same owner and name", Action<>::Keyed(&a, "tick", [] {}),
       Action<>::Keyed(&a, "tick", [] {}), true},
      {"keyed, other name", Action<>::Keyed(&a, "tick", [] {}), Action<>::Keyed(&a, "tock", [] {}),
       false},
      {"empty and bound", Action<>(), Action<>(&a, &Plain::Ping), false},
      {"both empty", Action<>(), Action<>(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.left == c.right, c.equal) << c.what;
}

TEST(Action, ABoundComponentIsCalledWhileAliveAndSkippedOnceDeleted) {
  Scene scene;
  GameObject* object = scene.CreateObject("Receiver");
  Receiver* receiver = object->AddComponent<DerivedReceiver>();
  Action<> action(receiver, &Receiver::Hit);
  action();
  EXPECT_EQ(receiver->calls, 1);
  EXPECT_TRUE(action.IsAlive());

  // Bound while the receiver still exists, because it is compared with action after the deletion,
  // when the pointer may no longer be used for binding.
  Action<> sameLater(receiver, &Receiver::Hit);
  scene.Destroy(object);
  test::TickFrames(scene, 1);
  EXPECT_FALSE(action.IsAlive());
  action();  // must not touch the deleted component (AddressSanitizer watches)
  EXPECT_EQ(action, sameLater) << "identity outlives the receiver";

  // A new component, even at the same address, is another receiver.
  Receiver* next = scene.CreateObject("Next")->AddComponent<Receiver>();
  // The allocator may hand out the old address again, so comparing raw pointers alone could report
  // the two actions as equal.
  EXPECT_FALSE(Action<>(next, &Receiver::Hit) == action);
}

TEST(Action, FreeFunctionsAndArgumentsAreForwarded) {
  // The counter is a global that outlives a single test run; without the reset, a repeated run in
  // one process would end at 4 instead of 2.
  gFreeCalls = 0;
  Action<> free(&FreeFunction);
  free();
  free();
  EXPECT_EQ(gFreeCalls, 2);

  int seen = 0;
  // A lambda has no identity to compare, so the address of seen and the name "set" stand in for
  // object and operation.
  Action<int> withArgument = Action<int>::Keyed(&seen, "set", [&seen](int v) { seen = v; });
  withArgument(42);
  EXPECT_EQ(seen, 42);
}

}  // namespace
}  // namespace sweetshop
