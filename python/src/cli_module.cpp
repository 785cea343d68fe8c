// dorv_cli._dorv_cli: the `dorv` program for `python -m dorv_cli`.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <iostream>

#include "cli/app.hpp"

namespace py = pybind11;

PYBIND11_MODULE(_dorv_cli, module) {
  module.doc() = "The dorv command-line program, run inside the Python process.";
  module.def(
      "dorv_main",
      [](const std::vector<std::string>& args) {
        int status = 0;
        {
          // Scripts run for minutes; other Python threads keep going meanwhile.
          py::gil_scoped_release release;
          status = dorv::cli::dorv_main(args);
          // Everything the program wrote is out before Python writes again.
          std::cout.flush();
          std::cerr.flush();
          std::fflush(nullptr);
        }
        return status;
      },
      py::arg("args"), "Runs the dorv program on `args` (program name first, as in argv) and returns its exit status.");
}
