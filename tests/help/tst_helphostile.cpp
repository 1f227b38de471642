// Damaged and hostile copies of the built TolHilfe.chm, made here from the built file, opened through
// the real runtime by a caller that stands for the editor: every request returns, the caller lives on,
// a file the help program cannot show (also by dying or hanging on it) is reported in the German box,
// and the good file shows its topic again right after.
#include "ChmImage.h"
#include "HelpRuntimeTest.h"
#include "hh.h"
#include "hh_funcs.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {

const QString Good = QStringLiteral(TOLHILFE_CHM);

struct Case
{
    QString Name;
    QByteArray Bytes;
};

QByteArray Nested(const QByteArray& open, const QByteArray& close, int depth, const QByteArray& inner)
{
    QByteArray out;
    out.reserve((open.size() + close.size()) * depth + inner.size());
    for (int i = 0; i < depth; ++i)
        out += open;
    out += inner;
    for (int i = 0; i < depth; ++i)
        out += close;
    return out;
}

QByteArray Topic(const QByteArray& body)
{
    return "<html><head><title>Feindlich</title></head><body>" + body + "</body></html>";
}

QByteArray deepContents(int depth)
{
    const QByteArray item = "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Ebene\">"
                            "<param name=\"Local\" value=\"index.htm\"></OBJECT>\n";
    return "<HTML><BODY>" + Nested("<UL>" + item, "</UL>", depth, QByteArray()) + "</BODY></HTML>";
}

// The damaged copies: a sample of each kind, the same every run.
QList<Case> makeCases(const QByteArray& built)
{
    QList<Case> cases;
    const ChmImage good(built);
    auto add = [&](const QString& name, const std::function<void(ChmImage&)>& damage) {
        ChmImage image(built);
        damage(image);
        cases.append({name, image.Bytes()});
    };

    // Cut short: inside the header, the directory, the uncompressed files, the compressed stream.
    const auto content = *good.Find(ChmImage::Content);
    for (const qsizetype size :
         {qsizetype(0x20), qsizetype(0x59), good.directoryOffset() + 0x40, good.directoryOffset() + 300,
          good.dataOffset() + 8, good.Start(content) + 10,
          good.Start(content) + qsizetype(content.Length / 2), built.size() - 1})
        add(QStringLiteral("cut to %1 bytes").arg(size), [size](ChmImage& image) { image.Truncate(size); });

    // Header and directory header fields.
    const qsizetype directory = good.directoryOffset();
    const QList<QPair<QString, qsizetype>> fields{
        {QStringLiteral("header length"), 0x08},
        {QStringLiteral("directory offset"), ChmImage::DirectoryOffsetField},
        {QStringLiteral("directory length"), ChmImage::DirectoryLengthField},
        {QStringLiteral("data offset"), ChmImage::DataOffsetField},
        {QStringLiteral("chunk size"), directory + 0x10},
        {QStringLiteral("index depth"), directory + 0x18},
        {QStringLiteral("index root"), directory + 0x1C},
        {QStringLiteral("first chunk"), directory + 0x20},
        {QStringLiteral("chunk count"), directory + 0x2C},
    };
    for (const auto& [name, pos] : fields) {
        for (const quint32 value : {0u, 0xFFFFFFFFu, 0x7FFFu})
            add(QStringLiteral("%1 %2").arg(name).arg(value),
                [pos, value](ChmImage& image) { image.put32(pos, value); });
    }

    // Directory listing chunks: bytes flipped at random past the directory header.
    for (int flip = 0; flip < 12; ++flip) {
        const qsizetype start = good.directoryOffset() + 0x54;
        const qsizetype pos = start + qsizetype(QRandomGenerator(flip).bounded(quint32(good.dataOffset() - start)));
        const quint8 mask = quint8(1u << (flip % 8));
        add(QStringLiteral("directory chunk byte %1 flipped").arg(pos),
            [pos, mask](ChmImage& image) { image.Flip(pos, mask); });
    }
    // LZX control data and reset table: every 32-bit field.
    for (const char* name : {ChmImage::ControlData, ChmImage::ResetTable}) {
        const auto entry = *good.Find(name);
        for (quint64 field = 0; field + 4 <= entry.Length; field += 4) {
            for (const quint32 value : {0u, 0xFFFFFFFFu, 0x10000u}) {
                const qsizetype pos = good.Start(entry) + qsizetype(field);
                add(QStringLiteral("%1 field %2 set to %3")
                        .arg(QString::fromLatin1(name).section(u'/', -1))
                        .arg(field)
                        .arg(value),
                    [pos, value](ChmImage& image) { image.put32(pos, value); });
            }
        }
    }

    // Every internal file: bytes flipped (in the compressed stream for compressed files) and bad
    // lengths and offsets in its directory entry.
    QRandomGenerator random(13);
    for (const auto& entry : good.Entries()) {
        if (entry.Length > 0) {
            for (int flip = 0; flip < 3; ++flip) {
                qsizetype pos = -1;
                if (entry.Section == 0) {
                    pos = good.Start(entry) + qsizetype(random.bounded(quint32(entry.Length)));
                } else {
                    ChmImage::Entry part = entry;
                    part.Offset += random.bounded(quint32(entry.Length));
                    pos = good.compressedPosition(part);
                }
                if (pos < 0 || pos >= built.size())
                    continue;
                const quint8 mask = quint8(1u << random.bounded(8));
                add(QStringLiteral("%1: byte %2 flipped").arg(QString::fromLatin1(entry.Name)).arg(pos),
                    [pos, mask](ChmImage& image) { image.Flip(pos, mask); });
            }
        }
        const QList<std::tuple<QString, quint64, quint64, quint64>> bad{
            {QStringLiteral("length past the end"), entry.Section, entry.Offset, 0xFFFFFFFFFFull},
            {QStringLiteral("offset past the end"), entry.Section, 0x7FFFFFFFFFFFull, entry.Length},
            {QStringLiteral("unknown section"), 9, entry.Offset, entry.Length},
            {QStringLiteral("other section"), entry.Section ? 0 : 1, entry.Offset, entry.Length},
        };
        const auto& [what, section, offset, length] = bad[random.bounded(qsizetype(bad.size()))];
        add(QStringLiteral("%1: %2").arg(QString::fromLatin1(entry.Name), what),
            [&entry, section, offset, length](ChmImage& image) {
                image.SetEntry(entry.Name, section, offset, length);
            });
    }

    // Contents nested far too deep.
    for (const int depth : {100000, 500000}) {
        add(QStringLiteral("contents nested %1 deep").arg(depth), [depth, &good](ChmImage& image) {
            for (const auto& entry : good.Entries()) {
                if (entry.Name.endsWith(".hhc"))
                    image.Replace(entry.Name, deepContents(depth));
            }
        });
    }

    // Topics that no text layout finishes.
    const QList<QPair<QString, QByteArray>> topics{
        {QStringLiteral("tables"), Topic(Nested("<table><tr><td>", "</td></tr></table>", 20000, "x"))},
        {QStringLiteral("divs"), Topic(Nested("<div style=\"margin-left:8px\">", "</div>", 50000, "x"))},
        {QStringLiteral("lists"), Topic(Nested("<ul><li>", "</li></ul>", 50000, "x"))},
    };
    for (const auto& [name, html] : topics) {
        add(QStringLiteral("topics of nested %1").arg(name), [html, &good](ChmImage& image) {
            for (const auto& entry : good.Entries()) {
                if (entry.Name.endsWith(".htm"))
                    image.Replace(entry.Name, html);
            }
        });
    }
    return cases;
}

