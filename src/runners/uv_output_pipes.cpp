/*
 * Reads one or two libuv pipes into their captures and closes each handle once. init() has to come
 * first: it links each handle to its Pipe and each Pipe to this object, and the static callbacks
 * follow those links back. Whether a pipe ends by itself, is drained or is given up, it goes
 * through close_pipe(), whose flag is what done() looks at. The object must outlive the close
 * callbacks, as libuv uses the handles until then.
 */
#include "runners/uv_output_pipes.hpp"

#include <algorithm>

#ifndef _WIN32
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace dorv::runners {

void drain_pipe(uv_pipe_t* pipe, OutputCapture& into) {
#ifndef _WIN32
  uv_os_fd_t fd;
  if (uv_fileno(reinterpret_cast<uv_handle_t*>(pipe), &fd) != 0) return;
  int pending = 0;
  if (::ioctl(fd, FIONREAD, &pending) != 0) return;
  char buffer[65536];
  // Takes no more than was pending at the start, so a process that keeps writing cannot hold the
  // loop here. With 100000 bytes pending, the first read asks for 65536 and, if that is filled,
  // the next for 34464.
  while (pending > 0) {
    const ssize_t n = ::read(fd, buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(pending)));
    if (n <= 0) return;
    into.append(buffer, static_cast<std::size_t>(n));
    pending -= static_cast<int>(n);
  }
#else
  (void)pipe;
  (void)into;
#endif
}

// A count of 0 becomes 1 and one of 5 becomes 2. Both Pipe objects exist either way, but only the
// first count_ get a handle on the loop.
UvOutputPipes::UvOutputPipes(std::size_t count, std::optional<std::size_t> keep_first,
                             std::optional<std::size_t> keep_second)
    : count_(std::clamp<std::size_t>(count, 1, 2)), pipes_{Pipe(keep_first), Pipe(keep_second)} {}

void UvOutputPipes::init(uv_loop_t* loop, Events events) {
  events_ = std::move(events);
  for (std::size_t i = 0; i < count_; ++i) {
    uv_pipe_init(loop, &pipes_[i].handle, 0);
    pipes_[i].handle.data = &pipes_[i];
    pipes_[i].owner = this;
  }
}

uv_stream_t* UvOutputPipes::stream(std::size_t i) { return reinterpret_cast<uv_stream_t*>(&pipes_[i].handle); }

void UvOutputPipes::open(std::size_t i, uv_file fd) { uv_pipe_open(&pipes_[i].handle, fd); }

void UvOutputPipes::start_reading() {
  for (std::size_t i = 0; i < count_; ++i) uv_read_start(stream(i), on_alloc, on_read);
}

void UvOutputPipes::drain_and_close() {
#ifndef _WIN32
  for (std::size_t i = 0; i < count_; ++i) {
    Pipe& pipe = pipes_[i];
    if (pipe.closing) continue;
    drain_pipe(&pipe.handle, pipe.capture);
    close_pipe(pipe);
  }
#endif
}

void UvOutputPipes::close() {
  for (std::size_t i = 0; i < count_; ++i) close_pipe(pipes_[i]);
}

bool UvOutputPipes::done() const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (!pipes_[i].closing) return false;
  }
  return true;
}

void UvOutputPipes::close_pipe(Pipe& pipe) {
  // Closing a libuv handle twice is an error, and several paths can reach the same pipe.
  if (pipe.closing) return;
  pipe.closing = true;
  uv_close(reinterpret_cast<uv_handle_t*>(&pipe.handle), on_close);
}

void UvOutputPipes::on_alloc(uv_handle_t*, size_t suggested, uv_buf_t* buf) {
  buf->base = new char[suggested];
  buf->len = static_cast<decltype(buf->len)>(suggested);
}

void UvOutputPipes::on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf) {
  auto* pipe = static_cast<Pipe*>(stream->data);
  if (nread > 0) pipe->capture.append(buf->base, static_cast<std::size_t>(nread));
  delete[] buf->base;
  // Zero means nothing to read just now; only a negative value, the end or an error, closes the
  // pipe.
  if (nread >= 0 || pipe->closing) return;
  UvOutputPipes& pipes = *pipe->owner;
  pipes.close_pipe(*pipe);
  // Told after the closing flag is set, so done() already counts this pipe when the listener asks.
  if (pipes.events_.ended) pipes.events_.ended();
}

void UvOutputPipes::on_close(uv_handle_t* handle) {
  auto* pipe = static_cast<Pipe*>(handle->data);
  // A copy: the owner may end, and these pipes with it, when told.
  const auto closed = pipe->owner->events_.closed;
  if (closed) closed();
}

}  // namespace dorv::runners
