/*
 * Reduces the error output of a run to what is worth showing. One function picks the failure
 * report out of the text by two patterns applied in turn, falling back to less processed text when
 * either does not match. The other strips the shell's and the run's own lines and keeps the rest.
 */
#include "desktop/lib/error_report.hpp"

#include <QRegularExpression>

namespace dorv::desktop {

namespace {
// The dot must match line breaks as well, since the captured error output can span many lines.
constexpr auto flags = QRegularExpression::DotMatchesEverythingOption | QRegularExpression::CaseInsensitiveOption;
}  // namespace

std::optional<QString> reduce_error_output(const QString& text) {
  // Without the multiline option this matches only when "exit" is the whole text, with or without
  // a final line break.
  static const QRegularExpression exit_only(QStringLiteral("^exit$"));
  static const QRegularExpression failure(
      QStringLiteral(R"re(subprocess.CalledProcessError:\s*((?:.*?)returned non-zero exit status \d+\.?))re"), flags);
  static const QRegularExpression parts(QStringLiteral(R"re(Command '\[(.*?)\] .*? "(.*?)".*?((?:Traceback)?.*?)' (returned.*))re"),
                                        flags);
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || exit_only.match(text).hasMatch()) return std::nullopt;

  const QRegularExpressionMatch report = failure.match(text);
  if (!report.hasMatch()) return text;
  const QString reported = report.captured(1).trimmed();
  const QRegularExpressionMatch match = parts.match(reported);
  // A report of another shape is still shown, just not split up.
  if (!match.hasMatch()) return reported;
  const QString container = match.captured(1).trimmed();
  const QString script = match.captured(2).trimmed();
  const QString error = match.captured(3).trimmed();
  const QString code = match.captured(4).trimmed();
  // For example, Command '[c1] python "a.py" boom' returned non-zero exit status 1 gives script
  // a.py, container c1 and error boom. The four-argument form fills all places in one pass, so a
  // "%1" inside the error output stays as it is.
  return QStringLiteral("While running \"%1\" on \"%2\" an error occurred.\n%3\n%4").arg(script, container, error, code);
}

QString without_shell_notices(const QString& text) {
  static const QRegularExpression notices(
      QStringLiteral(R"re(^\S+: (?:cannot set terminal process group \(-?\d+\): [^\n]*|no job control in this shell)\n?)re"),
      QRegularExpression::MultilineOption);
  // The shell's own "exit" as it ends: always the last line, after the analysis.
  static const QRegularExpression final_exit(QStringLiteral(R"re((?:^|\n)exit\n?$)re"));
  QString kept = text;
  kept.remove(notices);
  // The run's plain progress lines (a run without an events file, off a terminal).
  static const QRegularExpression progress(
      QStringLiteral(R"re(^(?:Scripts|Jobs) \d+/\d+ done, [^\n]* failed, [\d.]+ s\n?)re"),
      QRegularExpression::MultilineOption);
  kept.remove(progress);
  const QRegularExpressionMatch exit = final_exit.match(kept);
  // The match may begin at the line break before "exit"; that break belongs to the previous line
  // and is kept, so "done\nexit\n" becomes "done\n".
  if (exit.hasMatch()) kept.truncate(exit.capturedStart() + (kept.at(exit.capturedStart()) == '\n' ? 1 : 0));
  return kept;
}

}  // namespace dorv::desktop
