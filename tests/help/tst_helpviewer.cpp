// The help window: index, search, contents that follow the topic, printing, other code pages, and
// hostile help files (local files named by topics, deep nesting) compiled by chmcmd for each case.
#include "ChmHelpFile.h"
#include "HelpWindow.h"
#include "ModalDriver.h"

#include <QBuffer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Compiles files (name → bytes) in dir into dir/test.chm; options go to the project's [OPTIONS].
QString Compile(const QTemporaryDir& dir, const QMap<QString, QByteArray>& files, const QByteArray& options)
{
    // Options go between the fixed settings and [FILES]; the file names are listed in the map's
    // sorted key order.
    QByteArray project =
        "[OPTIONS]\nCompiled file=test.chm\nDisplay compile progress=No\n" + options + "\n[FILES]\n";
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(dir.filePath(it.key()));
        // Any write or compile failure returns an empty string, which every caller checks with
        // isEmpty.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(it.value());
        project += it.key().toUtf8() + '\n';
    }
    QFile hhp(dir.filePath(QStringLiteral("test.hhp")));
    if (!hhp.open(QIODevice::WriteOnly))
        return {};
    hhp.write(project);
    hhp.close();
    QProcess chmcmd;
    chmcmd.setWorkingDirectory(dir.path());
    // chmcmd runs inside dir, so the project's relative file names resolve there.
    chmcmd.start(QStringLiteral(CHMCMD),
                 {QStringLiteral("--verbosity"), QStringLiteral("0"), QStringLiteral("test.hhp")});
    // The compile gets 60 s; a nonzero exit code also counts as failure.
    if (!chmcmd.waitForFinished(60000) || chmcmd.exitCode() != 0)
        return {};
    return dir.filePath(QStringLiteral("test.chm"));
}

// Returns null when the file cannot be opened; otherwise the shown window is owned by the returned
// pointer, so delete-on-close is turned off.
std::unique_ptr<HelpWindow> openWindow(const QString& fileName)
{
    auto help = ChmHelpFile::Open(fileName);
    if (!help)
        return nullptr;
    auto window = std::make_unique<HelpWindow>(std::move(help), fileName);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    return window;
}

QTextBrowser* Topic(HelpWindow& window)
{
    return window.findChild<QTextBrowser*>(QStringLiteral("Topic"));
}

// Lays the shown topic out and paints it, which is when pictures are asked for.
void Render(HelpWindow& window)
{
    QCoreApplication::processEvents();
    // Grabbing paints the viewport into a pixmap; events are processed before so that layout is
    // pending work and after so that loads queued by painting are finished.
    Topic(window)->viewport()->grab();
    QCoreApplication::processEvents();
}

// Counts the item's ancestors: a top-level item has depth 0, and its child has depth 1.
int treeDepth(QTreeWidgetItem* item)
{
    int depth = 0;
    for (; item->parent(); item = item->parent())
        ++depth;
    return depth;
}

