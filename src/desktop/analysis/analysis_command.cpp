/*
 * Builds the shell command in layers: run_command_text writes the command, with the root and
 * option values passed through quote_for_shell, and analysis_args wraps that text in the arguments
 * the platform's shell expects. Nothing is stored between calls.
 */
#include "desktop/analysis/analysis_command.hpp"

namespace dorv::desktop {

QString quote_for_shell(Platform platform, const QString& text) {
  if (platform == Platform::windows) return '"' + text + '"';
  // Inside single quotes nothing is special; a single quote itself closes
  // the quotes, is given escaped, and reopens them.
  QString quoted = text;
  // The folder it's here becomes 'it'\''s here', which the shell joins back into one word.
  quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
  return '\'' + quoted + '\'';
}

QString analysis_program(Platform platform, const QString& terminal) {
  if (!terminal.isEmpty()) return terminal;
  switch (platform) {
    case Platform::windows: return QStringLiteral("cmd.exe");
    case Platform::mac: return QStringLiteral("/bin/zsh");
    case Platform::linux_: break;
  }
  return QStringLiteral("/bin/bash");
}

QString run_command_text(Platform platform, const QString& root, const QString& python, bool warm,
                         const QStringList& options) {
  QString run =
      QStringLiteral(" run -r ") + quote_for_shell(platform, root) + (warm ? QStringLiteral(" --warm") : QString());
  for (const QString& option : options) {
    // The two leading dashes alone decide: --warm goes bare, while /tmp/a b becomes '/tmp/a b'.
    run += ' ' + (option.startsWith(QStringLiteral("--")) ? option : quote_for_shell(platform, option));
  }
  if (!python.isEmpty()) return python + QStringLiteral(" -m dorv_cli") + run;
  return QStringLiteral("dorv") + run;
}

QStringList analysis_args(Platform platform, const QString& root, const QString& python, bool warm,
                          const QStringList& options) {
  const QString command = run_command_text(platform, root, python, warm, options);
  if (platform == Platform::windows) return {QStringLiteral("/c"), command};
  // With the status fixed at 0, a failed analysis shows in its error output, not in the shell's
  // exit status.
  return {QStringLiteral("-i"), QStringLiteral("-c"), command + QStringLiteral("; exit 0;")};
}

}  // namespace dorv::desktop
