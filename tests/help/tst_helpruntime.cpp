// The real help runtime, loaded from beside the program, showing the built TolHilfe.chm.
#include "HelpSetup.h"
#include "ModalDriver.h"
#include "TApplication.h"
#include "Unit1.h"
#include "Unit2.h"
#include "hh.h"
#include "hh_funcs.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

QList<QWidget*> HelpWindows()
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"HtmlHelpWindow" && w->isVisible())
            windows << w;
    }
    return windows;
}

QTextBrowser* Topic(QWidget* window)
{
    return window ? window->findChild<QTextBrowser*>(QStringLiteral("Topic")) : nullptr;
}

QString ShownTitle()
{
    const QList<QWidget*> windows = HelpWindows();
    return windows.size() == 1 ? Topic(windows[0])->documentTitle()
                               : QStringLiteral("%1 windows").arg(windows.size());
}

// Reads one encoded integer of a directory entry (7 bits a byte, high bit: more follow).
int EncInt(const QByteArray& bytes, qsizetype& pos)
{
    int value = 0;
    unsigned char byte;
    do {
        byte = uchar(bytes.at(pos++));
        value = value << 7 | (byte & 0x7F);
    } while (byte & 0x80);
    return value;
}

} // namespace

class TestHelpRuntime : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> frame;
    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        // The test program lies beside the runtime, as the program does.
        const THtmlHelpRuntime& runtime = HtmlHelpRuntime();
        QVERIFY(runtime.Loaded);
        QVERIFY(runtime.Installed);
        QCOMPARE(runtime.MajorVersion, quint16(5));
        QVERIFY(QFileInfo::exists(QStringLiteral(HHCTRL_PATH)));
    }
    void cleanup()
    {
        frame.reset();
        HHCloseAll();
    }

    void frameOpensTheMappedTopics()
    {
        frame = std::make_unique<TForm1>();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QCOMPARE(HelpFilePath(), QStringLiteral(TOLHILFE_CHM));

        frame->Notes().first()->Hilfe1->trigger();
        QCOMPARE(ShownTitle(), QStringLiteral("Das Notizfenster und seine Befehle"));
        QWidget* window = HelpWindows().first();
        QVERIFY(!window->parentWidget());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tolvane Notizen - Hilfe"));

        frame->activateWindow();
        QTest::keyClick(frame.get(), Qt::Key_F1);
        QCOMPARE(ShownTitle(), QStringLiteral("Das Rahmenfenster"));
        // The same window serves the same file.
        QCOMPARE(HelpWindows().first(), window);

        // Closing the note that asked leaves the help open; the end of the frame closes it.
        frame->Notes().first()->close();
        QCOMPARE(HelpWindows().size(), 1);
        frame.reset();
        QCOMPARE(HelpWindows().size(), 0);
    }

    void unknownContextShowsTheDefaultTopic()
    {
        HtmlHelpA(nullptr, TOLHILFE_CHM, HH_HELP_CONTEXT, 4711);
        QCOMPARE(ShownTitle(), QStringLiteral("Willkommen bei Tolvane Notizen"));
    }

    void linksStyleSheetsAndHistory()
    {
        HtmlHelpA(nullptr, TOLHILFE_CHM, HH_HELP_CONTEXT, 2000);
        QWidget* window = HelpWindows().value(0);
        QTextBrowser* topic = Topic(window);
        QVERIFY(topic);
        const QString css =
            topic->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("hilfe.css")))
                .toString();
        QVERIFY(css.contains(QStringLiteral("table.befehle")));
        const QVariant picture =
            topic->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bilder/notiz.png")));
        QCOMPARE(picture.value<QImage>().size(), QSize(32, 32));

        emit topic->anchorClicked(QUrl(QStringLiteral("dateien.htm")));
        QCOMPARE(topic->documentTitle(), QStringLiteral("Dateien und das RTF-Format"));
        window->findChild<QAction*>(QStringLiteral("Back"))->trigger();
        QCOMPARE(topic->documentTitle(), QStringLiteral("Das Notizfenster und seine Befehle"));

        auto* contents = window->findChild<QTreeWidget*>(QStringLiteral("Contents"));
        QVERIFY(contents);
        const auto found =
            contents->findItems(QStringLiteral("Drucken"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        emit contents->itemActivated(found[0], 0);
        QCOMPARE(topic->documentTitle(), QStringLiteral("Drucken"));
        window->findChild<QAction*>(QStringLiteral("Home"))->trigger();
        QCOMPARE(topic->documentTitle(), QStringLiteral("Willkommen bei Tolvane Notizen"));
    }

    void otherCommandsDoNothing()
    {
        QVERIFY(!HtmlHelpA(nullptr, TOLHILFE_CHM, 0x0001, 0));
        QVERIFY(!HtmlHelpA(nullptr, nullptr, HH_HELP_CONTEXT, 2000));
        QCOMPARE(HelpWindows().size(), 0);
    }

    void unreadableFileIsReported_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("no help file") << QByteArray("ITSF, but nothing after it");
    }
    void unreadableFileIsReported()
    {
        QFETCH(QByteArray, content);
        const QString file = dir.filePath(QStringLiteral("kaputt.chm"));
        QFile::remove(file);
        if (!content.isEmpty()) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        QString text;
        ModalDriver::AnswerMessageBox(QStringLiteral("OK"), &text);
        QVERIFY(!HtmlHelpA(nullptr, QFile::encodeName(file).constData(), HH_HELP_CONTEXT, 2000));
        QCOMPARE(text, QStringLiteral("Die Hilfe-Datei \"%1\" kann nicht geöffnet werden.").arg(file));
        QCOMPARE(HelpWindows().size(), 0);
    }

    void damagedContextTable_data()
    {
        QTest::addColumn<int>("space");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::newRow("cut inside the length field") << 1 << 0 << 2;
        QTest::newRow("cut before the first whole pair") << 1 << 0 << 8;
        QTest::newRow("read from other data") << 1 << 20 << 120;
        QTest::newRow("outside its section") << 1 << 127 << 127;
        QTest::newRow("in the wrong section") << 0 << 100 << 100;
        QTest::newRow("empty") << 1 << 0 << 0;
    }
    void damagedContextTable()
    {
        QFETCH(int, space);
        QFETCH(int, start);
        QFETCH(int, length);

        QFile built(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(built.open(QIODevice::ReadOnly));
        QByteArray bytes = built.readAll();
        // The directory entry of #IVB: name length, name, then section, start and length as encoded
        // integers, each a single byte in this file.
        const qsizetype name = bytes.indexOf(QByteArray("\x05/#IVB", 6));
        QVERIFY(name > 0);
        qsizetype pos = name + 6;
        const qsizetype entry = pos;
        EncInt(bytes, pos), EncInt(bytes, pos), EncInt(bytes, pos);
        QCOMPARE(pos - entry, 3);
        bytes[entry] = char(space);
        bytes[entry + 1] = char(start);
        bytes[entry + 2] = char(length);

        const QString damaged = dir.filePath(QStringLiteral("%1.chm").arg(QTest::currentDataTag()));
        QFile out(damaged);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();

        for (int context : {2000, 1070}) {
            QVERIFY(HtmlHelpA(nullptr, QFile::encodeName(damaged).constData(), HH_HELP_CONTEXT, context));
            QCOMPARE(ShownTitle(), QStringLiteral("Willkommen bei Tolvane Notizen"));
        }
    }
};

QTEST_MAIN(TestHelpRuntime)
#include "tst_helpruntime.moc"
