#pragma once
// A script's output as it arrives. Whole, when its values are parsed
// (`assets_added`); otherwise only its first and last `keep` bytes, which is
// all a failure report shows, so a script writing gigabytes costs a few MiB.
#include <cstddef>
#include <optional>
#include <string>

namespace dorv::runners {

// Bytes kept at each end of an output that is held for a report only.
inline constexpr std::size_t report_output_keep = std::size_t(1) << 20;

class OutputCapture {
 public:
  // `keep` absent: everything.
  explicit OutputCapture(std::optional<std::size_t> keep = std::nullopt) : keep_(keep) {}

  void append(const char* data, std::size_t size);
  bool empty() const { return head_.empty() && tail_.empty(); }

  // The output; when bytes were left out, the head, a line
  // "[N bytes of output left out]" and the tail.
  std::string take();

 private:
  std::optional<std::size_t> keep_;
  std::string head_;
  std::string tail_;  // whole output when nothing is bounded
  std::size_t left_out_ = 0;
};

// `output` cut down as OutputCapture(keep) would hold it.
std::string bounded_output(std::string output, std::size_t keep = report_output_keep);

}  // namespace dorv::runners
