// A note with many pictures: opening it, scrolling through it page by page and typing beside a
// picture, against a plain QTextEdit showing the same document (the same text read by the note's own
// reader, the same pictures as the document's image resources at the same sizes) and against
// LibreOffice converting the file to text. Times are CPU time: of the process, and of LibreOffice's
// processes for its case.
// bench_pictures [MEGABYTES [PICTURES]]   (default 20 MB with 200 pictures, half PNG, half JPEG)
#include "MixedRtf.h"
#include "NoteLayout.h"
#include "Picture.h"
#include "PictureHandler.h"
#include "RtfReader.h"
#include "TRichEdit.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A photograph-like picture: gradients, shapes and a little noise, so that it compresses as photos do.
QImage picture(int index)
{
    QRandomGenerator rng(quint32(index) * 7919u + 1);
    QImage image(340, 226, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 340, 226);
    g.setColorAt(0, QColor::fromHsv(rng.bounded(360), 120, 230));
    g.setColorAt(1, QColor::fromHsv(rng.bounded(360), 200, 90));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 25; ++i) {
        p.setBrush(QColor::fromHsv(rng.bounded(360), 180, 200, 160));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(rng.bounded(340), rng.bounded(226)), rng.bounded(10, 80), rng.bounded(10, 80));
    }
    p.end();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = rng.bounded(-2, 3);
            const QRgb c = line[x];
            line[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                           std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(85);
    writer.write(image);
    return buffer.data();
}

// The RTF: mixed text with a picture every few paragraphs, shown at 340 × 226 pixels.
QByteArray generate(qsizetype bytes, int pictures)
{
    std::vector<QByteArray> groups;
    qsizetype pictureBytes = 0;
    for (int i = 0; i < pictures; ++i) {
        const bool png = i % 2 == 0;
        const QByteArray data = encoded(picture(i), png ? "png" : "jpeg");
        QByteArray group = "{\\pict\\picw340\\pich226\\picwgoal5100\\pichgoal3390";
        group += png ? "\\pngblip" : "\\jpegblip";
        const QByteArray hex = data.toHex();
        for (qsizetype at = 0; at < hex.size(); at += 128)
            group += "\r\n" + hex.mid(at, 128);
        group += "}";
        pictureBytes += group.size();
        groups.push_back(group);
    }
    const QByteArray text = MixedRtf(std::max<qsizetype>(bytes - pictureBytes, 100'000));
    QList<QByteArray> paragraphs = text.split('\n');
    const qsizetype step = std::max<qsizetype>(1, paragraphs.size() / (pictures + 1));
    QByteArray rtf;
    rtf.reserve(bytes + 1024);
    int next = 0;
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        rtf += paragraphs[i];
        rtf += '\n';
        if (i > 3 && (i % step) == 0 && next < pictures && paragraphs[i].startsWith("\\pard"))
            rtf += "\\pard Bild " + QByteArray::number(next + 1) + ": " + groups[size_t(next++)] +
                   " danach\\par\r\n";
    }
    return rtf;
}

// Runs the event loop until the note's layout has laid out everything, then paints once.
void settle(QTextEdit& edit)
{
    QCoreApplication::processEvents();
    if (auto* layout = qobject_cast<NoteLayout*>(edit.document()->documentLayout()))
        while (!layout->isComplete())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    else
        edit.document()->documentLayout()->documentSize();
    edit.viewport()->repaint();
}

// The same document for a plain QTextEdit: the pictures are image resources of the document, named,
// with the same sizes, and drawn by Qt's own image handler.
void toResources(QTextDocument& doc)
{
    int n = 0;
    struct Found
    {
        int position;
        Picture picture;
    };
    std::vector<Found> found;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (const Picture p = pictureOf(it.fragment().charFormat()); !p.isNull())
                found.push_back({it.fragment().position(), p});
    for (const Found& f : found) {
        const QString name = QStringLiteral("bild:%1").arg(++n);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), f.picture.data());
        QTextCursor c(&doc);
        c.setPosition(f.position);
        c.setPosition(f.position + 1, QTextCursor::KeepAnchor);
        QTextImageFormat image;
        image.setName(name);
        image.setWidth(f.picture.shownSize().width());
        image.setHeight(f.picture.shownSize().height());
        c.setCharFormat(image);
    }
}

struct Scroll
{
    double total = 0, worst = 0, median = 0;
    int pages = 0;
};

// Page by page from the top to the end, each page painted; CPU time of each step.
Scroll scrollThrough(QTextEdit& edit)
{
    QScrollBar* bar = edit.verticalScrollBar();
    bar->setValue(0);
    settle(edit);
    std::vector<double> steps;
    while (bar->value() < bar->maximum()) {
        const double cpu = cpuSeconds();
        bar->setValue(bar->value() + bar->pageStep());
        QCoreApplication::processEvents();
        edit.viewport()->repaint();
        steps.push_back(cpuSeconds() - cpu);
    }
    Scroll s;
    s.pages = int(steps.size());
    for (double t : steps)
        s.total += t;
    std::sort(steps.begin(), steps.end());
    if (!steps.empty()) {
        s.worst = steps.back();
        s.median = steps[steps.size() / 2];
    }
    return s;
}

