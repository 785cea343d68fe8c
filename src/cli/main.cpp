// The `dorv` program: dispatches to its sub-commands and turns a failure
// into a failure report on standard error with exit status 1.
#include <string>
#include <vector>

#include "cli/app.hpp"

int main(int argc, char** argv) { return dorv::cli::dorv_main(std::vector<std::string>(argv, argv + argc)); }
