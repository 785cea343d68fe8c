// The desktop program: a window over one project folder.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Dorv Desktop"));
  window.show();
  return QApplication::exec();
}
