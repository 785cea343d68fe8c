// How long the JSON reader takes over a project's object files, read into
// memory beforehand: the ordered document the loader builds (core::Json), the
// same reader with a SAX handler that keeps nothing (the floor of any reader
// built on it), and the unordered document. Tells whether a faster lexer
// could pay: the loader needs the ordered document in the end.
//
//   json_reader_bench ROOT [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/json.hpp"

namespace {

namespace fs = std::filesystem;
namespace core = dorv::core;

// Takes every event and keeps nothing.
struct NullHandler {
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(core::Json::number_integer_t) { return true; }
  bool number_unsigned(core::Json::number_unsigned_t) { return true; }
  bool number_float(core::Json::number_float_t, const std::string&) { return true; }
  bool string(std::string&) { return true; }
  bool binary(core::Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(std::string&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }
};

double best_ms(int runs, const std::function<void()>& work) {
  double best = 1e18;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ROOT [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  std::vector<std::string> texts;
  std::size_t bytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
    const std::string name = entry.path().filename().string();
    if (name != "_container.json" && name != "_asset.json" && name != "_scripts.json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    texts.push_back(text.str());
    bytes += texts.back().size();
  }
  std::size_t sink = 0;
  const double ordered = best_ms(runs, [&] {
    for (const auto& text : texts) sink += core::Json::parse(text).size();
  });
  const double sax = best_ms(runs, [&] {
    for (const auto& text : texts) {
      NullHandler handler;
      sink += core::Json::sax_parse(text, &handler) ? 1 : 0;
    }
  });
  const double unordered = best_ms(runs, [&] {
    for (const auto& text : texts) sink += nlohmann::json::parse(text).size();
  });
  std::printf("%zu files, %.1f MB (best of %d)\n", texts.size(), bytes / 1e6, runs);
  std::printf("ordered document (the loader's): %8.1f ms\n", ordered);
  std::printf("SAX, nothing kept:               %8.1f ms  (%.0f%% of the ordered document)\n", sax,
              100 * sax / ordered);
  std::printf("unordered document:              %8.1f ms\n", unordered);
  return sink == 0 ? 1 : 0;
}
