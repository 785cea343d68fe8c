#pragma once
// The command line that runs a project's analysis in a shell: the program and
// its arguments per platform, as pure functions of the preferences.
#include <QString>
#include <QStringList>

#include "desktop/lib/shell_enums.hpp"

namespace dorv::desktop {


// `text` quoted for the platform's shell so that it reaches the command as
// one argument unchanged: single quotes for the POSIX shells, double
// quotes for cmd.exe (Windows paths cannot hold a double quote).
QString quote_for_shell(Platform platform, const QString& text);

// `terminal` when not empty, else the platform's shell.
QString analysis_program(Platform platform, const QString& terminal);

// The run command on `root`: through `python` (its text as it stands) with
// the dorv_cli module when not empty, else the `dorv` program. POSIX
// shells get -i, -c and the command followed by `exit 0`, so the shell
// itself always ends with status 0; cmd.exe gets /c and the command.
// `warm`: scripts start from a warm interpreter (`run --warm`). `options`
// follow: our own option names as they stand, every other item quoted.
QStringList analysis_args(Platform platform, const QString& root, const QString& python, bool warm = false,
                          const QStringList& options = {});

// The run command text alone (without the shell's own arguments).
QString run_command_text(Platform platform, const QString& root, const QString& python, bool warm = false,
                         const QStringList& options = {});

}  // namespace dorv::desktop
