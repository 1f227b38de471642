// Puts the PNG file named on its command line on the clipboard, as image/png only, as an image
// viewer's "copy" does, and keeps it there until it is ended.
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QFile file(app.arguments().value(1));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), file.readAll());
    QApplication::clipboard()->setMimeData(data);
    return app.exec();
}
