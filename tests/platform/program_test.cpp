// Program names beside this one, and binary standard input.
#include "platform/program.h"

#include <gtest/gtest.h>


namespace {

TEST(ProgramInCurrentDirectory, NamesTheProgramAsThisSystemSpellsIt) {
#ifdef _WIN32
  EXPECT_EQ(platform::programInCurrentDirectory("msgpost"), ".\\msgpost.exe");
#else
  EXPECT_EQ(platform::programInCurrentDirectory("msgpost"), "./msgpost");
#endif
}

}  // namespace
