#pragma once

namespace dorv::runners {

// True on the thread that started the process (signal handlers are installed
// only there).
bool on_main_thread();

}  // namespace dorv::runners
