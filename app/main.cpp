#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QString::fromUtf16(
      u"Program do odczytu Pami\u0119ci Fiskalnej, Kopii Elektronicznej i Archiwum"));
  window.resize(900, 600);
  window.show();
  return app.exec();
}
