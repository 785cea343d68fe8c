#pragma once
// Script processes that end with the program that started them. On Linux a
// script's process is started with a parent-death signal (SIGKILL): when
// `dorv` is killed outright (SIGKILL from `timeout -k`, a service manager,
// Slurm at its time limit) its running scripts end too instead of writing
// on into the project. The kernel sends that signal when the thread that
// forked the process ends, so scripts are started only from threads that
// wait for them (pool workers, the sequential walk, the event loop's
// thread). Processes a script starts itself are not covered. macOS and
// Windows have no such signal: there a script outlives a killed `dorv`.
namespace dorv::runners {

// While one lives, processes forked by this thread get the parent-death
// signal; wrap the spawn call of a script process in one.
class ParentDeathScope {
 public:
  ParentDeathScope();
  ~ParentDeathScope();
  ParentDeathScope(const ParentDeathScope&) = delete;
  ParentDeathScope& operator=(const ParentDeathScope&) = delete;

 private:
  int outer_;
};

}  // namespace dorv::runners
