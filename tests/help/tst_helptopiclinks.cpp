// The help window on the built TolHilfe.chm, as the help program shows it: links, style sheets,
// pictures, history and the contents.
#include "ChmHelpFile.h"
#include "HelpWindow.h"

#include <QAction>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

class TestHelpTopicLinks : public QObject
{
    Q_OBJECT

private slots:
    void linksStyleSheetsAndHistory()
    {
        // Open gives a null pointer when the file cannot be read, which the next line checks; the
        // window then takes ownership of the file.
        auto help = ChmHelpFile::Open(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(help);
        HelpWindow window(std::move(help), QStringLiteral(TOLHILFE_CHM));
        // The window lives on the stack, so closing it must not delete it as well.
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // Context 2000 maps to the notes topic whose title is checked below.
        window.showContext(2000);
        window.show();
        auto* topic = window.findChild<QTextBrowser*>(QStringLiteral("Topic"));
        QVERIFY(topic);
        QCOMPARE(topic->documentTitle(), QStringLiteral("Das Notizfenster und seine Befehle"));
        // A relative URL is resolved inside the archive, next to the shown topic.
        const QString css =
            topic->loadResource(QTextDocument::StyleSheetResource, QUrl(QStringLiteral("hilfe.css")))
                .toString();
        QVERIFY(css.contains(QStringLiteral("table.befehle")));
        const QVariant picture =
            topic->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bilder/notiz.png")));
        QCOMPARE(picture.value<QImage>().size(), QSize(32, 32));

        // Emitting the signal directly stands in for a user's click on a link.
        emit topic->anchorClicked(QUrl(QStringLiteral("dateien.htm")));
        QCOMPARE(topic->documentTitle(), QStringLiteral("Dateien und das RTF-Format"));
        // Back returns to the topic shown before the link was followed.
        window.findChild<QAction*>(QStringLiteral("Back"))->trigger();
        QCOMPARE(topic->documentTitle(), QStringLiteral("Das Notizfenster und seine Befehle"));

        auto* contents = window.findChild<QTreeWidget*>(QStringLiteral("Contents"));
        QVERIFY(contents);
        const auto found =
            contents->findItems(QStringLiteral("Drucken"), Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(found.size(), 1);
        emit contents->itemActivated(found[0], 0);
        QCOMPARE(topic->documentTitle(), QStringLiteral("Drucken"));
        // Find and replace, with the keys that have no menu item.
        const auto search = contents->findItems(QStringLiteral("Suchen und Ersetzen"), Qt::MatchExactly);
        QCOMPARE(search.size(), 1);
        // The search is not recursive, so the item found is a top-level entry of the contents
        // tree.
        emit search[0]->treeWidget()->itemActivated(search[0], 0);
        QCOMPARE(topic->documentTitle(), QStringLiteral("Suchen und Ersetzen"));
        // Each key's name must appear in the topic's plain text; the failure message names the
        // missing key.
        for (const char* key : {"Strg+F", "Strg+H", "F3", "Strg+Y", "Strg+W", "Strg+Q"})
            QVERIFY2(topic->toPlainText().contains(QLatin1String(key)), key);
        window.findChild<QAction*>(QStringLiteral("Home"))->trigger();
        QCOMPARE(topic->documentTitle(), QStringLiteral("Willkommen bei Tolvane Notizen"));
    }
};

QTEST_MAIN(TestHelpTopicLinks)
#include "tst_helptopiclinks.moc"
