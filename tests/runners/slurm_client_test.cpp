// The Slurm programs as the client starts them: stand-ins for sbatch, squeue,
// scancel and scontrol on the PATH answer as the real ones do, standard
// output and standard error apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/errors.hpp"
#include "runners/slurm_client.hpp"
#include "support/temp_folder.hpp"

namespace dorv::runners::slurm {
namespace {

namespace fs = std::filesystem;

class SlurmPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    old_path_ = path ? path : "";
    ::setenv("PATH", (bin_.path().string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }

  // A stand-in program named `name` running the shell `body`.
  void program(const std::string& name, const std::string& body) const {
    // A second call with the same name replaces the answer, which lets a test change what a
    // program says halfway through.
    const fs::path file = bin_.path() / name;
    test::write_text(file, "#!/bin/sh\n" + body + "\n");
    // Without the execute permission the PATH lookup could not start the file.
    fs::permissions(file, fs::perms::owner_all);
  }
  std::string read(const std::string& name) const {
    // A file that was not written reads as an empty string, so a program that never ran shows up
    // as a mismatch in the comparison.
    std::ifstream in(bin_.path() / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string log() const { return (bin_.path() / "args").string(); }

  test::TempFolder bin_{"dorv-slurm-bin-"};
  std::string old_path_;
};

// Each argument reaches the program as it stands; no shell reads it.
TEST_F(SlurmPrograms, SubmitTakesTheIdFromStandardOutputOnly) {
  // One line per argument shows where each begins and ends, so a blank inside an argument cannot
  // pass for two arguments.
  program("sbatch", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> " + log() +
                        "; done\necho 'sbatch: warning: no memory limit' >&2\necho '4711;cluster'");
  CommandClient client;
  // The id is cut at the semicolon: `4711;cluster` gives `4711`, and the warning on standard error
  // does not get into it.
  EXPECT_EQ(client.submit({"--job-name=a b", "--comment=$(touch gone)"}, "/tmp/job file.sh"), "4711");
  EXPECT_EQ(read("args"), "--parsable\n--job-name=a b\n--comment=$(touch gone)\n/tmp/job file.sh\n");
  // The relative name is looked up in the test's own working folder, where a shell expanding
  // `$(touch gone)` would have left the file.
  EXPECT_FALSE(fs::exists("gone"));
}

TEST_F(SlurmPrograms, RefusalsQuoteWhatTheProgramSaid) {
  // Messages quote the first line of standard error, so `more` is dropped. The second case exits
  // with 0 and writes no error: the missing id alone makes it a refusal, and standard output is
  // quoted instead.
  const struct {
    const char* what;
    const char* program;
    std::string body;
    std::function<void(CommandClient&)> call;
    std::string message;
  } cases[] = {
      {"sbatch error", "sbatch", "echo 'sbatch: error: Invalid account' >&2; echo more >&2; exit 1",
       [](CommandClient& c) { c.submit({}, "job.sh"); }, "sbatch refused the job: sbatch: error: Invalid account"},
      {"sbatch prints no id", "sbatch", "echo 'queued'", [](CommandClient& c) { c.submit({}, "job.sh"); },
       "sbatch refused the job: queued"},
      {"squeue error", "squeue", "echo 'squeue: error: Unable to contact controller' >&2; exit 1",
       [](CommandClient& c) { c.states({"1"}); }, "squeue failed: squeue: error: Unable to contact controller"},
      {"scancel error", "scancel", "echo 'scancel: error: Kill job error on job id 9' >&2; exit 1",
       [](CommandClient& c) { c.cancel({"9"}); }, "scancel failed: scancel: error: Kill job error on job id 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    program(c.program, c.body);
    CommandClient client;
    try {
      // Recording the failure rather than returning lets the remaining cases run.
      c.call(client);
      ADD_FAILURE() << "no error";
    } catch (const core::DorvError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST_F(SlurmPrograms, StatesOfKnownJobsAndNoneForPurgedOnes) {
  program("squeue", "printf '%s\\n' \"$*\" > " + log() + "\necho '12|RUNNING|None'\necho '13|PENDING|Dependency'");
  CommandClient client;
  const auto states = client.states({"12", "13"});
  EXPECT_EQ(read("args"), "-h -t all -j 12,13 -o %i|%T|%r\n");
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states.at("12").state, "RUNNING");
  EXPECT_EQ(states.at("13").reason, "Dependency");

  // This one refusal means that the controller has forgotten the job, so the result is an empty
  // map. Other squeue errors throw, as the refusal cases show.
  program("squeue", "echo 'slurm_load_jobs error: Invalid job id specified' >&2; exit 1");
  EXPECT_TRUE(client.states({"12"}).empty());
}

TEST_F(SlurmPrograms, AvailableOnlyWhenTheControllerAnswers) {
  // With these three in place, only the answer of `scontrol` differs between the two checks.
  for (const char* name : {"sbatch", "squeue", "scancel"}) program(name, "exit 0");
  program("scontrol", "echo 'Slurmctld(primary) at head is UP'");
  CommandClient client;
  EXPECT_NO_THROW(client.check_available());
  program("scontrol", "echo 'Slurmctld(primary) at head is DOWN'; exit 1");
  try {
    client.check_available();
    ADD_FAILURE() << "no error";
  } catch (const core::DorvError& e) {
    EXPECT_EQ(
        std::string(e.what()),
        "Cannot run on Slurm: the controller does not answer (scontrol ping: Slurmctld(primary) at head is DOWN).");
  }
}

TEST_F(SlurmPrograms, ProgramsRunToTheirEnd) {
  // Standard input is empty: a program reading it goes on at once.
  EXPECT_EQ(run_command({"sh", "-c", "cat; echo read"}).out, "read\n");
  // Both streams far past a pipe's buffer, whole and apart.
  const CommandResult big = run_command({"sh", "-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2"});
  // A reader that drained one stream before the other would hang here: the child would block on
  // the full second pipe while the first stayed open.
  EXPECT_EQ(big.out.size(), 300000u);
  EXPECT_EQ(big.err.size(), 200000u);
  EXPECT_EQ(run_command({"sh", "-c", "exit 3"}).status, 3);
  // Death by a signal is reported as a shell does it, 128 plus the signal number, so SIGTERM gives
  // 143.
  EXPECT_EQ(run_command({"sh", "-c", "kill -TERM $$"}).status, 128 + 15);
  try {
    // A program that cannot be started throws, unlike one that ran and failed, which returns its
    // status.
    run_command({"dorv-no-such-program"});
    ADD_FAILURE() << "no error";
  } catch (const core::OsError& e) {
    EXPECT_EQ(std::string(e.what()), "Could not start dorv-no-such-program: No such file or directory");
  }
}

}  // namespace
}  // namespace dorv::runners::slurm
