// Writes the program's icon in every size into a hicolor icon theme folder,
// OUTDIR/NxN/apps/tolvane-notizen.png: 16 pixels drawn on whole pixels, the others rendered from SVG.
#include "ProgramIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    // The GUI application exists before any QPainter or SVG rendering happens.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Aufruf: %s SVG-DATEI AUSGABEORDNER\n", argv[0]);
        // Exit code 2 marks a wrong call, 1 an unreadable SVG or a failed write, and 0 success.
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "%s ist kein lesbares SVG\n", argv[1]);
        return 1;
    }
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    const auto rendered = [&svg](int size) {
        // Premultiplied ARGB is cleared to transparent, so areas the SVG does not paint stay
        // see-through; render scales the whole SVG to the image, e.g. 48 by 48 for size 48.
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        svg.render(&painter);
        return image;
    };
    for (int size : programIconSizes()) {
        // Size 16 takes the hand-drawn indexed image instead of a scaled SVG.
        const QImage image = size == 16 ? drawClassicIcon() : rendered(size);
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = dir + QStringLiteral("/tolvane-notizen.png");
        // mkpath also succeeds when the folder already exists. The first failure stops the run,
        // and sizes written before it stay on disk.
        if (!QDir().mkpath(dir) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "%s konnte nicht geschrieben werden\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