// Big files that are valid: the help shows them.
QList<Case> makeBigFiles(const QByteArray& built)
{
    QList<Case> cases;
    const ChmImage good(built);
    auto add = [&](const QString& name, const char* suffix, const QByteArray& data) {
        ChmImage image(built);
        for (const auto& entry : good.Entries()) {
            if (entry.Name.endsWith(suffix))
                image.Replace(entry.Name, data);
        }
        cases.append({name, image.Bytes()});
    };
    QByteArray flat = "<HTML><BODY><UL>";
    for (int i = 0; i < 100000; ++i)
        flat += "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Eintrag " + QByteArray::number(i) +
                "\"><param name=\"Local\" value=\"index.htm\"></OBJECT>\n";
    flat += "</UL></BODY></HTML>";
    add(QStringLiteral("100,000 contents entries"), ".hhc", flat);
    add(QStringLiteral("100,000 index entries"), ".hhk", flat);
    add(QStringLiteral("contents 100,000 deep"), ".hhc", deepContents(100000));
    QByteArray page;
    while (page.size() < 20 * 1024 * 1024)
        page += "<p>Zeile " + QByteArray::number(page.size()) + " einer sehr langen Seite, <b>fett</b> und <i>kursiv</i>.</p>\n";
    add(QStringLiteral("20 MB page"), "notizfenster.htm", "<html><head><title>Riesig</title></head><body>" + page + "</body></html>");
    QByteArray table = "<table>";
    for (int row = 0; row < 20000; ++row) {
        table += "<tr>";
        for (int cell = 0; cell < 10; ++cell)
            table += "<td>" + QByteArray::number(row * 10 + cell) + "</td>";
        table += "</tr>\n";
    }
    add(QStringLiteral("200,000-cell table"), "notizfenster.htm",
        "<html><head><title>Riesig</title></head><body>" + table + "</table></body></html>");
    return cases;
}

} // namespace

class TestHelpHostile : public HelpRuntimeTest
{
    Q_OBJECT
    QList<Case> cases;
    QList<Case> bigFiles;
    QString goodTopic;
    QTextEdit* editor = nullptr;
    int shown = 0;
    QStringList reported;

    enum class Outcome { Nothing, Shown, Reported };

