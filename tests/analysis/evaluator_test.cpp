// The registry of evaluator back-ends: what the command line builds the
// run options from.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/evaluator.hpp"

namespace dorv::analysis {
namespace {

TEST(Evaluators, EachBackEndIsRegisteredAndItsOptionsReachTheRunOptions) {
  for (Backend backend : {Backend::multithread, Backend::async}) {
    const Evaluator& entry = evaluator(backend);
    EXPECT_EQ(entry.backend(), backend);
    const auto& keys = entry.keywords();
    auto listed = [&keys](const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    for (const char* shared : {"scripts", "ignore_errors", "verbose"}) EXPECT_TRUE(listed(shared)) << shared;
    // An option missing from the keywords would be parsed and then dropped.
    for (const auto& option : entry.options()) EXPECT_TRUE(listed(option.key)) << option.key;
  }
  EXPECT_EQ(evaluator(Backend::async).options().front().flags, "-t,--tasks");
  EXPECT_EQ(evaluator(Backend::async).options().front().bare_value, 16);
}

}  // namespace
}  // namespace dorv::analysis
