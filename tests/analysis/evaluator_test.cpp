// The registry of evaluator back-ends: what the command line builds the
// run options from.
#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/evaluator.hpp"
#include "analysis/run_function.hpp"
#include "core/errors.hpp"
#include "support/messages.hpp"

namespace dorv::analysis {
namespace {

using Backend = std::string;  // a back-end by its registry name

TEST(Evaluators, EachBackEndIsRegisteredAndItsOptionsReachTheRunOptions) {
  for (Backend backend : {std::string("multithread"), std::string("async")}) {
    const Evaluator& entry = evaluator(backend);
    EXPECT_EQ(entry.name(), backend);
    const auto& keys = entry.keywords();
    auto listed = [&keys](const std::string& key) { return std::find(keys.begin(), keys.end(), key) != keys.end(); };
    for (const char* shared : {"scripts", "ignore_errors", "verbose"}) EXPECT_TRUE(listed(shared)) << shared;
    // An option missing from the keywords would be parsed and then dropped.
    for (const auto& option : entry.options()) EXPECT_TRUE(listed(option.key)) << option.key;
  }
  EXPECT_EQ(evaluator(std::string("async")).options().front().flags, "-t,--tasks");
  EXPECT_EQ(evaluator(std::string("async")).options().front().bare_value, 16);
}

TEST(Evaluators, BackEndsAreChosenByNameAndAnUnknownNameIsRefused) {
  EXPECT_EQ(registered_backends(), (std::vector<std::string>{"multithread", "async", "slurm"}));
  EXPECT_EQ(evaluator(default_backend()).name(), default_backend());  // the build's choice is registered
  EXPECT_EQ(test::message_of<core::DorvError>([] { evaluator("threads"); }),
            "No evaluator back-end is named 'threads' (registered: multithread, async, slurm).");
}

}  // namespace
}  // namespace dorv::analysis
