/*
 * Registers two globals with a reset and one as kept, then checks resetting all, resetting by
 * name, and lookup by address. The tests share these globals, so the first two set the values they
 * need before they reset anything.
 */
#include "door/platform/global_reset.h"

#include <gtest/gtest.h>

#include <string>

namespace door::platform {
namespace {

int counter = 7;
std::string text = "start";
int kept = 1;
const GlobalReset counter_reset(
    "test counter", [] { counter = 7; }, counter);
const GlobalReset text_reset(
    "test text", [] { text = "start"; }, text);
const GlobalKept kept_kept("a test's own kept value", kept);

TEST(GlobalReset, EveryRegisteredGlobalStartsOverButTheKeptOnes) {
  counter = 99;
  text = "changed";
  kept = 5;
  ResetGlobals();
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(text, "start");
  EXPECT_EQ(kept, 5);
}

TEST(GlobalReset, OneByItsName) {
  counter = 99;
  text = "changed";
  EXPECT_TRUE(ResetGlobal("test counter"));
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(text, "changed");
  EXPECT_FALSE(ResetGlobal("no such global"));
  EXPECT_FALSE(ResetGlobal("a test's own kept value"));  // nothing to reset
  // The reset by name left this one changed, so it is put back by hand.
  text = "start";
}

TEST(GlobalReset, KnowsWhatIsRegistered) {
  EXPECT_TRUE(IsRegisteredGlobal(&counter, sizeof counter));
  EXPECT_TRUE(IsRegisteredGlobal(&text, sizeof text));
  EXPECT_TRUE(IsRegisteredGlobal(&kept, sizeof kept));
  // The constructor registers the object's own bytes, so its first byte is found as well.
  EXPECT_TRUE(IsRegisteredGlobal(&counter_reset, 1));  // registrations hold no state
  int local = 0;
  EXPECT_FALSE(IsRegisteredGlobal(&local, sizeof local));
  EXPECT_FALSE(IsRegisteredGlobal(&counter, sizeof counter + 1));  // past its end
}

}  // namespace
}  // namespace door::platform
