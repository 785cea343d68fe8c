/*
 * Copies the parsed options into CrateOptions, has export_ro_crate write the crate and prints the
 * counts it returns. The message comes after the export, so an exception leaves no line that
 * claims success.
 */
#include "cli/export_command.hpp"

#include "analysis/ro_crate.hpp"
#include "core/paths.hpp"
#include "core/terminal_text.hpp"

namespace dorv::cli {

ExportCommand::ExportCommand(CLI::App* sub, std::ostream& out) : Command(sub), out_(out) {
  sub->add_option("-r,--root", root_, "Path or ID of the Container whose subtree is exported.");
  sub->add_option("--ro-crate", crate_, "Write an RO-Crate 1.1 package into this folder.")->required();
  sub->add_flag("--metadata-only", metadata_only_,
                "Write only ro-crate-metadata.json into the folder, naming the project's files where they are.");
  sub->add_flag("--hard-link", hard_link_, "Hard-link the data files into the crate where possible, else copy them.");
}

void ExportCommand::run() {
  analysis::CrateOptions options;
  // Passed on as typed, since it may be an ID, while the crate folder below is converted to a
  // path.
  options.root = root_;
  options.out = core::path_from_utf8(crate_);
  options.metadata_only = metadata_only_;
  options.hard_link = hard_link_;
  const analysis::CrateSummary summary = analysis::export_ro_crate(options);
  // The folder name is printed with its control characters escaped, so that they cannot act on the
  // terminal.
  out_ << "Wrote an RO-Crate of " << summary.datasets << " Datasets, " << summary.files << " Files, " << summary.scripts
       << " scripts and " << summary.actions << " CreateActions to " << core::escape_controls(crate_) << "\n";
  out_.flush();
}

}  // namespace dorv::cli