// A minimal page whose title becomes the browser's documentTitle.
QByteArray Page(const QByteArray& title, const QByteArray& body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

// For example, repeat("../", 30) gives 90 bytes that climb thirty folders.
QByteArray repeat(const QByteArray& text, int count)
{
    QByteArray out;
    out.reserve(text.size() * count);
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

} // namespace

class TestHelpViewer : public QObject
{
    Q_OBJECT
    QTemporaryDir m_nestedDir;
    // Path of the nested-pages file, compiled by the first row of deeplyNestedTopics and reused by
    // the others; m_nestedDir keeps it on disk while the test object lives.
    QString m_nested;

private slots:
    void indexOfTheHelpFile()
    {
        auto window = openWindow(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(window);
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("Tabs"));
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Inhalt"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Index"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Suchen"));
        tabs->setCurrentIndex(1);

        // Typing the beginning of a keyword selects it, umlauts written either way; Enter shows it.
        auto* text = window->findChild<QLineEdit*>(QStringLiteral("IndexText"));
        auto* list = window->findChild<QTreeWidget*>(QStringLiteral("IndexList"));
        // The same keyword must be found whether Ü is written as "ue", as "Ü" or as "U".
        for (const QString& typed : {QStringLiteral("ueberschr"), QStringLiteral("Übersch"), QStringLiteral("Uberschr")}) {
            text->clear();
            QTest::keyClicks(text, typed);
            QVERIFY(list->currentItem());
            QCOMPARE(list->currentItem()->text(0), QStringLiteral("Überschreibmodus"));
        }
        QTest::keyClick(text, Qt::Key_Return);
        // Enter shows the keyword's target, both its page and its anchor.
        QCOMPARE(Topic(*window)->source().path(), QStringLiteral("/notizfenster.htm"));
        QCOMPARE(Topic(*window)->source().fragment(), QStringLiteral("tasten"));

        // The keys are grouped below "Tasten".
        const auto keys = list->findItems(QStringLiteral("Tasten"), Qt::MatchExactly);
        QCOMPARE(keys.size(), 1);
        QStringList names;
        for (int i = 0; i < keys[0]->childCount(); ++i)
            names << keys[0]->child(i)->text(0);
        QVERIFY(names.contains(QStringLiteral("Einfg")));
        QVERIFY(names.contains(QStringLiteral("Strg+C")));
    }

    void searchOfTheHelpFile_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("found");
        const QString notes = QStringLiteral("Das Notizfenster und seine Befehle");
        // An empty found column means that the search must list no topic.
        QTest::newRow("umlaut") << QStringLiteral("Überschreiben") << notes;
        QTest::newRow("umlaut as two letters") << QStringLiteral("ueberschreiben") << notes;
        QTest::newRow("umlaut without its dots")
            << QStringLiteral("Druckereinrichtung gewahlt") << QStringLiteral("Drucken");
        QTest::newRow("sharp s as ss, any case") << QStringLiteral("SCHLIESSEN Esc") << notes;
        // Each word occurs somewhere, but no single topic holds both, so there is no result.
        QTest::newRow("every word must occur") << QStringLiteral("Kontextmenü Druckvorgang") << QString();
        QTest::newRow("nothing") << QStringLiteral("Xylophon") << QString();
    }
    void searchOfTheHelpFile()
    {
        QFETCH(QString, words);
        QFETCH(QString, found);
        auto window = openWindow(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(window);
        auto* text = window->findChild<QLineEdit*>(QStringLiteral("SearchText"));
        auto* results = window->findChild<QListWidget*>(QStringLiteral("SearchResults"));
        auto* status = window->findChild<QLabel*>(QStringLiteral("SearchStatus"));
        text->setText(words);
        window->findChild<QPushButton*>(QStringLiteral("SearchButton"))->click();
        // With no result, the list is empty and the status says so.
        if (found.isEmpty()) {
            QCOMPARE(results->count(), 0);
            QCOMPARE(status->text(), QStringLiteral("Keine Themen gefunden."));
            return;
        }
        const auto items = results->findItems(found, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        // The status uses the singular form for exactly one topic and the plural for any other
        // count.
        QCOMPARE(status->text(), results->count() == 1
                                     ? QStringLiteral("1 Thema gefunden.")
                                     : QStringLiteral("%1 Themen gefunden.").arg(results->count()));
        // A click on the item's centre opens its topic.
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                          results->visualItemRect(items[0]).center());
        QCOMPARE(Topic(*window)->documentTitle(), found);
    }

    void contentsFollowTheTopic()
    {
        auto window = openWindow(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(window);
        auto* contents = window->findChild<QTreeWidget*>(QStringLiteral("Contents"));
        // A small file shows its contents expanded.
        QTreeWidgetItem* notes =
            contents->findItems(QStringLiteral("Das Notizfenster und seine Befehle"), Qt::MatchExactly)[0];
        // Only the first match is taken, so exactly one such entry is assumed.
        QVERIFY(notes->isExpanded());

        window->showContext(1070);
        QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Das Rahmenfenster"));
        // The fragment selects the contents entry for that anchor.
        window->showTopic("/notizfenster.htm#zeichen");
        QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Menü Zeichen"));
        // A link inside the topic moves the selection as well, also to a topic without its own anchor entry.
        window->showTopic("/notizfenster.htm#tabelle");
        QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Das Notizfenster und seine Befehle"));
        window->showTopic("/dateien.htm");
        QCOMPARE(contents->currentItem()->text(0), QStringLiteral("Dateien und das RTF-Format"));
        // A click on an entry opens its page and leaves that entry selected.
        QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualItemRect(notes).center());
        QCOMPARE(Topic(*window)->source().path(), QStringLiteral("/notizfenster.htm"));
        QCOMPARE(contents->currentItem(), notes);
    }

    void printsTheShownTopic()
    {
        auto window = openWindow(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(window);
        window->showContext(1070);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("thema.pdf"));
        // Printing to a PDF lets the printed text be read back with pdftotext.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(window->printTopic(&printer));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY(printed.contains(QStringLiteral("Das Rahmenfenster")));
        QVERIFY(printed.contains(QStringLiteral("Notizfenster anordnen")));

        // The toolbar's "Drucken" asks first, in the print dialog.
        QString title;
        // The callback is given the modal widget; rejecting the print dialog ends the action
        // without printing, and any other modal widget is simply closed.
        ModalDriver::whenModal([&title](QWidget* modal) {
            title = modal->windowTitle();
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        });
        window->findChild<QAction*>(QStringLiteral("Print"))->trigger();
        QCOMPARE(title, QStringLiteral("Thema drucken"));

        // The job is named after the topic (CUPS lists it by that name).
        QString job;
        // The second run reads the document name from the printer the dialog was opened with,
        // before closing it.
        ModalDriver::whenModal([&job](QWidget* modal) {
            if (auto* dialog = qobject_cast<QPrintDialog*>(modal))
                job = dialog->printer()->docName();
            modal->close();
        });
        window->findChild<QAction*>(QStringLiteral("Print"))->trigger();
        QCOMPARE(job, QStringLiteral("Das Rahmenfenster"));
    }

    // A click on the "Index" or "Suchen" tab leaves the keys with that page's text field.
    void tabsTakeTheKeys()
    {
        auto window = openWindow(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("Tabs"));
        auto* bar = tabs->tabBar();
        // Search is clicked before Index; after each click, keys typed into the focus widget must
        // land in that page's field.
        for (const auto& [page, field] : {std::pair{2, "SearchText"}, std::pair{1, "IndexText"}}) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
            QCOMPARE(tabs->currentIndex(), page);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Drucken"));
            QCOMPARE(window->findChild<QLineEdit*>(QLatin1String(field))->text(), QStringLiteral("Drucken"));
        }
    }

    // A link into another help file names that file beside this one; a link into this file stays here.
    void linksIntoOtherFiles()
    {
        auto window = openWindow(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(window);
        // Each emission carries the other file's full path and the topic inside it.
        QSignalSpy other(window.get(), &HelpWindow::OtherFileLinked);
        const QString folder = QFileInfo(QStringLiteral(TOLHILFE_CHM)).absolutePath();
        // The relative name is resolved against the folder of the file now open.
        emit Topic(*window)->anchorClicked(QUrl(QStringLiteral("ms-its:Andere.chm::/a.htm#b")));
        QCOMPARE(other.size(), 1);
        QCOMPARE(other[0][0].toString(), folder + QStringLiteral("/Andere.chm"));
        QCOMPARE(other[0][1].toByteArray(), QByteArray("/a.htm#b"));
        // A link that names the open file is shown here, and no further signal is emitted.
        emit Topic(*window)->anchorClicked(QUrl(QStringLiteral("mk:@MSITStore:TolHilfe.chm::/drucken.htm")));
        QCOMPARE(other.size(), 1);
        QCOMPARE(Topic(*window)->source().path(), QStringLiteral("/drucken.htm"));
    }

    // Pages too big for Qt to lay out in one go are shown as text in parts, linked to each other.
    void bigPagesInParts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("last");
        // 30,000 paragraphs in one page, and a table of 3,000 rows in the other.
        QByteArray lines;
        for (int i = 0; i < 30000; ++i)
            lines += "<p>Zeile " + QByteArray::number(i) + "</p>\n";
        QTest::newRow("long page") << lines << QStringLiteral("Zeile 29999");
        QByteArray table = "<table>";
        for (int i = 0; i < 3000; ++i)
            table += "<tr><td>Zelle " + QByteArray::number(i) + "</td></tr>";
        QTest::newRow("many cells") << table + "</table>" << QStringLiteral("Zelle 2999");
    }
    void bigPagesInParts()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, last);
        QTemporaryDir dir;
        const QString file = Compile(dir, {{QStringLiteral("gross.htm"), Page("Gross", body)}}, "Default topic=gross.htm\n");
        QVERIFY(!file.isEmpty());
        auto window = openWindow(file);
        QVERIFY(window);
        window->showTopic("/gross.htm");
        auto* topic = Topic(*window);
        // The header of each part, for example "Teil 1 von 3"; its two numbers are read below.
        const QRegularExpression part(QStringLiteral("Teil (\\d+) von (\\d+)"));
        auto match = part.match(topic->toPlainText());
        QVERIFY2(match.hasMatch(), qPrintable(topic->toPlainText().left(200)));
        QCOMPARE(match.captured(1), QStringLiteral("1"));
        QCOMPARE(topic->documentTitle(), QStringLiteral("Gross"));
        const int parts = match.captured(2).toInt();
        // There is more than one part exactly when the body is longer than
        // ChmBrowser::MaxPageChars.
        QCOMPARE(parts > 1, body.size() > ChmBrowser::MaxPageChars);
        // Following "Nächster Teil" to the end reaches the page's last line.
        for (int i = 2; i <= parts; ++i) {
            const QString html = topic->toHtml();
            // The link to part i ends in teil=i; toHtml writes & as &amp;, which is turned back
            // before the URL is emitted.
            const QRegularExpression next(QStringLiteral("href=\"([^\"]*teil=%1)\"").arg(i));
            const auto link = next.match(html);
            QVERIFY(link.hasMatch());
            emit topic->anchorClicked(QUrl(link.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))));
            QCOMPARE(part.match(topic->toPlainText()).captured(1), QString::number(i));
        }
        QVERIFY(topic->toPlainText().contains(last));
        // The source path stays the page's own path across all parts.
        QCOMPARE(topic->source().path(), QStringLiteral("/gross.htm"));
    }

    // A help file in another language's code page, its pages declaring nothing.
    void otherCodePage()
    {
        QTemporaryDir dir;
        const QByteArray privet("\xcf\xf0\xe8\xe2\xe5\xf2"); // "Привет" in Windows-1251
        const QString file =
            Compile(dir,
                    {{QStringLiteral("a.htm"), Page(privet, "<p>" + privet + " \xec\xe8\xf0</p>")},
                     {QStringLiteral("b.htm"),
                      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                      "charset=utf-8\"><title>B</title></head><body>\xd0\x94\xd0\xb0</body></html>"},
                     {QStringLiteral("toc.hhc"),
                      "<ul><li><object type=\"text/sitemap\"><param name=\"Name\" value=\"" + privet +
                          "\"><param name=\"Local\" value=\"a.htm\"></object></ul>"}},
                    "Contents file=toc.hhc\nDefault topic=a.htm\nLanguage=0x419\nTitle=" + privet + "\n");
        QVERIFY(!file.isEmpty());
        auto window = openWindow(file);
        QVERIFY(window);
        // The title comes from the project's Title option and is decoded in the same way as the
        // page.
        QCOMPARE(window->windowTitle(), QStringLiteral("Привет"));
        auto* contents = window->findChild<QTreeWidget*>(QStringLiteral("Contents"));
        QCOMPARE(contents->topLevelItem(0)->text(0), QStringLiteral("Привет"));
        window->showTopic("/a.htm");
        QCOMPARE(Topic(*window)->toPlainText(), QStringLiteral("Привет мир"));
        // A page's own declaration wins over the file's language.
        window->showTopic("/b.htm");
        QCOMPARE(Topic(*window)->toPlainText(), QStringLiteral("Да"));
    }

    // Topics naming files outside the archive open none of them: not a picture, not a style sheet, and
    // not a FIFO, which would hang the viewer.
    void topicsReadNothingOutsideTheArchive()
    {
        QTemporaryDir watched;
        QTemporaryDir dir;
        const QString fifo = watched.filePath(QStringLiteral("fifo"));
        // Opening a FIFO to read blocks until a writer opens it, which is what would hang the
        // viewer.
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString picture = watched.filePath(QStringLiteral("bild.png"));
        const QString css = watched.filePath(QStringLiteral("stil.css"));
        {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(picture));
            QFile sheet(css);
            QVERIFY(sheet.open(QIODevice::WriteOnly));
            sheet.write("body { color: red; }");
        }
        const QByteArray dirPath = QFile::encodeName(watched.path());
        // Thirty "../" climb to the root from any folder the archive's topic is in; the watched
        // path then follows without its leading slash.
        const QByteArray up = repeat("../", 30);
        // The page names the watched files in every form: file URL, absolute path, climbing
        // relative path, FIFO, a reference into another archive, a table background and a CSS
        // background image, besides the archive's own and a missing picture.
        const QByteArray body = "<p>Text</p><img src=\"file://" + dirPath + "/bild.png\"><img src=\"" +
                                dirPath +
                                "/bild.png\">"
                                "<img src=\"" +
                                up + dirPath.mid(1) + "/bild.png\"><img src=\"file://" + dirPath +
                                "/fifo\">"
                                "<img src=\"" +
                                dirPath +
                                "/fifo\"><img src=\"eigen.png\"><img src=\"fehlt.png\">"
                                "<img src=\"mk:@MSITStore:" +
                                dirPath +
                                "/x.chm::/bild.png\">"
                                "<table background=\"" +
                                dirPath + "/bild.png\"><tr><td style=\"background-image: url(" + dirPath +
                                "/fifo)\">x</td></tr></table>";
        // A 2×2 blue PNG stored in the archive as eigen.png; its pixel is compared after
        // rendering.
        QImage own(2, 2, QImage::Format_RGB32);
        own.fill(Qt::blue);
        QByteArray ownPng;
        {
            QBuffer buffer(&ownPng);
            buffer.open(QIODevice::WriteOnly);
            own.save(&buffer, "PNG");
        }
        const QString file =
            Compile(dir,
                    {{QStringLiteral("a.htm"),
                      "<html><head><title>A</title><link rel=\"stylesheet\" href=\"file://" + dirPath +
                          "/stil.css\"><link rel=\"stylesheet\" href=\"" + dirPath +
                          "/stil.css\"><link rel=\"stylesheet\" "
                          "href=\"" +
                          dirPath + "/fifo\"></head><body>" + body + "</body></html>"},
                     {QStringLiteral("eigen.png"), ownPng}},
                    "Default topic=a.htm\n");
        QVERIFY(!file.isEmpty());

        // The watch is added only after the files were written, so any queued event comes from the
        // viewer opening or reading something in that folder.
        const int notify = inotify_init1(IN_NONBLOCK);
        QVERIFY(notify >= 0);
        QVERIFY(inotify_add_watch(notify, dirPath.constData(), IN_OPEN | IN_ACCESS) >= 0);
        // A reader blocked on the FIFO is found by a writer that does not block; it then gets its end.
        std::atomic<bool> done{false};
        std::atomic<bool> fifoOpened{false};
        // A non-blocking open of a FIFO for writing fails unless a reader has it open, so a
        // success proves the viewer opened it; closing at once ends that reader's read.
        std::thread guard([&] {
            while (!done) {
                const int fd = open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    fifoOpened = true;
                    close(fd);
                }
                // Retries every 5 ms until the window is gone.
                usleep(5000);
            }
        });
        {
            // The window lives in this scope, so it is destroyed before the guard stops.
            auto window = openWindow(file);
            QVERIFY(window);
            window->showTopic("/a.htm");
            Render(*window);
            QCOMPARE(Topic(*window)->documentTitle(), QStringLiteral("A"));
            // The archive's own picture is shown.
            QCOMPARE(Topic(*window)
                         ->document()
                         ->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("eigen.png")))
                         .value<QImage>()
                         .pixelColor(0, 0),
                     QColor(Qt::blue));
        }
        done = true;
        guard.join();
        char events[4096];
        // The descriptor is non-blocking, so read returns -1 when no event was queued.
        const ssize_t read = ::read(notify, events, sizeof events);
        close(notify);
        QVERIFY(!fifoOpened);
        QCOMPARE(read, ssize_t(-1)); // no event: nothing in the folder was opened or read
    }

    // Pages nested too deeply for Qt's layout are shown as their text; ordinary nesting stays as it is.
    void deeplyNestedTopics_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("asText");
        // asText says whether the page must be replaced by its text with the "zu tief
        // verschachtelt" note.
        QTest::newRow("tables 40 deep") << QStringLiteral("/tabellen.htm") << true;
        QTest::newRow("div 20,000 deep") << QStringLiteral("/div.htm") << true;
        QTest::newRow("lists 20,000 deep") << QStringLiteral("/listen.htm") << true;
        QTest::newRow("unclosed fonts") << QStringLiteral("/schriften.htm") << true;
        QTest::newRow("rows without start tags: a table of Qt's each") << QStringLiteral("/zeilen.htm") << true;
        QTest::newRow("tables 4 deep") << QStringLiteral("/tabellen4.htm") << false;
        // 500 rows of unclosed cells and 2,000 unclosed list items must still be shown as HTML.
        QTest::newRow("many unclosed paragraphs, cells and items") << QStringLiteral("/offen.htm") << false;
    }
    void deeplyNestedTopics()
    {
        QFETCH(QString, page);
        QFETCH(bool, asText);
        // One file holds every page: compiling is slow.
        if (m_nested.isEmpty()) {
            m_nested = Compile(
                m_nestedDir,
                {{QStringLiteral("tabellen.htm"),
                  Page("Verschachtelt", repeat("<table><tr><td>", 40) + "Tiefe")},
                 {QStringLiteral("div.htm"), Page("Verschachtelt", repeat("<div>", 20000) + "Tiefe")},
                 {QStringLiteral("listen.htm"), Page("Verschachtelt", repeat("<ul><li>", 20000) + "Tiefe")},
                 {QStringLiteral("schriften.htm"),
                  Page("Verschachtelt", repeat("<font size=2>", 20000) + "Tiefe")},
                 {QStringLiteral("zeilen.htm"),
                  Page("Verschachtelt",
                       repeat("<table>" + repeat("tr><td>Befehl</td><td>Wirkung</td></tr>>", 6), 3) + "Tiefe")},
                 {QStringLiteral("tabellen4.htm"),
                  Page("Verschachtelt", repeat("<table><tr><td>", 4) + "Tiefe")},
                 {QStringLiteral("offen.htm"),
                  Page("Verschachtelt", "<table>" + repeat("<tr><td>a<td>b", 500) + "</table><ul>" +
                                            repeat("<li><p>Punkt", 2000) + "</ul><p>Tiefe")}},
                "Default topic=tabellen4.htm\n");
        }
        QVERIFY(!m_nested.isEmpty());
        auto window = openWindow(m_nested);
        QVERIFY(window);
        window->showTopic(page.toUtf8());
        Render(*window);
        const QString text = Topic(*window)->toPlainText();
        QCOMPARE(Topic(*window)->documentTitle(), QStringLiteral("Verschachtelt"));
        QVERIFY(text.contains(QStringLiteral("Tiefe")));
        // The note appears exactly for the pages shown as text.
        QCOMPARE(text.contains(QStringLiteral("zu tief verschachtelt")), asText);
    }

    // Contents nested 5,000 deep (the reader's test goes to 100,000): the window opens, its tree stops
    // nesting at a sane depth, and it closes again. Large contents start collapsed.
    void deepAndLargeContents()
    {
        QTemporaryDir dir;
        // Every entry is named T and points to a.htm.
        const QByteArray entry = "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"T\">"
                                 "<param name=\"Local\" value=\"a.htm\"></object>";
        // Not named as the project's contents (chmcmd itself would not survive it): the viewer finds it.
        const QString file = Compile(dir,
                                     {{QStringLiteral("a.htm"), Page("A", "a")},
                                      {QStringLiteral("tief.hhc"), repeat("<ul>" + entry, 5000)},
                                      {QStringLiteral("tief.hhk"), repeat("<ul>" + entry, 5000)}},
                                     "Default topic=a.htm\n");
        QVERIFY(!file.isEmpty());
        {
            auto window = openWindow(file);
            QVERIFY(window);
            for (const char* name : {"Contents", "IndexList"}) {
                auto* tree = window->findChild<QTreeWidget*>(QLatin1String(name));
                int items = 0;
                int deepest = 0;
                for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                    ++items;
                    deepest = std::max(deepest, treeDepth(*it));
                }
                // All 5,000 entries are kept, yet none sits deeper than MaxTreeDepth.
                QCOMPARE(items, 5000);
                QCOMPARE(deepest, HelpWindow::MaxTreeDepth);
            }
            window->showTopic("/a.htm");
            Render(*window);
            auto* contents = window->findChild<QTreeWidget*>(QStringLiteral("Contents"));
            // The first entry names a.htm, so the top-level item becomes current.
            QCOMPARE(contents->currentItem(), contents->topLevelItem(0));
            QVERIFY(!contents->topLevelItem(0)->isExpanded());
            // Every entry names the same topic: the one clicked stays chosen.
            contents->topLevelItem(0)->setExpanded(true);
            QTreeWidgetItem* child = contents->topLevelItem(0)->child(0);
            QTest::mouseClick(contents->viewport(), Qt::LeftButton, {},
                              contents->visualItemRect(child).center());
            // The clicked child stays current, although the top-level entry names the same topic.
            QCOMPARE(contents->currentItem(), child);
        }
    }
};

QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"
