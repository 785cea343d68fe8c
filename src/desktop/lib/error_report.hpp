#pragma once
// What the run command's error output says, reduced for the messages window.
#include <QString>
#include <optional>

namespace dorv::desktop {

// Nothing when the text reports no error (empty, or the shell's "exit");
// the failed script, its Container, its error output and its exit status
// when the text holds the run command's failure report (the Container and
// script as it names them, control characters escaped); else the whole text.
std::optional<QString> reduce_error_output(const QString& text);

// The text without what the interactive shell itself writes: the notices
// when it has no terminal ("bash: no job control in this shell" and the line
// before it), which come with every run started from a desktop session, and
// its final "exit" line, and the run's plain progress lines. None comes from
// the analysis.
QString without_shell_notices(const QString& text);

}  // namespace dorv::desktop
