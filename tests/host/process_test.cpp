// Running a program and waiting for it: its exit status comes back, a
// program that cannot start or is killed gives -1, and no shell reads the
// arguments.
#include <gtest/gtest.h>

#include "host/process.h"

namespace {

TEST(RunProgram, ExitStatusOrMinusOne) {
  EXPECT_EQ(host::RunProgram({"/bin/sh", "-c", "exit 0"}), 0);
  EXPECT_EQ(host::RunProgram({"/bin/sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(host::RunProgram({"/bin/sh", "-c", "kill -9 $$"}), -1);
  EXPECT_EQ(host::RunProgram({"/nonexistent/program"}), -1);
  // An argument is one argument: "; exit 5" is no command.
  EXPECT_EQ(host::RunProgram({"/bin/echo", "a; exit 5"}), 0);
}

}  // namespace
