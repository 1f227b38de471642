// A small window that drags the files named on its command line as file addresses once the mouse
// button goes down in it, as a file manager does.
#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

class Source : public QWidget
{
public:
    QList<QUrl> files;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setUrls(files);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Source source;
    for (const QString& file : app.arguments().mid(1))
        source.files << QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    source.setWindowTitle(QStringLiteral("Ziehquelle"));
    source.setGeometry(10, 10, 150, 100);
    source.show();
    return app.exec();
}
