// The back-ends' option tables: one declaration per option, from which the
// keyword readers and the command line's options both come.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/errors.hpp"
#include "runners/backend_option.hpp"
#include "runners/runner_async.hpp"
#include "runners/runner_multithread.hpp"
#include "runners/runner_slurm.hpp"

namespace dorv::runners {
namespace {

using core::Json;

// The default of 7 is neither zero nor a value given below, so an untouched `count` can be told
// from one that was read.
struct Small {
  long long count = 7;
  bool flag = false;
};

// Built on the first call and then shared by reference. The row order, `count` before `flag`, is
// what the refusal check below relies on.
const OptionTable<Small>& small_table() {
  static const OptionTable<Small> table = {
      {{"count", "--count", "", OptionInfo::Kind::optional_count, 3},
       [](const Json& value, Small& into) {
         // The type is checked before the assignment, so a refused value leaves `into` as it was.
         if (!value.is_number_integer()) throw core::TypeError("count must be an integer");
         into.count = value.get<long long>();
       }},
      {{"flag", "--flag", "", OptionInfo::Kind::flag},
       [](const Json& value, Small& into) {
         if (!value.is_boolean()) throw core::TypeError("flag must be a boolean");
         into.flag = value.get<bool>();
       }},
  };
  return table;
}

TEST(BackendOptions, AbsentOptionsKeepTheirDefaultsAndTheFirstRefusedOneInTableOrderThrows) {
  // Null, an empty object, an array and an object with an unknown key are all read as "nothing
  // given" and are not refused.
  for (const Json& keywords : {Json(nullptr), Json::object(), Json::array({1}), Json{{"other", 1}}}) {
    const Small read = read_options(small_table(), keywords);
    EXPECT_EQ(read.count, 7) << keywords.dump();
    EXPECT_FALSE(read.flag) << keywords.dump();
  }
  const Small read = read_options(small_table(), Json{{"flag", true}, {"count", 2}});
  EXPECT_EQ(read.count, 2);
  EXPECT_TRUE(read.flag);
  try {
    // Both values have the wrong type, yet just one error can come out: that of the table's first
    // row.
    read_options(small_table(), Json{{"flag", "x"}, {"count", "y"}});
    ADD_FAILURE();
  } catch (const core::TypeError& e) {
    EXPECT_STREQ(e.what(), "count must be an integer");
  }
}

template <class Options>
void expect_declared_once(const OptionTable<Options>& table, const std::vector<std::string>& keywords,
                          const char* backend) {
  // `insert(...).second` is false for a value already present, which is how a repeated key or flag
  // text shows up. Flags are compared as the whole text of a row.
  std::set<std::string> keys, flags;
  for (const auto& option : table) {
    EXPECT_TRUE(keys.insert(option.info.key).second) << backend << " " << option.info.key;
    EXPECT_TRUE(flags.insert(option.info.flags).second) << backend << " " << option.info.flags;
    // Read by the keyword form only when it is one of its keywords.
    EXPECT_NE(std::find(keywords.begin(), keywords.end(), option.info.key), keywords.end()) << backend;
    EXPECT_FALSE(option.info.help.empty()) << backend << " " << option.info.key;
  }
}

TEST(BackendOptions, EachBackEndsTableNamesEachOptionOnceAmongItsKeywords) {
  // A back-end's table and its keyword list are separate declarations, so a new option has to be
  // added to both, with a help text, for this to pass.
  expect_declared_once(runner_async::async_option_table(), runner_async::async_keywords(), "async");
  expect_declared_once(runner_multithread::multithread_option_table(), runner_multithread::multithread_keywords(),
                       "multithread");
  expect_declared_once(runner_slurm::slurm_option_table(), runner_slurm::slurm_keywords(), "slurm");
}

}  // namespace
}  // namespace dorv::runners
