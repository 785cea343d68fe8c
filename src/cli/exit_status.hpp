#pragma once
// A command that has said all it has to say and ends the program with a
// status other than 0 (`dorv check` finding problems): the program writes
// nothing more.
namespace dorv::cli {

struct ExitStatus {
  int status;
};

}  // namespace dorv::cli
