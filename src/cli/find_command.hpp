#pragma once
// `dorv find [QUERY] [-r ROOT] [--containers] [--assets] [-0 | --json |
// --format TEXT]`: the Containers and Assets that match a query of the
// store's filter (what analysis scripts pass to find_assets, as JSON), as ids
// one per line, as one JSON document of their records, or as columns.
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "cli/json_report.hpp"
#include "store/filter.hpp"
#include "store/local.hpp"

namespace dorv::cli {

class FindCommand final : public Command {
 public:
  explicit FindCommand(CLI::App* sub, std::ostream& out = std::cout);
  void run() override;

 private:
  std::ostream& out_;
  std::string root_ = ".";
  std::string query_ = "{}";
  bool containers_ = false;
  bool assets_ = false;
  bool null_ = false;
  JsonOption json_;
  std::string format_;
  CLI::Option* format_option_ = nullptr;
};

// QUERY as the filter takes it. UsageError naming the text when it is not
// JSON or not an object, and naming any operator the filter does not know or
// a `$in` whose operand is no list: the filter would only say so once an
// object reaches the criterion.
store::Query parse_find_query(const std::string& text);

// A --format text: literal text around {field} names ("{{" and "}}" for
// braces; \t, \n and \\ a tab, a line feed and a backslash). `fields[k]`
// stands between `literals[k]` and `literals[k + 1]`.
// UsageError for a brace left open or a lone "}".
struct FindFormat {
  std::vector<std::string> literals;
  std::vector<std::string> fields;
};
FindFormat parse_find_format(const std::string& text);

// One object's line of the format: strings as they are, other values as
// compact JSON, missing or null values empty; control characters (tabs,
// line feeds) escaped so that a line stays a line and a column a column.
std::string formatted(const FindFormat& format, const store::LocalObject& object);

}  // namespace dorv::cli
