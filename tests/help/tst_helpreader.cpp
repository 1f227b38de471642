// The .chm reader: context table, #SYSTEM, table of contents, and the built help file.
#include "ChmHelpFile.h"
#include "ChmTables.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray Le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

QByteArray Ivb(quint32 declared, const QList<QPair<quint32, quint32>>& pairs)
{
    QByteArray ivb = Le32(declared);
    for (const auto& [id, offset] : pairs)
        ivb += Le32(id) + Le32(offset);
    return ivb;
}

const QByteArray Strings("\0/a.htm\0/b.htm\0\0", 16);

} // namespace

using Topic = std::optional<QByteArray>;
Q_DECLARE_METATYPE(Topic)

class TestHelpReader : public QObject
{
    Q_OBJECT

private slots:
    void contextTable_data()
    {
        QTest::addColumn<QByteArray>("ivb");
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<quint32>("context");
        QTest::addColumn<Topic>("topic");

        const QList<QPair<quint32, quint32>> unsorted{{1070, 8}, {2000, 1}};
        QTest::newRow("unsorted pairs, the second one")
            << Ivb(16, unsorted) << Strings << 2000u << Topic("/a.htm");
        QTest::newRow("unsorted pairs, the first one")
            << Ivb(16, unsorted) << Strings << 1070u << Topic("/b.htm");
        QTest::newRow("context not in the table") << Ivb(16, unsorted) << Strings << 4711u << Topic();
        QTest::newRow("length claims more than there is")
            << Ivb(0xFFFFFFFF, unsorted) << Strings << 2000u << Topic("/a.htm");
        QTest::newRow("length shorter than the pairs") << Ivb(8, unsorted) << Strings << 2000u << Topic();
        QTest::newRow("second pair cut short")
            << Ivb(16, unsorted).left(4 + 8 + 5) << Strings << 2000u << Topic();
        QTest::newRow("only part of the length") << QByteArray("\x10\x00", 2) << Strings << 2000u << Topic();
        QTest::newRow("empty table") << QByteArray() << Strings << 2000u << Topic();
        QTest::newRow("offset past the strings") << Ivb(8, {{2000, 400}}) << Strings << 2000u << Topic();
        QTest::newRow("offset at the strings' end")
            << Ivb(8, {{2000, quint32(Strings.size())}}) << Strings << 2000u << Topic();
        QTest::newRow("offset with the sign bit")
            << Ivb(8, {{2000, 0x80000001}}) << Strings << 2000u << Topic();
        QTest::newRow("string without its NUL")
            << Ivb(8, {{2000, 1}}) << QByteArray("\0/a.htm", 7) << 2000u << Topic();
        QTest::newRow("no strings at all") << Ivb(8, {{2000, 1}}) << QByteArray() << 2000u << Topic();
        QTest::newRow("empty path, then a good pair")
            << Ivb(16, {{2000, 0}, {2000, 8}}) << Strings << 2000u << Topic("/b.htm");
    }
    void contextTable()
    {
        QFETCH(QByteArray, ivb);
        QFETCH(QByteArray, strings);
        QFETCH(quint32, context);
        QFETCH(Topic, topic);
        QCOMPARE(TopicForContext(ivb, strings, context), topic);
    }

    void systemRecords()
    {
        auto record = [](quint16 code, const QByteArray& value) {
            const QByteArray data = value + '\0';
            return QByteArray(1, char(code)) + '\0' + char(data.size()) + '\0' + data;
        };
        const QByteArray system = Le32(3) + record(9, "HHA Version 4.74") + record(2, "index.htm") +
                                  record(3, "Titel") + record(0, "Inhalt.hhc");
        ChmSystemInfo info = ParseSystem(system);
        QCOMPARE(info.DefaultTopic, QByteArray("index.htm"));
        QCOMPARE(info.Title, QByteArray("Titel"));
        QCOMPARE(info.ContentsFile, QByteArray("Inhalt.hhc"));

        // A record whose length runs past the end ends the reading; what came before stays.
        QByteArray cut = Le32(3) + record(2, "index.htm") + QByteArray("\x03\x00\xff\x00Tit", 7);
        info = ParseSystem(cut);
        QCOMPARE(info.DefaultTopic, QByteArray("index.htm"));
        QVERIFY(info.Title.isEmpty());
        QVERIFY(ParseSystem(QByteArray("\x03\x00", 2)).DefaultTopic.isEmpty());
    }

