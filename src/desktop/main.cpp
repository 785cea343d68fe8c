// The desktop program: a window over one project folder.
#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <optional>

#include "core/version.hpp"
#include "desktop/interface/dorv_desktop_interface.hpp"
#include "desktop/lib/app_resources.hpp"
#include "desktop/lib/background_pool.hpp"
#include "desktop/lib/termination_signals.hpp"

namespace {

// The window and the application, gone when it returns.
int run(int argc, char** argv) {
  QCoreApplication::setOrganizationName(QStringLiteral("Dorv Data"));
  QCoreApplication::setOrganizationDomain(QStringLiteral("dorv.org"));
  QCoreApplication::setApplicationName(QStringLiteral("Dorv Desktop"));
  QCoreApplication::setApplicationVersion(
      QString::fromUtf8(dorv::core::version.data(), static_cast<qsizetype>(dorv::core::version.size())));
  QApplication app(argc, argv);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Dorv Desktop: a window over a Dorv project folder."));
  parser.addHelpOption();
  parser.addVersionOption();
  QCommandLineOption debug(QStringLiteral("debug"), QStringLiteral("Print the details of every message."));
  parser.addOption(debug);
  parser.addPositionalArgument(QStringLiteral("root"), QStringLiteral("Project folder to open (optional)."),
                               QStringLiteral("[root]"));
  parser.process(app);
  std::optional<QString> root;
  if (!parser.positionalArguments().isEmpty()) root = parser.positionalArguments().first();

  dorv::desktop::RootPrompts prompts;
  prompts.container_dialog = dorv::desktop::open_container_dialog;
  QMainWindow window;
  auto* interface = new dorv::desktop::DorvDesktopInterface(&window, dorv::desktop::application_resources(),
                                                            parser.isSet(debug), prompts, root);
  window.setCentralWidget(interface);
  window.show();
  // Asked to end from outside: as a quit, without questions nobody is there to answer.
  dorv::desktop::on_termination_signal(&app, [] { QCoreApplication::exit(0); });
  return QApplication::exec();
}

}  // namespace

// A quit ends the process even when a background read is stuck on a file.
int main(int argc, char** argv) { dorv::desktop::exit_leaving_background_work(run(argc, argv)); }
