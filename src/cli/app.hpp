#pragma once
// The whole `dorv` program behind one call, shared by the executable and the
// Python module behind `python -m dorv_cli`, so both run the same commands
// with the same output, failure report and exit status.
#include <string>
#include <vector>

namespace dorv::cli {

// Runs the program on `args`, which hold the program name first as argv
// does (an empty list stands for "dorv" alone); returns the exit status.
int dorv_main(const std::vector<std::string>& args);

}  // namespace dorv::cli
