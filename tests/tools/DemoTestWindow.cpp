// A stand-in for the player in the test of scripts/demo_play.sh: a window
// titled "Vantory" asks for a pass phrase, then a frameless 1074 x 768 main
// window titled "Vantory v2.0" with a Close button 24 pixels from its right
// edge shows a known colour. Ends with 0 when closed after "demo" was
// typed, 3 after any other phrase.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog ask;
    ask.setWindowTitle(QStringLiteral("Vantory"));
    auto* edit = new QLineEdit(&ask);
    auto* layout = new QVBoxLayout(&ask);
    layout->addWidget(edit);
    QObject::connect(edit, &QLineEdit::returnPressed, &ask, &QDialog::accept);
    ask.exec();
    if (edit->text() != QStringLiteral("demo"))
        return 3;

    QWidget main(nullptr, Qt::Window | Qt::FramelessWindowHint);
    main.setWindowTitle(QStringLiteral("Vantory v2.0"));
    main.setStyleSheet(QStringLiteral("background-color: rgb(20, 140, 60);"));
    main.setGeometry(0, 0, 1074, 768);
    auto* close = new QPushButton(&main);
    close->setGeometry(1074 - 24, 12, 13, 13);
    close->setStyleSheet(QStringLiteral("background-color: rgb(200, 0, 0);"));
    QObject::connect(close, &QPushButton::clicked, &main, &QWidget::close);
    main.show();
    return app.exec();
}
