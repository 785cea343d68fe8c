#pragma once
// How a script-made Asset came about, read from its provenance record and
// made ready to show: the one-line summary, the lines `dorv why` prints and
// the inputs a person can go to. Worked out off the window's thread (the
// status reads the inputs' stamps and may hash them) and bounded.
#include <QString>
#include <vector>

namespace dorv::desktop {

struct ProvenanceInput {
  QString label;  // the Asset folder or the file, relative to the project root
  QString path;   // absolute: what selecting it selects
  QString note;   // "changed since", "removed since" or empty
};

struct ProvenanceView {
  static constexpr std::size_t max_inputs = 200;

  bool recorded = false;                // the Asset has a record
  QString error;                        // the record could not be read
  QString line;                         // "Made by summarise_day.py on 4 June 2026 from 1 file; current"
  QString summary;                      // what `dorv why` prints
  std::vector<ProvenanceInput> inputs;  // the input Assets, then loose files
  std::size_t left_out = 0;             // inputs past max_inputs
};

// The view of the Asset in `asset_folder` (absolute); nothing recorded for a
// folder that is no Asset or an Asset no script made.
ProvenanceView read_provenance_view(const QString& asset_folder);

}  // namespace dorv::desktop
