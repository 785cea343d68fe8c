// The plan of an evaluation, read without running anything.
#include <gtest/gtest.h>

#include "../runners/fake_tree.hpp"
#include "analysis/evaluation_plan.hpp"

namespace dorv::analysis {
namespace {

using core::Json;
using test::FakeTree;

TEST(EvaluationPlan, ChildrenFirstGroupsAscendingAutorunOnly) {
  FakeTree tree;
  tree.add("R", {"A", "B"}, {{"r", 0}});
  tree.add("A", {}, {{"a1", 1}, {"a0", 0}, {"off", 0, false}});
  tree.add("B", {});
  const auto plan = evaluation_plan(tree.id("R"), tree.hooks(), nullptr);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].id, tree.id("A"));
  EXPECT_EQ(plan[1].id, tree.id("B"));
  EXPECT_EQ(plan[2].id, tree.id("R"));
  // A lists a1 with priority 1 before a0 with priority 0, so the group order comes from the
  // priorities. The off entry shares priority 0 but has autorun false, which leaves a0 alone in
  // its group.
  ASSERT_EQ(plan[0].groups.size(), 2u);
  EXPECT_EQ(plan[0].groups[0].script_ids, std::vector<std::string>{tree.script_path("a0")});
  EXPECT_EQ(plan[0].groups[1].priority, 1);
  EXPECT_TRUE(plan[1].groups.empty());
  // Three: a0, a1 and r. Selecting only r's path brings the count down to one.
  EXPECT_EQ(planned_script_count(plan), 3u);
  EXPECT_EQ(planned_script_count(evaluation_plan(tree.id("R"), tree.hooks(), Json{tree.script_path("r")})), 1u);
}

}  // namespace
}  // namespace dorv::analysis
