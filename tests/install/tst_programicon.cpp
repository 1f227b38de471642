// The program's icon: every size written for the icon theme, the 16-colour 16 × 16 one, the colour
// reduction, the window icon's sizes and the larger sizes as the SVG shows them.
#include "ProgramIcon.h"

#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QtTest>

namespace {

QString iconFile(int size)
{
    return QStringLiteral(PROGRAM_ICON_DIR "/%1x%1/apps/tolvane-notizen.png").arg(size);
}

} // namespace

class TestProgramIcon : public QObject
{
    Q_OBJECT

private slots:
    void writtenIcons_data();
    void writtenIcons();
    void classicIcon();
    void reduction_data();
    void reduction();
    void windowIconSizes();
    void scalableIcon_data();
    void scalableIcon();
};

void TestProgramIcon::writtenIcons_data()
{
    QTest::addColumn<int>("size");
    for (int size : programIconSizes())
        QTest::addRow("%dx%d", size, size) << size;
}

void TestProgramIcon::writtenIcons()
{
    QFETCH(int, size);
    QImage written(iconFile(size));
    QVERIFY2(!written.isNull(), qPrintable(iconFile(size)));
    QCOMPARE(written.size(), QSize(size, size));
    if (size == 16)
        QCOMPARE(written.convertToFormat(QImage::Format_ARGB32),
                 drawClassicIcon().convertToFormat(QImage::Format_ARGB32));

    // A sheet on a transparent ground: clear corners, an opaque middle.
    const QImage argb = written.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(argb.pixel(0, size - 1)), 0);
    QCOMPARE(qAlpha(argb.pixel(size / 3, size / 2)), 255);
}

void TestProgramIcon::classicIcon()
{
    // As drawn and as written: only classic colours, each pixel fully opaque or fully clear.
    const QList<QImage> images = {drawClassicIcon(), QImage(iconFile(16))};
    for (const QImage& image : images) {
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QSet<QRgb> used;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (qAlpha(pixel) == 0)
                    continue;
                QCOMPARE(qAlpha(pixel), 255);
                QVERIFY2(
                    classicPalette().contains(pixel),
                    qPrintable(QStringLiteral("(%1, %2) #%3").arg(x).arg(y).arg(pixel, 8, 16, QChar('0'))));
                used.insert(pixel);
            }
        }
        // Sheet, outline, lines and pen: not a flat shape.
        QVERIFY(used.size() >= 5);
    }
    QCOMPARE(classicPalette().size(), 16);
}

void TestProgramIcon::reduction_data()
{
    QTest::addColumn<QRgb>("in");
    QTest::addColumn<QRgb>("out");
    QTest::newRow("classic colour kept") << qRgb(0, 0, 128) << qRgb(0, 0, 128);
    QTest::newRow("off-white") << qRgb(250, 246, 236) << qRgb(255, 255, 255);
    QTest::newRow("dark red") << qRgb(200, 10, 10) << qRgb(255, 0, 0);
    QTest::newRow("light grey") << qRgb(180, 182, 190) << qRgb(192, 192, 192);
    QTest::newRow("mostly opaque") << qRgba(250, 214, 86, 200) << qRgb(255, 255, 0);
    QTest::newRow("mostly clear") << qRgba(250, 214, 86, 100) << qRgba(0, 0, 0, 0);
    QTest::newRow("clear") << qRgba(0, 0, 0, 0) << qRgba(0, 0, 0, 0);
}

void TestProgramIcon::reduction()
{
    QFETCH(QRgb, in);
    QFETCH(QRgb, out);
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(in);
    const QImage reduced = reduceToClassicColours(image);
    QCOMPARE(reduced.format(), QImage::Format_Indexed8);
    QCOMPARE(reduced.size(), image.size());
    QCOMPARE(reduced.colorCount(), 17);
    QCOMPARE(reduced.pixel(2, 1), out);
}

void TestProgramIcon::windowIconSizes()
{
    const QIcon icon = ProgramIcon();
    QList<QSize> expected;
    for (int size : programIconSizes())
        expected << QSize(size, size);
    QCOMPARE(icon.availableSizes(), expected);
    // Each size is the written file of the icon theme.
    for (int size : programIconSizes())
        QCOMPARE(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32),
                 QImage(iconFile(size)).convertToFormat(QImage::Format_ARGB32));
}

void TestProgramIcon::scalableIcon_data()
{
    QTest::addColumn<int>("size");
    for (int size : {48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestProgramIcon::scalableIcon()
{
    // The SVG of the icon theme, drawn at a size of the PNGs, looks like them: alike in every pixel
    // up to the anti-aliasing of edges.
    QFETCH(int, size);
    QSvgRenderer svg(QStringLiteral(PROGRAM_ICON_SVG));
    QVERIFY(svg.isValid());
    QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    const QImage svgImage = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage png = QImage(iconFile(size)).convertToFormat(QImage::Format_ARGB32);
    qint64 total = 0;
    int far = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb a = svgImage.pixel(x, y), b = png.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            total += d;
            far += d > 96 ? 1 : 0;
        }
    }
    const double mean = double(total) / (size * size);
    QVERIFY2(mean < 3.0, qPrintable(QStringLiteral("mean difference %1").arg(mean)));
    QVERIFY2(far <= size * size / 100, qPrintable(QStringLiteral("%1 pixels differ much").arg(far)));
}

QTEST_MAIN(TestProgramIcon)
#include "tst_programicon.moc"
