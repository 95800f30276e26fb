// Every test starts from the environment the build gives it: a developer's own undo records
// and language never take part in a run, nor does a run write into them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velmor::test {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "(unset)";
}

TEST(TestEnvironment, EveryVariableOfTheBuildIsSet) {
  EXPECT_EQ(Variable("TZ"), "Asia/Tokyo");
  EXPECT_EQ(Variable("LC_ALL"), "C.UTF-8");
  EXPECT_EQ(Variable("QT_QPA_PLATFORM"), "offscreen");
  // Undo records of the tests go to the build, never to the state folder of whoever runs them.
  EXPECT_NE(Variable("XDG_STATE_HOME").find("/test-state"), std::string::npos) << Variable("XDG_STATE_HOME");
}

}  // namespace
}  // namespace velmor::test