    // A data row per file, named after it; the test gets its index.
    static void addRows(const QList<Case>& files)
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < files.size(); ++i)
            QTest::newRow(qPrintable(files[i].Name)) << i;
    }

    // False when the file could not be made.
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(bytes);
        return true;
    }

    // Waits for what became of a request of file: its topic shown, or the box about it.
    Outcome Wait(const QString& file, QString* topic, QStringList* otherBoxes, int timeoutMs = 60000)
    {
        Outcome outcome = Outcome::Nothing;
        (void)QTest::qWaitFor(
            [&] {
                for (const HelpErrorBox& box : HelpErrorBox::takeAll()) {
                    if (box.Text == HelpErrorBox::textFor(file))
                        outcome = Outcome::Reported;
                    else
                        *otherBoxes << box.Text;
                }
                if (outcome == Outcome::Nothing) {
                    if (const auto line = trace->newLine(QStringLiteral("shown"), file)) {
                        *topic = line->Topic();
                        outcome = Outcome::Shown;
                    }
                }
                return outcome != Outcome::Nothing;
            },
            timeoutMs);
        return outcome;
    }

private slots:
    void initTestCase()
    {
        startTrace();
        QVERIFY(htmlHelpRuntime().Installed);
        QFile built(Good);
        QVERIFY(built.open(QIODevice::ReadOnly));
        const QByteArray bytes = built.readAll();
        const ChmImage image(bytes);
        QVERIFY(image.IsValid());
        for (const char* name : {ChmImage::Content, ChmImage::ControlData, ChmImage::ResetTable})
            QVERIFY2(image.Find(name), name);
        cases = makeCases(bytes);
        bigFiles = makeBigFiles(bytes);

        // The caller's own window, as the editor has its notes.
        editor = new QTextEdit;
        editor->setPlainText(QStringLiteral("Ungespeicherte Notiz"));
        editor->show();

        trace->Mark();
        requestHelp(Good, 2000);
        QStringList boxes;
        QCOMPARE(Wait(Good, &goodTopic, &boxes), Outcome::Shown);
        QVERIFY(!goodTopic.isEmpty());
    }
    void cleanupTestCase()
    {
        hhCloseAll();
        qInfo("%d damaged copies shown, %lld reported: %s", shown, reported.size(),
              qPrintable(reported.join(QStringLiteral("; "))));
        QCOMPARE(editor->toPlainText(), QStringLiteral("Ungespeicherte Notiz"));
        delete editor;
    }

    void damagedCopy_data()
    {
        addRows(cases);
    }
    void damagedCopy()
    {
        QFETCH(int, index);
        // A help window per file: the program is ended now and then so they do not pile up.
        if (index % 16 == 15)
            hhCloseAll();
        const QString file = dir.filePath(QStringLiteral("kaputt-%1.chm").arg(index));
        QVERIFY(writeFile(file, cases[index].Bytes));

        trace->Mark();
        requestHelp(file, 2000);
        QString topic;
        QStringList otherBoxes;
        // Contents 500,000 deep take the program a while to read (it reports its progress meanwhile).
        const Outcome outcome = Wait(file, &topic, &otherBoxes, 280000);
        QVERIFY2(outcome != Outcome::Nothing, "neither shown nor reported");
        if (outcome == Outcome::Shown) {
            ++shown;
        } else {
            reported << QString::fromUtf8(QTest::currentDataTag());
            // The program itself refused the file: it did not die or hang on it.
            QVERIFY(trace->newLine(QStringLiteral("failed"), file));
        }

        // The good file right after: its topic, no box.
        trace->Mark();
        requestHelp(Good, 2000);
        QString goodAgain;
        QCOMPARE(Wait(Good, &goodAgain, &otherBoxes), Outcome::Shown);
        QCOMPARE(goodAgain, goodTopic);
        QCOMPARE(otherBoxes, QStringList());
        QVERIFY(editor->isVisible());
        QFile::remove(file);
    }

    // Big valid files are shown, however long they take, as long as the program reports its work.
    void bigFile_data()
    {
        addRows(bigFiles);
    }
    void bigFile()
    {
        QFETCH(int, index);
        hhCloseAll();
        const QString file = dir.filePath(QStringLiteral("gross-%1.chm").arg(index));
        QVERIFY(writeFile(file, bigFiles[index].Bytes));
        trace->Mark();
        QElapsedTimer time;
        time.start();
        requestHelp(file, 2000);
        QString topic;
        QStringList otherBoxes;
        QCOMPARE(Wait(file, &topic, &otherBoxes, 280000), Outcome::Shown);
        // A figure for the log, not a limit.
        qInfo("%s shown after %lld ms", QTest::currentDataTag(), time.elapsed());
        QCOMPARE(otherBoxes, QStringList());
        if (bigFiles[index].Name.contains(u"page") || bigFiles[index].Name.contains(u"table"))
            QCOMPARE(topic, QStringLiteral("Riesig"));
        QFile::remove(file);
    }
};

QTEST_MAIN(TestHelpHostile)
#include "tst_helphostile.moc"
