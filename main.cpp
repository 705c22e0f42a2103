#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication anwendung(argc, argv);
  QMainWindow fenster;
  fenster.setWindowTitle(QStringLiteral("Lumeranthe"));
  fenster.resize(1000, 700);
  fenster.show();
  return anwendung.exec();
}