// CPU time of one typed character, with the paint it causes: the median of 60, typed at position.
double typing(QTextEdit& edit, int position)
{
    QTextCursor c = edit.textCursor();
    c.setPosition(position);
    edit.setTextCursor(c);
    edit.ensureCursorVisible();
    settle(edit);
    std::vector<double> steps;
    for (int i = 0; i < 60; ++i) {
        const double cpu = cpuSeconds();
        const QChar ch = QChar(u'a' + i % 26);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit.viewport(), &press);
        QCoreApplication::processEvents();
        edit.viewport()->repaint();
        steps.push_back(cpuSeconds() - cpu);
    }
    std::sort(steps.begin(), steps.end());
    return steps[steps.size() / 2];
}

// The position just after the picture in the middle of the note, and one in plain text near it.
std::pair<int, int> typingPlaces(const QTextDocument& doc)
{
    std::vector<int> pictures;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures.push_back(it.fragment().position());
    const int picture = pictures.empty() ? 0 : pictures[pictures.size() / 2];
    QTextBlock text = doc.findBlock(picture).next();
    while (text.isValid() && text.length() < 40)
        text = text.next();
    return {picture + 1, text.isValid() ? text.position() + 20 : 0};
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int pictures = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bilder.rtf"));
    const QByteArray rtf = generate(qsizetype(megabytes) << 20, pictures);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(rtf) != rtf.size())
            qFatal("cannot write %s", qPrintable(path));
    }
    std::printf("%.1f MB RTF with %d pictures (%d PNG, %d JPEG), shown at 340 x 226\n",
                rtf.size() / 1048576.0, pictures, (pictures + 1) / 2, pictures / 2);

    // The note: read, shown, laid out, painted; both editors have shown text in the same fonts first.
    TRichEdit note;
    note.resize(1000, 700);
    note.show();
    QTextEdit plain;
    plain.resize(1000, 700);
    plain.show();
    {
        const QByteArray warm = generate(300'000, 2);
        note.LoadRtf(warm);
        settle(note);
        auto* warmDoc = new QTextDocument(&plain);
        Rtf::Read(warm, *warmDoc);
        plain.setDocument(warmDoc);
        settle(plain);
        PictureCache::instance().clear();
    }
    double cpu = cpuSeconds();
    note.LoadRtf(rtf);
    settle(note);
    const double noteOpen = cpuSeconds() - cpu;

    // QTextEdit: the same reading, then its own layout and image handler.
    auto* doc = new QTextDocument(&plain);
    doc->setDefaultFont(note.document()->defaultFont());
    cpu = cpuSeconds();
    Rtf::Read(rtf, *doc);
    const double reading = cpuSeconds() - cpu;
    toResources(*doc);
    cpu = cpuSeconds();
    plain.setDocument(doc);
    settle(plain);
    const double plainOpen = reading + cpuSeconds() - cpu;
    std::printf(
        "open:   note %.2f s   QTextEdit %.2f s (reading %.2f s of it)   ratio %.2f (target <= 0.5)\n",
        noteOpen, plainOpen, reading, noteOpen / plainOpen);

    const Scroll noteScroll = scrollThrough(note);
    const Scroll plainScroll = scrollThrough(plain);
    std::printf("scroll: note %d pages %.2f s, median %.1f ms, worst %.1f ms (target < 50 ms); decoded "
                "pictures kept %.0f MB\n",
                noteScroll.pages, noteScroll.total, noteScroll.median * 1000, noteScroll.worst * 1000,
                PictureCache::instance().used() / 1048576.0);
    std::printf("        QTextEdit %d pages %.2f s, median %.1f ms, worst %.1f ms\n", plainScroll.pages,
                plainScroll.total, plainScroll.median * 1000, plainScroll.worst * 1000);

    const auto [besidePicture, inText] = typingPlaces(*note.document());
    const double typedPicture = typing(note, besidePicture);
    const double typedText = typing(note, inText);
    std::printf("typing: beside a picture %.2f ms, in text %.2f ms a key   ratio %.2f (target <= 2)\n",
                typedPicture * 1000, typedText * 1000, typedPicture / typedText);

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::printf("LibreOffice: not installed\n");
        return 0;
    }
    const auto convert = [&](const QString& file) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(soffice,
                {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                 QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                 QStringLiteral("txt"), QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")),
                 file});
        p.waitForFinished(-1);
        p.readAllStandardOutput();
    };
    // Its first start builds its profile: not counted.
    const QString small = dir.filePath(QStringLiteral("klein.rtf"));
    {
        QFile f(small);
        f.open(QIODevice::WriteOnly);
        f.write("{\\rtf1 a\\par}");
    }
    convert(small);
    cpu = childCpuSeconds();
    convert(path);
    const double office = childCpuSeconds() - cpu;
    std::printf("LibreOffice --convert-to txt %.2f s   note open / LibreOffice %.3f (target <= 0.1)\n",
                office, noteOpen / office);
    return 0;
}
