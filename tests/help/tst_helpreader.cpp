// The .chm reader: context table, #SYSTEM, sitemaps, text encodings, and the built help file.
#include "ChmHelpFile.h"
#include "ChmTables.h"
#include "HelpRequest.h"

#include <QProcess>
#include <QStringDecoder>
#include <QtEndian>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes value as four little-endian bytes, the order the parsers under test read; le32(0x419)
// gives 19 04 00 00.
QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (8 * i));
    return bytes;
}

// Builds a context table as the tests feed it: a 32-bit byte length, which may disagree with the
// data on purpose, then an id and a string offset for each pair; Ivb(16, {{1070, 8}, {2000, 1}})
// is 4 + 2 * 8 = 20 bytes.
QByteArray Ivb(quint32 declared, const QList<QPair<quint32, quint32>>& pairs)
{
    QByteArray ivb = le32(declared);
    for (const auto& [id, offset] : pairs)
        ivb += le32(id) + le32(offset);
    return ivb;
}

// The explicit size keeps the embedded NULs: offset 0 is an empty string, "/a.htm" starts at 1 and
// "/b.htm" at 8, and the last NUL sits at 15.
const QByteArray Strings("\0/a.htm\0/b.htm\0\0", 16);

} // namespace

using Topic = std::optional<QByteArray>;
// Registers the optional topic so that it can be a QTest data column and be compared with
// QCOMPARE.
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

        // The ids are out of order, so the lookup has to search the whole table rather than rely
        // on sorted pairs; 2000 points at offset 1 ("/a.htm") and 1070 at offset 8 ("/b.htm").
        const QList<QPair<quint32, quint32>> unsorted{{1070, 8}, {2000, 1}};
        QTest::newRow("unsorted pairs, the second one")
            << Ivb(16, unsorted) << Strings << 2000u << Topic("/a.htm");
        QTest::newRow("unsorted pairs, the first one")
            << Ivb(16, unsorted) << Strings << 1070u << Topic("/b.htm");
        QTest::newRow("context not in the table") << Ivb(16, unsorted) << Strings << 4711u << Topic();
        // A declared length far beyond the data still yields the pairs that are actually present,
        // so 2000 is found.
        QTest::newRow("length claims more than there is")
            << Ivb(0xFFFFFFFF, unsorted) << Strings << 2000u << Topic("/a.htm");
        // A declared length of 8 covers only the first pair, {1070, 8}, so the second pair is
        // ignored although its bytes are there.
        QTest::newRow("length shorter than the pairs") << Ivb(8, unsorted) << Strings << 2000u << Topic();
        // Keeps the 4 length bytes, the whole first pair and 5 of the second pair's 8 bytes, so
        // the partial pair must not be read.
        QTest::newRow("second pair cut short")
            << Ivb(16, unsorted).left(4 + 8 + 5) << Strings << 2000u << Topic();
        // Two bytes cannot hold the 32-bit length, so nothing is read.
        QTest::newRow("only part of the length") << QByteArray("\x10\x00", 2) << Strings << 2000u << Topic();
        QTest::newRow("empty table") << QByteArray() << Strings << 2000u << Topic();
        // An offset at or past the end of the strings, or one that turns negative when read as
        // signed, gives no topic.
        QTest::newRow("offset past the strings") << Ivb(8, {{2000, 400}}) << Strings << 2000u << Topic();
        QTest::newRow("offset at the strings' end")
            << Ivb(8, {{2000, quint32(Strings.size())}}) << Strings << 2000u << Topic();
        QTest::newRow("offset with the sign bit")
            << Ivb(8, {{2000, 0x80000001}}) << Strings << 2000u << Topic();
        // The strings end before the path's terminating NUL, so the path is not taken as complete.
        QTest::newRow("string without its NUL")
            << Ivb(8, {{2000, 1}}) << QByteArray("\0/a.htm", 7) << 2000u << Topic();
        QTest::newRow("no strings at all") << Ivb(8, {{2000, 1}}) << QByteArray() << 2000u << Topic();
        // Offset 0 reads an empty path, and the lookup passes over it to the next pair with the
        // same id.
        QTest::newRow("empty path, then a good pair")
            << Ivb(16, {{2000, 0}, {2000, 8}}) << Strings << 2000u << Topic("/b.htm");
    }
    void contextTable()
    {
        QFETCH(QByteArray, ivb);
        QFETCH(QByteArray, strings);
        QFETCH(quint32, context);
        QFETCH(Topic, topic);
        QCOMPARE(topicForContext(ivb, strings, context), topic);
    }

    void systemRecords()
    {
        // Builds one #SYSTEM record: a 16-bit code, the 16-bit length of the NUL-terminated value,
        // then the value; char(data.size()) only holds lengths below 256, which every value here
        // keeps to.
        auto record = [](quint16 code, const QByteArray& value) {
            const QByteArray data = value + '\0';
            return QByteArray(1, char(code)) + '\0' + char(data.size()) + '\0' + data;
        };
        // After the 32-bit version field, records with codes 2, 3, 0 and 1 fill the default topic,
        // the title, the contents file and the index file, and the raw code-4 record carries 8
        // bytes whose first 32 bits are the LCID 0x419.
        const QByteArray system = le32(3) + record(9, "HHA Version 4.74") + record(2, "index.htm") +
                                  record(3, "Titel") + record(0, "Inhalt.hhc") + record(1, "Index.hhk") +
                                  QByteArray("\x04\x00\x08\x00", 4) + le32(0x419) + le32(0);
        ChmSystemInfo info = parseSystem(system);
        QCOMPARE(info.defaultTopic, QByteArray("index.htm"));
        QCOMPARE(info.Title, QByteArray("Titel"));
        QCOMPARE(info.ContentsFile, QByteArray("Inhalt.hhc"));
        QCOMPARE(info.IndexFile, QByteArray("Index.hhk"));
        QCOMPARE(info.Lcid, 0x419u);
        // A language record too short for its LCID gives none.
        QCOMPARE(parseSystem(le32(3) + QByteArray("\x04\x00\x02\x00\x19\x04", 6)).Lcid, 0u);

        // A record whose length runs past the end ends the reading; what came before stays.
        QByteArray cut = le32(3) + record(2, "index.htm") + QByteArray("\x03\x00\xff\x00Tit", 7);
        info = parseSystem(cut);
        QCOMPARE(info.defaultTopic, QByteArray("index.htm"));
        QVERIFY(info.Title.isEmpty());
        // Two bytes are too few for the version field, so no record is read.
        QVERIFY(parseSystem(QByteArray("\x03\x00", 2)).defaultTopic.isEmpty());
    }

    void sitemap()
    {
        // Covers entity decoding (&amp;, a numeric and a named umlaut), lowercase tags, the Local
        // param before Name, single-quoted values and an entry with no Local; the object after the
        // outer list closes is not among the three entries expected.
        const QByteArray hhc = R"(<HTML><BODY><UL>
            <LI><OBJECT type="text/sitemap"><param name="Name" value="Erste &amp; Beste &#252;&uuml;">
                <param name="Local" value="a.htm"></OBJECT>
            <UL><LI><object type="text/sitemap"><param name="Local" value="b.htm#x">
                <param name="Name" value='Unterseite'></object></UL>
            <LI><OBJECT type="text/sitemap"><param name="Name" value="Zweite"></OBJECT>
            </UL><OBJECT type="text/sitemap"><param name="Name" value="Ausserhalb"></OBJECT>)";
        const QList<SitemapEntry> entries = parseSitemap(hhc);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].Name, QStringLiteral("Erste & Beste üü"));
        QCOMPARE(entries[0].Local, QStringLiteral("a.htm"));
        QCOMPARE(entries[0].Depth, 0);
        QCOMPARE(entries[1].Name, QStringLiteral("Unterseite"));
        QCOMPARE(entries[1].Local, QStringLiteral("b.htm#x"));
        QCOMPARE(entries[1].Depth, 1);
        QCOMPARE(entries[2].Name, QStringLiteral("Zweite"));
        // Zweite is back at depth 0 because the inner list closed before it.
        QCOMPARE(entries[2].Depth, 0);

        // Unbalanced lists lose nothing and crash nothing; a list opened before its first entry
        // continues that list.
        const QList<SitemapEntry> odd =
            parseSitemap("</UL></UL><UL><UL><UL><LI><OBJECT type=\"text/sitemap\">"
                         "<param name=\"Name\" value=\"Tief\"></OBJECT>");
        // Stray closing tags are ignored, and the three lists opened before any entry count as a
        // single level, so the entry sits at depth 0.
        QCOMPARE(odd.size(), 1);
        QCOMPARE(odd[0].Depth, 0);

        // Nested as deep as a hostile file likes: read without recursion, and freed without it.
        constexpr int depth = 100000;
        // Each of the 100,000 entries opens one more list and none is closed, so entry i has depth
        // i and the last one has depth 99,999.
        QByteArray deep = "<ul>";
        for (int i = 0; i < depth; ++i)
            deep += "<li><object type=\"text/sitemap\"><param name=\"Name\" value=\"T\"></object><ul>";
        const QList<SitemapEntry> nested = parseSitemap(deep);
        QCOMPARE(nested.size(), depth);
        QCOMPARE(nested.last().Depth, depth - 1);
    }

    void encodings_data()
    {
        // A UTF-8 byte-order mark beats the file's code page, a known meta charset beats it too,
        // and with neither of them and no code page, valid UTF-8 is tried before Windows-1252.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("fileEncoding");
        QTest::addColumn<QString>("text");
        const QByteArray cyrillic("\xcf\xf0\xe8\xe2\xe5\xf2"); // "Привет" in Windows-1251
        QTest::newRow("file's code page, no meta") << cyrillic << QByteArray("windows-1251") << u"Привет"_qs;
        QTest::newRow("meta charset wins over the file's code page")
            << "<head><meta charset=\"windows-1251\"></head>" + cyrillic << QByteArray("windows-1252")
            << u"<head><meta charset=\"windows-1251\"></head>Привет"_qs;
        QTest::newRow("http-equiv meta")
            << "<HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Windows-1251\"></HEAD>" +
                   cyrillic
            << QByteArray()
            << u"<HEAD><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=Windows-1251\"></HEAD>Привет"_qs;
        // iso-8859-1 is read as Windows-1252, so the byte 0x80 becomes the euro sign rather than a
        // control character.
        QTest::newRow("Latin-1 meta means Windows-1252") << QByteArray("<meta charset=iso-8859-1>\x80")
                                                         << QByteArray() << u"<meta charset=iso-8859-1>€"_qs;
        // A charset name that the decoder does not know falls back to the file's code page.
        QTest::newRow("unknown meta: the file's code page")
            << "<meta charset=\"x-keine\">" + cyrillic << QByteArray("windows-1251")
            << u"<meta charset=\"x-keine\">Привет"_qs;
        QTest::newRow("UTF-8 mark wins")
            << QByteArray("\xef\xbb\xbfGr\xc3\xbc\xc3\x9f\x65") << QByteArray("windows-1252") << u"Grüße"_qs;
        QTest::newRow("nothing declared: valid UTF-8")
            << QByteArray("Gr\xc3\xbc\xc3\x9f\x65") << QByteArray() << u"Grüße"_qs;
        // 0xFC followed by 0xDF is not valid UTF-8, so the whole text is read as Windows-1252 and
        // ü, ß and € each come from a single byte.
        QTest::newRow("nothing declared: else Windows-1252")
            << QByteArray("Gr\xfc\xdf\x65 \x80") << QByteArray() << u"Grüße €"_qs;
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, fileEncoding);
        QFETCH(QString, text);
        QCOMPARE(decodeHelpText(bytes, fileEncoding), text);
    }

    // Texts over a megabyte are decoded in pieces: characters across a piece's end stay whole, and
    // a stray byte still makes the text Windows-1252.
    void longTexts()
    {
        // A piece is 1 MiB. The four start offsets move the two-, three- and four-byte characters
        // so that the end of the first piece falls inside ü, between ü and €, inside €, or before
        // all of them.
        const qsizetype piece = qsizetype(1) << 20;
        for (qsizetype before : {piece - 1, piece - 2, piece - 3, piece}) {
            const QByteArray utf8 = QByteArray(before, 'a') + "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80" + QByteArray(piece, 'b');
            QCOMPARE(decodeHelpText(utf8), QString::fromUtf8(utf8));
            // A stray 0xFC goes half a megabyte into the second piece, after the first piece has
            // already decoded as valid UTF-8; getting one character per byte shows that the whole
            // text, the multibyte characters included, was then read as Windows-1252.
            QByteArray stray = utf8;
            stray[piece + piece / 2] = char(0xFC);
            const QString text = decodeHelpText(stray);
            QCOMPARE(text.size(), stray.size());
            QCOMPARE(text[piece + piece / 2], QChar(u'ü'));
        }
    }

    void languages()
    {
        QCOMPARE(encodingForLcid(0x407), QByteArray("windows-1252"));
        QCOMPARE(encodingForLcid(0x419), QByteArray("windows-1251"));
        QCOMPARE(encodingForLcid(0x415), QByteArray("windows-1250"));
        QCOMPARE(encodingForLcid(0x804), QByteArray("GBK"));
        QCOMPARE(encodingForLcid(0x404), QByteArray("Big5"));
        QCOMPARE(encodingForLcid(0x411), QByteArray("Shift_JIS"));
        // LCID 0 names no code page.
        QCOMPARE(encodingForLcid(0), QByteArray());
        // Every code page named for a language is one that the viewer can decode.
        for (quint32 lcid = 0; lcid < 0x10000; lcid += 0x1) {
            const QByteArray name = encodingForLcid(lcid);
            if (!name.isEmpty())
                QVERIFY2(QStringDecoder(name.constData()).isValid(), name.constData());
        }
    }

    // Read back, every page and sitemap decodes as the file declares it, and the file's
    // language declares the same code page, so other viewers show the umlauts as well.
    void builtHelpFileDeclaresItsEncoding()
    {
        auto help = ChmHelpFile::Open(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(help);
        // Both the LCID 0x407 in #SYSTEM and the encoding the reader reports must come to
        // Windows-1252, the code page that encodingForLcid gives for 0x407.
        QCOMPARE(parseSystem(help->Read("/#SYSTEM").value_or(QByteArray())).Lcid, 0x407u);
        QCOMPARE(help->Encoding(), QByteArray("windows-1252"));
        QList<QByteArray> files = help->Pages();
        QVERIFY(files.size() >= 5);
        // The contents and index sitemaps are checked along with the pages.
        files << "/Inhalt.hhc"
              << "/Index.hhk";
        int umlauts = 0;
        for (const QByteArray& path : files) {
            const QByteArray bytes = help->Read(path).value_or(QByteArray());
            QVERIFY2(!bytes.isEmpty(), path.constData());
            QCOMPARE(declaredCharset(bytes).toLower(), QByteArray("windows-1252"));
            QStringDecoder declared("windows-1252");
            const QString text = declared.decode(bytes);
            QVERIFY(!declared.hasError());
            // UTF-8 read as Windows-1252 shows as "Ã¼"; a stray byte as U+FFFD.
            QVERIFY2(!text.contains(u'Ã') && !text.contains(QChar::ReplacementCharacter), path.constData());
            // More than 50 umlauts across all files makes sure the checks ran on text that really
            // uses them, not on plain ASCII that any single-byte encoding would pass.
            umlauts += int(text.count(u'ä') + text.count(u'ö') + text.count(u'ü') + text.count(u'Ü'));
        }
        QVERIFY(umlauts > 50);
        // The fourth contents entry is a sub-entry whose name holds an umlaut, so the sitemap has
        // to decode in the same code page.
        QCOMPARE(help->Contents()[3].Name, QStringLiteral("Menü Datei"));
        QCOMPARE(help->Contents()[3].Depth, 1);
    }

    void builtHelpFileIndex()
    {
        auto help = ChmHelpFile::Open(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(help);
        QStringList names;
        for (const SitemapEntry& entry : help->Index()) {
            names << entry.Name;
            if (!entry.Local.isEmpty()) {
                const QByteArray local = entry.Local.toUtf8();
                // An index target may carry a fragment, and only the part before '#' has to
                // resolve to a file in the archive.
                QVERIFY2(help->Resolve(local.split('#').first()), local.constData());
            }
        }
        for (const char* name : {"Einfg", "Entf", "Strg+C", "Überschreibmodus", "Öffnen", "Speichern unter",
                                 "Drucken", "Zeilenumbruch", "Alles auswählen"})
            QVERIFY2(names.contains(QString::fromUtf8(name)), name);
    }

    void builtHelpFileCarriesNoBuildPath()
    {
        auto help = ChmHelpFile::Open(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(help);
        const QByteArray strings = help->Read("/#STRINGS").value_or(QByteArray());
        QVERIFY(strings.contains("notizfenster.htm"));
        // SOURCE_DIR and BINARY_DIR are the checkout and build folders compiled into the test, and
        // the string table must hold neither of them.
        QVERIFY(!strings.contains(SOURCE_DIR));
        QVERIFY(!strings.contains(BINARY_DIR));
        // The table does hold the fixed folder /tmp/tolvane-notizen-hilfe/, so the recorded paths
        // point there.
        QVERIFY(strings.contains("/tmp/tolvane-notizen-hilfe/"));
    }

    void builtHelpFile()
    {
        auto help = ChmHelpFile::Open(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(help);
        QCOMPARE(help->Title(), QStringLiteral("Tolvane Notizen - Hilfe"));
        QCOMPARE(help->defaultTopic(), QByteArray("/index.htm"));
        // The table holds the absolute paths of the machine that compiled the file.
        QCOMPARE(help->contextTopic(2000), Topic("/notizfenster.htm"));
        QCOMPARE(help->contextTopic(1070), Topic("/rahmenfenster.htm"));
        // Context 0 is not in the table.
        QCOMPARE(help->contextTopic(0), Topic());
        QVERIFY(help->Contents().size() >= 4);
        // The first contents entry keeps its relative Local, without the leading slash that
        // archive paths have.
        QCOMPARE(help->Contents()[0].Local, QStringLiteral("index.htm"));
    }

    void topicPaths_data()
    {
        // The rows expect only the last path component to count, after '/' or '\\'; a missing
        // name, a trailing separator or an empty path gives no topic.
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
        QByteArray deep;
        // 200,000 repeats of "/o" make a 400,000-byte folder prefix, and the final name must still
        // be found or refused.
        for (int i = 0; i < 200000; ++i)
            deep += "/o";
        QTest::newRow("200,000 folders") << deep + "/drucken.htm" << Topic("/drucken.htm");
        QTest::newRow("200,000 folders, missing topic") << deep + "/fehlt.htm" << Topic();
    }
    void topicPaths()
    {
        QFETCH(QByteArray, path);
        QFETCH(Topic, resolved);
        auto help = ChmHelpFile::Open(QStringLiteral(TOLHILFE_CHM));
        QVERIFY(help);
        QCOMPARE(help->Resolve(path), resolved);
    }

    // A file whose directory spans many listing chunks (chmcmd writes 4 KiB chunks): every page is
    // listed, in the order of the directory, and reads back whole.
    void multiChunkDirectory()
    {
        // Builds a help file with chmcmd in a temporary folder; the long names and 530 pages are
        // meant to spread the directory over more than four listing chunks, which the ITSP check
        // below confirms.
        QTemporaryDir dir;
        constexpr int PageCount = 530;
        QByteArray project = "[OPTIONS]\nCompiled file=viele.chm\nDefault topic=seite-mit-langem-namen-0000.htm\n"
                             "Language=0x407\nTitle=Viele Seiten\n\n[FILES]\n";
        for (int i = 0; i < PageCount; ++i) {
            const QByteArray name = "seite-mit-langem-namen-" + QByteArray::number(i).rightJustified(4, '0') + ".htm";
            QFile page(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(page.open(QIODevice::WriteOnly));
            // Bodies carry 0 to 1,800 filler bytes, cycling every seven pages, so the pages differ
            // in size and in their place in the compressed stream.
            page.write("<html><head><title>Seite " + QByteArray::number(i) + "</title></head><body><p>wort" +
                       QByteArray::number(i) + " " + QByteArray(i % 7 * 300, 'x') + "</p></body></html>");
            project += name + '\n';
        }
        QFile hhp(dir.filePath(QStringLiteral("viele.hhp")));
        QVERIFY(hhp.open(QIODevice::WriteOnly));
        hhp.write(project);
        hhp.close();
        QProcess chmcmd;
        chmcmd.setWorkingDirectory(dir.path());
        chmcmd.start(QStringLiteral(CHMCMD), {QStringLiteral("--verbosity"), QStringLiteral("0"), hhp.fileName()});
        // Waits up to two minutes for chmcmd and requires exit code 0, so a failed build stops the
        // test here instead of testing a missing file.
        QVERIFY(chmcmd.waitForFinished(120000));
        QCOMPARE(chmcmd.exitCode(), 0);

        const QString file = dir.filePath(QStringLiteral("viele.chm"));
        QFile raw(file);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        // Header section 1 ("ITSP"): the number of directory chunks at 0x2C.
        const qsizetype itsp = bytes.indexOf("ITSP");
        QVERIFY(itsp > 0);
        // qFromLittleEndian reads the field straight from the byte array at whatever alignment it
        // has.
        const quint32 chunks = qFromLittleEndian<quint32>(bytes.constData() + itsp + 0x2C);
        QVERIFY2(chunks > 4, QByteArray::number(chunks).constData());

        auto help = ChmHelpFile::Open(file);
        QVERIFY(help);
        const QList<QByteArray> pages = help->Pages();
        // Exactly 530 pages, in the order the project listed them, each read back up to its
        // closing tag.
        QCOMPARE(pages.size(), PageCount);
        for (int i = 0; i < PageCount; ++i) {
            const QByteArray name = "/seite-mit-langem-namen-" + QByteArray::number(i).rightJustified(4, '0') + ".htm";
            QCOMPARE(pages[i], name);
            const QByteArray page = help->Read(name).value_or(QByteArray());
            QVERIFY2(page.contains("<p>wort" + QByteArray::number(i) + " "), name.constData());
            QVERIFY(page.endsWith("</html>"));
        }
        // Backwards through the compressed section, then a lookup ignoring case.
        QVERIFY(help->Read(pages.first()).value_or(QByteArray()).contains("wort0 "));
        QVERIFY(help->Contains("/SEITE-MIT-LANGEM-NAMEN-0529.HTM"));
    }

    void requestFileName_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("file");
        // A path that already ends in .chm stays whole despite any '>' in its folders; a '>main'
        // or a bare '>' after a .chm name is cut off; a '>' after a name without .chm stays part
        // of the file; and a request that is only a window gives an empty file name.
        QTest::newRow("file") << QByteArray("/a/Hilfe.chm") << QByteArray("/a/Hilfe.chm");
        QTest::newRow("window") << QByteArray("/a/Hilfe.chm>main") << QByteArray("/a/Hilfe.chm");
        QTest::newRow("upper case") << QByteArray("/a/HILFE.CHM>main") << QByteArray("/a/HILFE.CHM");
        QTest::newRow("'>' in a folder") << QByteArray("/a>b/Hilfe.chm") << QByteArray("/a>b/Hilfe.chm");
        QTest::newRow("'>' in a folder, window")
            << QByteArray("/a>b/x.chm>c/Hilfe.chm>main") << QByteArray("/a>b/x.chm>c/Hilfe.chm");
        QTest::newRow("folder named like a file") << QByteArray("/a/x.chm>y/Hilfe.chm") << QByteArray("/a/x.chm>y/Hilfe.chm");
        QTest::newRow("empty window") << QByteArray("Hilfe.chm>") << QByteArray("Hilfe.chm");
        QTest::newRow("no .chm") << QByteArray("/a/Hilfe>main") << QByteArray("/a/Hilfe>main");
        QTest::newRow("window only") << QByteArray(">main") << QByteArray();
    }
    void requestFileName()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, file);
        QCOMPARE(helpFileOfRequest(request), file);
    }

    // Damaged files the fuzzer found (kept as its seeds): each is read to its end, every page tried.
    // Among them directories whose chunks point at each other, which kept libmspack searching for ever.
    void damagedFilesEnd_data()
    {
        QTest::addColumn<QString>("path");
        const QDir seeds(QStringLiteral(SOURCE_DIR "/tools/fuzz/seeds/fuzz_chmfile"));
        const QStringList names = seeds.entryList({QStringLiteral("*.chm")}, QDir::Files, QDir::Name);
        // Fails the data step if the cycle seed is missing, so the test cannot pass on an empty or
        // moved folder.
        QVERIFY(names.contains(QStringLiteral("directory-cycle-1.chm")));
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << seeds.filePath(name);
    }
    void damagedFilesEnd()
    {
        QFETCH(QString, path);
        const auto help = ChmHelpFile::Open(path);
        // A file that the reader refuses passes; the test only requires that opening and reading
        // return.
        if (!help)
            return;
        // The results are dropped, because finishing every read, the default topic included, is
        // the whole check.
        for (const QByteArray& page : help->Pages())
            help->Read(page);
        help->Read(help->defaultTopic());
    }

    void notAHelpFile()
    {
        QTemporaryDir dir;
        // A missing file and a folder both fail to open.
        QVERIFY(!ChmHelpFile::Open(dir.filePath(QStringLiteral("fehlt.chm"))));
        QVERIFY(!ChmHelpFile::Open(dir.path()));
        QFile text(dir.filePath(QStringLiteral("text.chm")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The signature alone, with no header behind it, is not enough to open the file.
        text.write("ITSF but nothing more");
        text.close();
        QVERIFY(!ChmHelpFile::Open(text.fileName()));
    }
};

QTEST_MAIN(TestHelpReader)
#include "tst_helpreader.moc"
