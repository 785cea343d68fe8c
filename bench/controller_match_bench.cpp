// Times the desktop's search and select matching over a parsed project: the
// parser objects (matched through their dictionary views) against the floor
// of the same search over plain JSON views built once beforehand.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "controller/matching.hpp"
#include "controller/parser/dorv_parser.hpp"

namespace {

using dorv::controller::Container;
using dorv::controller::MatchCriteria;
using dorv::controller::MatchMap;
using dorv::controller::ResourceSearchCriteria;
using dorv::controller::StandardResource;
using dorv::core::Json;

// Pre-order walk: a container comes before its children. The pointers are borrowed from the tree,
// so the root must outlive the vector.
void collect(const Container& container, std::vector<const StandardResource*>& out) {
  out.push_back(&container);
  for (const auto& child : container.children) collect(*child, out);
}

// The fastest run is kept rather than the mean, since other load on the machine can only add time
// to a run.
template <typename F>
double best_seconds(int runs, F&& work) {
  // Larger than any real time, so the first run replaces it; with runs at 0 or below, work is not
  // called and this value is returned.
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROJECT [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  try {
    auto root = dorv::controller::DorvParser::parse_as_project(argv[1]);
    if (!root) {
      std::fprintf(stderr, "%s is not a Container folder\n", argv[1]);
      return 1;
    }
    std::vector<const StandardResource*> containers;
    collect(*root, containers);

    // Every Container passes, so every criterion is evaluated on each one.
    const MatchMap search{
        {"name", Json("Container [0-9].*")},
        {"tags", ResourceSearchCriteria(Json::array({"bench"}), MatchCriteria::contains)},
        {"metadata", ResourceSearchCriteria(Json("shared_.*"), MatchCriteria::keys_contains)},
    };
    std::size_t kept = 0;
    // The lambda builds the whole result and stores its size, so the count can be printed beside
    // the time.
    const double objects = best_seconds(runs, [&] { kept = filter_resources(containers, search).size(); });

    std::vector<Json> views;
    // Converted outside the timed lambda, so the cost of asdict() stays out of the floor. The
    // order is that of containers, and both searches should match the same number.
    for (const auto* container : containers) views.push_back(container->asdict());
    std::size_t kept_views = 0;
    const double floor = best_seconds(runs, [&] { kept_views = filter_resources(views, search).size(); });

    std::printf("containers            %zu (matched %zu, %zu)\n", containers.size(), kept, kept_views);
    std::printf("parser objects        %.4f s\n", objects);
    std::printf("views built once      %.4f s\n", floor);
    // With 0.020 s for the objects and 0.010 s for the views this prints 2.00: matching through
    // the objects took twice as long.
    std::printf("ratio                 %.2f\n", objects / floor);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
