/*
 * Cuts a script's output at each newline and parses the non-empty lines as JSON; one bad line
 * throws, so the values before it are lost.
 */
#include "runners/script_output.hpp"

namespace dorv::runners {

std::vector<core::Json> parse_script_output(const std::string& output) {
  std::vector<core::Json> values;
  std::size_t start = 0;
  while (start <= output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty()) values.push_back(core::Json::parse(line));
    start = end + 1;
  }
  return values;
}

}  // namespace dorv::runners
