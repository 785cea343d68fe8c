/*
 * Fills a head once, slides a tail along the end of the output and counts the bytes dropped
 * between them.
 */
#include "runners/output_capture.hpp"

#include <algorithm>

namespace dorv::runners {

void OutputCapture::append(const char* data, std::size_t size) {
  if (!keep_) {
    tail_.append(data, size);
    return;
  }
  const std::size_t keep = *keep_;
  // The inner min keeps the subtraction from wrapping. With keep 4 and 20 bytes at once, 4 go to
  // the head and 16 to the tail, which is then cut by 12 to 4.
  const std::size_t to_head = std::min(size, keep - std::min(keep, head_.size()));
  head_.append(data, to_head);
  tail_.append(data + to_head, size - to_head);
  // Trimmed in batches, so each byte is moved a bounded number of times.
  if (tail_.size() > 2 * keep) {
    const std::size_t drop = tail_.size() - keep;
    tail_.erase(0, drop);
    left_out_ += drop;
  }
}

std::string OutputCapture::take() {
  // Between batches the tail may hold up to twice keep, so the last trim happens here.
  if (keep_ && tail_.size() > *keep_) {
    const std::size_t drop = tail_.size() - *keep_;
    tail_.erase(0, drop);
    left_out_ += drop;
  }
  std::string out = std::move(head_);
  if (left_out_ > 0) out += "\n[" + std::to_string(left_out_) + " bytes of output left out]\n";
  out += tail_;
  head_.clear();
  tail_.clear();
  left_out_ = 0;
  return out;
}

std::string bounded_output(std::string output, std::size_t keep) {
  if (output.size() <= 2 * keep) return output;
  OutputCapture capture(keep);
  capture.append(output.data(), output.size());
  return capture.take();
}

}  // namespace dorv::runners
