// What the manual pages say beyond the command definitions: each command's
// description and examples. A command without an entry still has a page,
// made from its definition alone.
#include "cli/manual.hpp"

namespace dorv::cli {

// Hands out one table shared by every caller. It is built on the first call, and the language
// makes that initialisation safe when several threads arrive at once. The reference stays valid
// until static objects are destroyed at exit, so callers may keep it or pointers to its entries
// without copying. The terms and descriptions are bare const char* pointers; that works because
// they point to string literals, which live as long as the program. An entry built from a
// temporary std::string would leave a dangling pointer here.
const std::vector<ManualText>& manual_texts() {
  // Entries are filled by position: command, description, examples, environment, exit status. The
  // last three have the same type, so swapping two of them still compiles and puts the items under
  // the wrong heading; an unused list is therefore written as {} to keep the places clear. The
  // command is the bare word, "run" and not "dorv-run". Neighbouring literals are joined with
  // nothing between them, so each piece that breaks inside a sentence must end in its own space,
  // and "\n\n" starts a new paragraph, as between the two paragraphs of "run".
  static const std::vector<ManualText> texts = {
      {"dorv",
       "Dorv organises a local data project and runs its analysis. A project is an ordinary folder tree: a folder "
       "holding _container.json is a Container, one holding _asset.json an Asset (it names its data file), and "
       "_scripts.json lists a Container's Python analysis scripts, which dorv run runs bottom-up.\n\n"
       "Commands that take -r,--root work on that Container; without it, on the current folder when it is a "
       "Container, else on the nearest Container above it, else on the folder named by DORV_ROOT.\n\n"
       "Usage errors (an unknown command or option, a missing or invalid value) exit with status 2 after the "
       "command's usage line. Help on a command: dorv help COMMAND, or dorv COMMAND --help.",
       {{"dorv run -r study --changed", "Run only what changed since the last run."},
        {"dorv status -r study", "Say what is out of date, and why."},
        {"dorv tree -r study --json | jq .", "The whole project as JSON."},
        {"source <(dorv completion bash)", "Complete dorv's commands with Tab in this shell."}},
       {{"DORV_ROOT", "The project of a command given no -r when the current folder lies in no Container."},
        {"NO_COLOR",
         "When set (to anything), no colour and no redrawn progress line, as when standard error is no "
         "terminal."},
        {"DORV_CONTAINER_ID, DORV_SCRIPT_ID", "Set by dorv run for each script it starts."}},
       {{"0", "Success."},
        {"1",
         "A failure: a script failed, a file could not be read, or the command found what it reports (status, "
         "check)."},
        {"2", "A usage error."},
        {"130", "Stopped by a second Ctrl-C or SIGTERM."}}},
      {"run",
       "Runs the analysis scripts of the Container tree under ROOT, children first: a Container's scripts run "
       "after every Container below it has finished, lowest priority first, each as its own python process with "
       "DORV_CONTAINER_ID and DORV_SCRIPT_ID set. A failed script ends the run with its failure report and status 1 "
       "(--ignore-errors and --keep-going go on).\n\n"
       "Every run records what it ran in ROOT/.dorv/state.json, so --changed later runs only what changed. On a "
       "terminal one progress line is redrawn while scripts run; when standard error is no terminal (or NO_COLOR is "
       "set) and no --events stream is written, a plain progress line is printed once a minute instead.",
       {{"dorv run -r study", "Run every script, one at a time."},
        {"dorv run -r study --multithread 4", "Run subtrees on 4 worker threads."},
        {"dorv run -r study --changed --keep-going", "Run what changed, going on past failed scripts."},
        {"dorv run -r study --dry-run", "Print the evaluation plan and run nothing."},
        {"dorv run -r study --warm --preload numpy", "Start scripts from one warm interpreter."},
        {"dorv run -r study --executor slurm --detach", "Submit the tree as Slurm jobs and return."}},
       {},
       {}},
      {"status",
       "Lists the Containers that dorv run --changed would run, each with its reason (never run, script changed, "
       "file added, changed or removed, child out of date, last run failed, a file that cannot be read). With --run "
       "it lists the jobs of a Slurm run instead.",
       {{"dorv status -r study", "What is out of date."},
        {"dorv status -r study >/dev/null || dorv run -r study --changed", "Run only when something changed."},
        {"dorv status -r study --run", "The jobs of the latest Slurm run."}},
       {},
       {}},
      {"log",
       "Shows the summary of the last run kept with run --log-dir and the log files of its failed scripts.",
       {{"dorv run -r study --log-dir && dorv log -r study", "Keep the logs of a run, then read them."}},
       {},
       {}},
      {"tree",
       "Shows the Container tree of a project: one line per Container with its type and tags, every Container and "
       "Asset as JSON, or a Graphviz graph of Containers and scripts.",
       {{"dorv tree -r study --sort", "The tree, siblings by name."},
        {"dorv tree -r study --format dot | dot -Tsvg > tree.svg", "Draw the tree."}},
       {},
       {}},
      {"check",
       "Checks a project before a run and lists every problem on its own line naming the path: missing data files "
       "or scripts, object files that are not valid JSON, folders the loader would skip, notes that are not text, "
       "link cycles. Exits with status 1 when it found any.",
       {{"dorv check -r study", "Check the whole project."}},
       {},
       {}},
      {"new",
       "Makes a folder (created when missing) the root Container of a new project and prints its id.",
       {{"dorv new field-study --name \"Field study 2026\" --meta unit=C", "A new project with a name and metadata."}},
       {},
       {}},
      {"container",
       "Makes a folder a Container (make) or adds a child Container to one (add), writing _container.json as the "
       "desktop does, and prints the new Container's id, so scripts can build a project.",
       {{"dorv container add field-study north --type site --tags field", "A child Container named north."},
        {"dorv container make field-study/south", "Make an existing folder a Container."}},
       {},
       {}},
      {"asset",
       "Makes a folder an Asset of a data file (make) or adds an Asset to a Container (add), and prints its id. The "
       "data file is moved or copied into the Asset first, so an interrupted copy leaves no Asset behind.",
       {{"dorv asset add field-study/north --file raw/north.csv --copy --name Readings", "Copy a data file in."}},
       {},
       {}},
      {"scripts",
       "Changes the script list (_scripts.json) of a Container: set replaces it, add merges scripts into it (a "
       "listed script is updated), remove takes scripts out.",
       {{"dorv scripts add field-study/north scripts/qc.py --priority 0", "Add a script run first."},
        {"dorv scripts remove field-study/north scripts/qc.py", "Take it out again."}},
       {},
       {}},
      {"exclude",
       "Takes a Container out of the project: its folder is renamed with \"-removed\", or moved to the trash with "
       "--trash.",
       {{"dorv exclude field-study/north/day-2", "Exclude one day."}},
       {},
       {}},
      {"duplicate",
       "Copies a Container tree beside itself and prints the copy's id; Asset folders are left out unless "
       "--keep-assets.",
       {{"dorv duplicate field-study/north --keep-assets", "Copy a site with its Assets."}},
       {},
       {}},
      {"rename",
       "Renames the folder of a Container or Asset, sets its name to NEW-NAME, and rewrites every stored path of "
       "the project that led into the folder (an Asset's file, a script of a _scripts.json; relative, root:/ or "
       "absolute) in its own form, everything else in those files kept. On any failure nothing changes.",
       {{"dorv rename field-study/north north-ridge --dry-run", "Say what would change; change nothing."},
        {"dorv rename field-study/north north-ridge", "Rename a site and the paths into it."}},
       {},
       {}},
      {"find",
       "Prints the Assets (the default) or Containers (--containers) that match a query of the store's query "
       "language, given as JSON, one id per line; --json prints their records, --format chosen fields.",
       {{"dorv find '{\"type\": \"raw\"}' -r study", "The ids of the raw Assets."},
        {"dorv find '{\"metadata.site\": {\"$in\": [\"north\"]}}' --format '{name} {file}'",
         "Name and data file of each Asset of the north site."},
        {"dorv find '{}' --containers -0 | xargs -0 ls", "Every Container folder, NUL-separated."}},
       {},
       {}},
      {"why",
       "Shows how an Asset a script made was made: the script and its content hash, the run, the files the "
       "Container held when the script started, Python and the packages it had imported; and whether it is still "
       "current (its script or an input changed since). PATH is the Asset's folder or its data file.",
       {{"dorv why field-study/north/summary", "How the north site's summary was made."},
        {"dorv why field-study/comparison --tree", "Back through the Assets it was made from, to the raw files."},
        {"dorv why field-study/north/summary --json | jq .status", "Only whether it is current."}},
       {},
       {}},
      {"export",
       "Writes the project (or the subtree of -r) as an RO-Crate 1.1 research object into DIR: "
       "ro-crate-metadata.json with the Containers as Datasets, the Assets as Files with their metadata, the "
       "scripts as SoftwareSourceCode and each provenance record as a CreateAction, and the data files copied or "
       "hard-linked. DIR must be new or empty and outside the project.",
       {{"dorv export --ro-crate /tmp/study-crate -r field-study", "A package a data repository accepts."},
        {"dorv export --ro-crate /tmp/meta -r field-study --metadata-only", "Only the JSON-LD, naming the files where they are."}},
       {},
       {}},
      {"cancel",
       "Cancels the jobs of a Slurm run (the latest, or the one given) that have not ended.",
       {{"dorv cancel -r study", "Cancel the latest run's jobs."}},
       {},
       {}},
      {"completion",
       "Prints a completion script for bash, zsh or fish, made from dorv's own command definitions: its commands, "
       "their options, folders after -r, the choices of --executor.",
       {{"source <(dorv completion bash)", "Load it into the running bash (or zsh)."},
        {"dorv completion fish | source", "Load it into the running fish."}},
       {},
       {}},
      {"help",
       "Shows the manual page of a command as text: the same page man dorv-COMMAND shows when the packages are "
       "installed.",
       {{"dorv help run", "The page of dorv run."}},
       {},
       {}},
  };
  // Only the "dorv" entry lists environment variables and exit statuses, so a change to either has
  // one place to be recorded. Statuses 0, 1 and 2 must stay in step with the values run_program()
  // returns in cli/program.cpp: 0 after a normal parse, 1 for a general exception, 2 from
  // usage_error(). In the examples, backslashes belong to C++ and not to the shell: '{\"type\":
  // \"raw\"}' reaches the reader as '{"type": "raw"}', ready to paste with its single quotes.
  return texts;
}

}  // namespace dorv::cli