    void tableOfContents()
    {
        const QByteArray hhc = R"(<HTML><BODY><UL>
            <LI><OBJECT type="text/sitemap"><param name="Name" value="Erste &amp; Beste">
                <param name="Local" value="a.htm"></OBJECT>
            <UL><LI><object type="text/sitemap"><param name="Local" value="b.htm#x">
                <param name="Name" value='Unterseite'></object></UL>
            <LI><OBJECT type="text/sitemap"><param name="Name" value="Zweite"></OBJECT>
            </UL><OBJECT type="text/sitemap"><param name="Name" value="Ausserhalb"></OBJECT>)";
        const QList<SitemapEntry> entries = ParseSitemap(hhc);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].Name, QStringLiteral("Erste & Beste"));
        QCOMPARE(entries[0].Local, QStringLiteral("a.htm"));
        QCOMPARE(entries[0].Children.size(), 1);
        QCOMPARE(entries[0].Children[0].Name, QStringLiteral("Unterseite"));
        QCOMPARE(entries[0].Children[0].Local, QStringLiteral("b.htm#x"));
        QCOMPARE(entries[1].Name, QStringLiteral("Zweite"));
        QVERIFY(entries[1].Children.isEmpty());

        // Unbalanced lists lose nothing and crash nothing.
        QCOMPARE(ParseSitemap("</UL></UL><UL><UL><UL><LI><OBJECT type=\"text/sitemap\">"
                              "<param name=\"Name\" value=\"Tief\"></OBJECT>")
                     .size(),
                 1);
    }

    void windows1252Text()
    {
        QCOMPARE(DecodeHelpText("Gr\xfc\xdf\x65 \x80"), QStringLiteral("Grüße €"));
        QCOMPARE(DecodeHelpText("Grüße"), QStringLiteral("Grüße"));
    }

    void builtHelpFile()
    {
        auto help = ChmHelpFile::Open(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(help);
        QCOMPARE(help->Title(), QStringLiteral("Tolvane Notizen - Hilfe"));
        QCOMPARE(help->DefaultTopic(), QByteArray("/index.htm"));
        // The table holds the absolute paths of the machine that compiled the file.
        QCOMPARE(help->ContextTopic(2000), Topic("/notizfenster.htm"));
        QCOMPARE(help->ContextTopic(1070), Topic("/rahmenfenster.htm"));
        QCOMPARE(help->ContextTopic(0), Topic());
        QVERIFY(help->Contents().size() >= 4);
        QCOMPARE(help->Contents()[0].Local, QStringLiteral("index.htm"));
    }

    void topicPaths_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<Topic>("resolved");
        QTest::newRow("archive path") << QByteArray("/drucken.htm") << Topic("/drucken.htm");
        QTest::newRow("relative") << QByteArray("drucken.htm") << Topic("/drucken.htm");
        QTest::newRow("path of the building machine")
            << QByteArray("/home/bau/tolvane/help/drucken.htm") << Topic("/drucken.htm");
        QTest::newRow("Windows path")
            << QByteArray("C:\\Projekte\\Hilfe\\drucken.htm") << Topic("/drucken.htm");
        QTest::newRow("missing topic") << QByteArray("/home/bau/fehlt.htm") << Topic();
        QTest::newRow("folder only") << QByteArray("/home/bau/") << Topic();
        QTest::newRow("empty") << QByteArray() << Topic();
    }
    void topicPaths()
    {
        QFETCH(QByteArray, path);
        QFETCH(Topic, resolved);
        auto help = ChmHelpFile::Open(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(help);
        QCOMPARE(help->Resolve(path), resolved);
    }

    void notAHelpFile()
    {
        QTemporaryDir dir;
        QVERIFY(!ChmHelpFile::Open(dir.filePath(QStringLiteral("fehlt.chm"))));
        QVERIFY(!ChmHelpFile::Open(dir.path()));
        QFile text(dir.filePath(QStringLiteral("text.chm")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("ITSF but nothing more");
        text.close();
        QVERIFY(!ChmHelpFile::Open(text.fileName()));
    }
};

QTEST_MAIN(TestHelpReader)
#include "tst_helpreader.moc"
