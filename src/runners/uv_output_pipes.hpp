#pragma once
// The output pipes of a script process on a libuv loop: standard output and
// error apart, or one pipe for both. Each is read to its end into an
// OutputCapture; once the process has ended, what is still in them is taken
// and they are closed, since something the script left running may hold
// them open for ever. The launchers own one each (the loop launchers, and
// the processes that run on a loop of their own).
#include <uv.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "runners/output_capture.hpp"

namespace dorv::runners {

class UvOutputPipes {
 public:
  struct Events {
    // A pipe reached its end: the output may be complete now.
    std::function<void()> ended;
    // A pipe's handle is closed (its owner counts its open handles).
    std::function<void()> closed;
  };

  // `count` pipes (1 or 2): the first keeps `keep_first` bytes at each end,
  // the second `keep_second` (OutputCapture); absent: everything.
  UvOutputPipes(std::size_t count, std::optional<std::size_t> keep_first, std::optional<std::size_t> keep_second);
  UvOutputPipes(const UvOutputPipes&) = delete;
  UvOutputPipes& operator=(const UvOutputPipes&) = delete;

  // The handles made on `loop`; before anything else.
  void init(uv_loop_t* loop, Events events);
  // Pipe `i` as a stream (for a process's UV_CREATE_PIPE), or opened on `fd`.
  uv_stream_t* stream(std::size_t i);
  void open(std::size_t i, uv_file fd);
  void start_reading();

  // The process has ended: takes what each open pipe holds now, then closes
  // it (on Windows, where nothing can be taken, the pipes read on to their end).
  void drain_and_close();
  // Closes every pipe not closed yet, reading nothing more.
  void close();
  // Every pipe reached its end or was closed.
  bool done() const;

  std::string take(std::size_t i) { return pipes_[i].capture.take(); }

 private:
  struct Pipe {
    explicit Pipe(std::optional<std::size_t> keep) : capture(keep) {}
    uv_pipe_t handle{};
    bool closing = false;
    OutputCapture capture;
    UvOutputPipes* owner = nullptr;
  };
  void close_pipe(Pipe& pipe);
  static void on_alloc(uv_handle_t*, size_t suggested, uv_buf_t* buf);
  static void on_read(uv_stream_t* stream, ssize_t nread, const uv_buf_t* buf);
  static void on_close(uv_handle_t* handle);

  std::size_t count_;
  Pipe pipes_[2];
  Events events_;
};

// Appends what `pipe` holds now to `into`, without waiting (nothing on Windows).
void drain_pipe(uv_pipe_t* pipe, OutputCapture& into);

}  // namespace dorv::runners
