// The run function and the local hooks on real project folders, with both
// back-ends.
#include <gtest/gtest.h>

#include "analysis/local_hooks.hpp"
#include "analysis/local_runners.hpp"
#include "analysis/run_function.hpp"
#include "core/errors.hpp"
#include "run_project.hpp"
#include "runners/script_failure.hpp"

namespace dorv::analysis {
namespace {

using core::Json;
using Backend = std::string;  // a back-end by its registry name
using testing::RunProject;

RunSettings on(Backend backend) {
  RunSettings settings;
  settings.backend = backend;
  return settings;
}

class RunFunction : public ::testing::TestWithParam<Backend> {
 protected:
  // Five scripts, one Container below another, and a sibling. The entries of a are written with
  // priority 1 first, so a run that kept file order instead of sorting by priority would start a1
  // before a0.
  void SetUp() override {
    project.container("");
    project.container("a");
    project.container("a/deep");
    project.container("b");
    project.script("root");
    project.script("a0");
    project.script("a1");
    project.script("deep");
    project.script("b");
    project.associate("", {{"root", 0}});
    project.associate("a", {{"a1", 1}, {"a0", 0}});
    project.associate("a/deep", {{"deep", 0}});
    project.associate("b", {{"b", 0}});
  }
  // Adds multithread: false for the multithread back-end unless the test passed its own value,
  // which extra.value keeps. The async back-end gets extra unchanged, since that key is foreign to
  // it and would make run throw.
  Json options(Json extra = Json::object()) const {
    if (GetParam() == std::string("multithread")) extra["multithread"] = extra.value("multithread", Json(false));
    return extra;
  }
  RunProject project;
};

TEST_P(RunFunction, RunsTheProjectBottomUp) {
  run(project.str(), options(), on(GetParam()));
  const auto started = project.started();
  ASSERT_EQ(started.size(), 5u);
  // Gives the position of a name's start in the log, or 5 for a name that never started. The pairs
  // compared are a child Container before its parent, then priority 0 before 1. The place of b
  // relative to a is left open, as they are siblings.
  auto at = [&](const std::string& name) { return std::find(started.begin(), started.end(), name) - started.begin(); };
  EXPECT_LT(at("deep"), at("a0"));
  EXPECT_LT(at("a0"), at("a1"));
  EXPECT_EQ(started.back(), "root");
}

TEST_P(RunFunction, ScriptsInRootFormSelectByResolvedPath) {
  // With a as the run's root, ../scripts/deep.py resolves against a and root:/ against the
  // project, both to files in the project's scripts folder. The order in the selection has no
  // effect: deep still starts before a1, and a0 is left out.
  run(project.str("a"), options({{"scripts", {"root:/scripts/a1.py", "../scripts/deep.py"}}}), on(GetParam()));
  EXPECT_EQ(project.started(), (std::vector<std::string>{"deep", "a1"}));
}

TEST_P(RunFunction, ScriptSeesItsContainerAndItsNormalisedPath) {
  const std::string out = project.str("env.json");
  // The body uses os without importing it, so it relies on what logging_script puts around it.
  project.script("env", "import json\nopen(" + testing::python_text(out) +
                            ", 'w').write(json.dumps([os.environ['DORV_CONTAINER_ID'], os.environ['DORV_SCRIPT_ID'], "
                            "os.getcwd()]))");
  // From b the path goes up, into b, up again and into scripts, which normalises to
  // scripts/env.py. associate cannot write this form, as it puts root:/scripts/ before each name.
  project.folder().scripts("b", Json::array({{{"script", "./../b/../scripts/env.py"}}}));
  run(project.str("b"), options(), on(GetParam()));
  EXPECT_EQ(Json::parse(testing::read_text(out)),
            (Json{project.str("b"), project.str("scripts/env.py"), std::filesystem::current_path().string()}));
}

TEST_P(RunFunction, TheOtherBackEndsOptionFailsBeforeAnyScript) {
  const Json foreign = GetParam() == std::string("async") ? Json{{"multithread", true}} : Json{{"tasks", 2}};
  EXPECT_THROW(run(project.str(), foreign, on(GetParam())), core::TypeError);
  EXPECT_TRUE(project.started().empty());
}

TEST_P(RunFunction, TypedOptionsSelectAndTheOtherBackEndsAreRefused) {
  runners::RunOptions shared;
  shared.scripts = std::vector<std::string>{"root:/scripts/a1.py", "../scripts/deep.py"};
  const bool async = GetParam() == std::string("async");
  runners::runner_multithread::MultithreadOptions pooled;
  pooled.workers = 2;
  const auto own = async ? backend_options(runners::runner_async::AsyncOptions{2}) : backend_options(pooled);
  // The other back-end's options hold only defaults, so it is their type and not a value that gets
  // them refused.
  const auto other = async ? backend_options(runners::runner_multithread::MultithreadOptions{})
                           : backend_options(runners::runner_async::AsyncOptions{});
  // Run first and checked for an empty log, so the starts compared at the end come from the
  // accepted run alone.
  EXPECT_THROW(run(project.str("a"), shared, *other, on(GetParam())), core::TypeError);
  EXPECT_TRUE(project.started().empty());
  run(project.str("a"), shared, *own, on(GetParam()));
  EXPECT_EQ(project.started(), (std::vector<std::string>{"deep", "a1"}));
}

TEST_P(RunFunction, AScriptEntryOfTheWrongTypeFailsBeforeAnyScript) {
  project.folder().scripts("", Json::array({{{"script", "root:/scripts/root.py"}, {"autorun", "false"}}}));
  try {
    run(project.str(), options(), on(GetParam()));
    FAIL() << "ran";
  } catch (const core::TypeError& e) {
    EXPECT_NE(std::string(e.what()).find(project.str("_scripts.json")), std::string::npos) << e.what();
  }
  // Replaces the whole file: autorun is gone and the text priority is what fails now.
  project.folder().scripts("", Json::array({{{"script", "root:/scripts/root.py"}, {"priority", "1"}}}));
  EXPECT_THROW(run(project.str(), options(), on(GetParam())), core::TypeError);
  EXPECT_TRUE(project.started().empty());
}

TEST_P(RunFunction, AnAssetFolderAsRootIsRefused) {
  project.folder().asset("a/data");
  project.folder().scripts("a/data", Json::array({{{"script", "root:/scripts/a0.py"}}}));
  EXPECT_THROW(run(project.str("a/data"), options(), on(GetParam())), core::DorvError);
  EXPECT_TRUE(project.started().empty());
}

TEST_P(RunFunction, ProgressEventsCountEveryScript) {
  std::size_t planned = 0, started = 0, ended = 0, failed = 0;
  RunSettings settings = on(GetParam());
  settings.planned_scripts = [&](std::size_t total) { planned = total; };
  settings.events.started = [&] { ++started; };
  settings.events.ended = [&](bool is_failure) {
    ++ended;
    failed += is_failure;
  };
  // Overwrites scripts/b.py from SetUp with a body that exits with 1. ignore_errors lets the run
  // go on to root, so the failed script counts among the five ended as well as in failed.
  project.script("b", "sys.stderr.write('x'); sys.exit(1)");
  ::testing::internal::CaptureStdout();
  run(project.str(), options({{"ignore_errors", true}}), settings);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(planned, 5u);
  EXPECT_EQ(started, 5u);
  EXPECT_EQ(ended, 5u);
  EXPECT_EQ(failed, 1u);
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, RunFunction, ::testing::Values(std::string("multithread"), std::string("async")),
                         [](const auto& info) { return info.param == std::string("async") ? "async" : "multithread"; });

TEST(LocalHooks, ContainersByNormalisedIdAndScriptsAgainstTheRoot) {
  RunProject project;
  project.container("");
  project.container("a");
  project.folder().write("a/_scripts.json", R"([{"script": "x.py", "priority": 2, "autorun": false, "extra": 1}])");
  auto db = std::make_shared<const store::LocalDB>(project.str());
  // No folder b exists in this project, so b/.. must be dropped from the text of the path;
  // resolving it through the file system would fail.
  const core::Container container = runners::to_container(local_get_container(db)(project.str() + "/./b/../a/"));
  EXPECT_EQ(container.at("_id"), project.str("a"));
  ASSERT_EQ(container.scripts().size(), 1u);
  EXPECT_EQ(container.scripts()[0].script(), project.str("a/x.py"));
  EXPECT_EQ(container.scripts()[0].priority(), 2);
  EXPECT_FALSE(container.scripts()[0].autorun());
  try {
    local_get_container(db)(project.str() + "/x/../missing/");
    FAIL();
  } catch (const core::DorvError& e) {
    EXPECT_EQ(e.what(), "Could not find Container at " + project.str("missing") + ".");
  }
  // A relative id is taken against the root, an absolute one stays absolute; neither script has to
  // exist.
  EXPECT_EQ(local_get_script_info(db)("s/../t.py"), std::make_pair(project.str("t.py"), project.str("t.py")));
  EXPECT_EQ(local_get_script_info(db)("/abs/./s.py"),
            std::make_pair(std::string("/abs/s.py"), std::string("/abs/s.py")));
  // Both local evaluators come with these hooks.
  EXPECT_TRUE(LocalRunner(db).hooks().get_container);
  EXPECT_TRUE(LocalRunnerMultithread(db).hooks().get_script_info);
}

}  // namespace
}  // namespace dorv::analysis
