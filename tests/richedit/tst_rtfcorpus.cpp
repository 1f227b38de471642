// Real RTF files written by other programs (corpus/, see its README.md for origin and licences):
// every file loads as a note loads it, and the text matches the reference text of the project the
// file comes from, compared without white space. Each remaining difference is judged below.
#include "RichEditTestSupport.h"
#include "TRichEdit.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QXmlStreamReader>

#include <array>
#include <QtTest>

namespace {

const QString corpus = QStringLiteral(CORPUS_DIR);

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString withoutSpace(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (!c.isSpace() && c != QChar::LineSeparator)
            out.append(c);
    return out;
}

// The text of RTF Parser Kit's event dump: the characters outside the font and colour tables and
// outside optional destinations, a paragraph per \par.
QString xmlText(const QByteArray& xml)
{
    static const QStringList skipped{u"fonttbl"_qs, u"colortbl"_qs, u"stylesheet"_qs, u"info"_qs,
                                     u"fldinst"_qs};
    QXmlStreamReader r(xml);
    QString text;
    QList<bool> skip{false};
    bool groupStart = false;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"group") {
            skip.append(skip.last());
            groupStart = true;
        } else if (r.isEndElement() && r.name() == u"group") {
            skip.removeLast();
        } else if (r.isStartElement() && r.name() == u"command") {
            const auto name = r.attributes().value(QLatin1String("name"));
            if (groupStart && (skipped.contains(name.toString()) ||
                               r.attributes().value(QLatin1String("optional")) == u"true"))
                skip.last() = true;
            if (!skip.last() && name == u"par")
                text += QLatin1Char('\n');
            groupStart = false;
        } else if (r.isStartElement() && r.name() == u"chars") {
            const QString chars = r.readElementText();
            if (!skip.last())
                text += chars;
            groupStart = false;
        }
    }
    return r.hasError() ? QString() : text;
}

QString htmlText(const QByteArray& html)
{
    QString s = QString::fromUtf8(html);
    s.remove(QRegularExpression(u"<[^>]*>"_qs));
    return QTextDocumentFragment::fromHtml(s).toPlainText(); // resolves the entities
}

// The strings of a pandoc native dump (Str "..."), Haskell escapes resolved.
QString nativeText(const QByteArray& native)
{
    static const QRegularExpression str(u"Str \"((?:[^\"\\\\]|\\\\.)*)\""_qs);
    QString out;
    for (auto it = str.globalMatch(QString::fromUtf8(native)); it.hasNext();) {
        const QString s = it.next().captured(1);
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] != u'\\' || i + 1 >= s.size()) {
                out += s[i];
                continue;
            }
            qsizetype j = i + 1;
            while (j < s.size() && s[j].isDigit())
                ++j;
            if (j > i + 1) {
                out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(s.mid(i + 1, j - i - 1).toUInt())}.data(), 1);
                i = j - 1;
            } else if (s[i + 1] != u'&') {
                out += s[++i];
            } else {
                ++i;
            }
        }
        out += u' ';
    }
    return out;
}

// The text of a kept piece of RTF: its escapes and Unicode characters, without control words.
QString keptText(QString rtf)
{
    static const QRegularExpression unicode(u"\\\\u(-?[0-9]+) \\?"_qs);
    for (auto m = unicode.match(rtf); m.hasMatch(); m = unicode.match(rtf, m.capturedStart() + 1))
        rtf.replace(m.capturedStart(), m.capturedLength(), QChar(char16_t(m.captured(1).toInt())));
    rtf.replace(QRegularExpression(u"\\\\(par|tab|line)(?![a-z]) ?"_qs), u" "_qs);
    rtf.remove(QRegularExpression(u"\\\\[a-z]+-?[0-9]* ?"_qs));
    rtf.remove(QRegularExpression(u"(?<!\\\\)[{}]"_qs));
    rtf.replace(QRegularExpression(u"\\\\(.)"_qs), u"\\1"_qs);
    return rtf;
}

// The text of a document with the text of its hidden pieces and footnotes where they stand.
QString textWithKept(const QTextDocument& doc)
{
    QString out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.hasProperty(KeptRtfProperty))
                out += keptText(f.stringProperty(KeptRtfProperty));
            out += it.fragment().text();
        }
        if (b.blockFormat().hasProperty(KeptRtfProperty))
            out += keptText(b.blockFormat().stringProperty(KeptRtfProperty));
        out += u'\n';
    }
    return out;
}

QString letters(const QString& s)
{
    QString out;
    for (QChar c : s)
        if (c.isLetter())
            out += c;
    return out;
}

// Loads as a note does: RTF, else plain text. Returns whether the file was taken as RTF.
bool load(TRichEdit& edit, const QByteArray& bytes)
{
    if (edit.LoadRtf(bytes))
        return true;
    edit.LoadPlainText(bytes);
    return false;
}

// Characters of needle appear in haystack in order.
bool isSubsequence(const QString& needle, const QString& haystack)
{
    qsizetype h = 0;
    for (QChar c : needle) {
        h = haystack.indexOf(c, h);
        if (h < 0)
            return false;
        ++h;
    }
    return true;
}

} // namespace

class TestRtfCorpus : public QObject
{
    Q_OBJECT
private slots:
    void everyFileLoads();
    void textMatchesReference_data();
    void textMatchesReference();
    void savedFilesKeepEveryWord();
};

void TestRtfCorpus::everyFileLoads()
{
    // Every file is read as RTF, also those that end with one closing brace more than they opened
    // (striprtf/rtf/ansicpg1250.rtf, striprtf/rtf/sample_3.rtf): the document ends with its group.
    int files = 0;
    QDirIterator it(corpus, {u"*.rtf"_qs}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(corpus).relativeFilePath(path);
        TRichEdit edit;
        const bool rtf = load(edit, readFile(path));
        QVERIFY2(rtf, qPrintable(name));
        QVERIFY2(edit.GetTextLen() > 0 || name.contains(u"simplepng"_qs), qPrintable(name));
        ++files;
    }
    QVERIFY(files >= 60);
}

void TestRtfCorpus::textMatchesReference_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("mode"); // equal | prefix | subsequence

    QDirIterator it(corpus, {u"*.rtf"_qs}, QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << QDir(corpus).relativeFilePath(it.next());
    files.sort();
    for (const QString& file : files) {
        const QString path = corpus + QLatin1Char('/') + file;
        QString reference;
        QString mode = u"equal"_qs;
        if (file.startsWith(u"striprtf/"_qs)) {
            const QByteArray txt =
                readFile(QString(path).replace(u"/rtf/"_qs, u"/text/"_qs).replace(u".rtf"_qs, u".txt"_qs));
            if (txt.isEmpty())
                continue;
            reference = QString::fromUtf8(txt);
            // striprtf writes the target of a hyperlink after its text; an editor shows the text only.
            reference.remove(QRegularExpression(u"\\(\"[^\"]*\"\\)"_qs));
        } else if (file.startsWith(u"rtfjs/"_qs)) {
            reference = htmlText(readFile(QFileInfo(path).absolutePath() + u"/expected.html"_qs));
        } else if (file.startsWith(u"pandoc/"_qs)) {
            // pandoc's reading of the file; its lists number themselves and its notes stand inline.
            reference = nativeText(readFile(QString(path).replace(u".rtf"_qs, u".native"_qs)));
            mode = u"letters"_qs;
        } else if (file.startsWith(u"striprtf-r/"_qs)) {
            reference = QString::fromUtf8(readFile(QString(path).replace(u".rtf"_qs, u".ans"_qs)));
            if (reference.isEmpty())
                continue; // no reference text; read and saved in savedFilesKeepEveryWord
        } else if (file.startsWith(u"rtfparserkit/raw/"_qs)) {
            continue; // raw token dumps: destinations and symbols are not interpreted there
        } else if (QFile::exists(QString(path).replace(u".rtf"_qs, u".txt"_qs))) {
            reference = QString::fromUtf8(readFile(QString(path).replace(u".rtf"_qs, u".txt"_qs)));
        } else {
            reference = xmlText(readFile(QString(path).replace(u".rtf"_qs, u".xml"_qs)));
            // That dump of the Mac Japanese (10001) file is not well-formed XML; its one text run is this.
            if (file.endsWith(u"test10001Encoding.rtf"_qs))
                reference = u"お読みください"_qs;
        }
        if (file.endsWith(u"testGitHubIssue6.rtf"_qs))
            reference.remove(
                QRegularExpression(u"^\\s*\\."_qs)); // the page header's text; headers are skipped
        if (file == u"rtfjs/sample/source.rtf"_qs)
            reference.replace(u"a bit of hidden"_qs,
                              u"a bit of "_qs); // rtf.js shows \v hidden text; it is hidden
        // The lists' bullet \'b7 in Symbol (in import-image a font named Symbol without its
        // character set), which rtf.js reads as Windows-1252 and Symbol draws as •.
        if (file == u"rtfjs/sample/source.rtf"_qs || file == u"rtfjs/import-image/source.rtf"_qs)
            reference.replace(u'·', u'•');
        if (file.startsWith(u"rtfjs/wmf"_qs))
            mode = u"subsequence"_qs; // rtf.js adds the text of drawing objects (text boxes), which we skip
        if (file == u"striprtf/rtf/encoding.rtf"_qs)
            mode = u"prefix"_qs; // the file holds a second RTF document after the first; a reader stops at
                                 // the end
        QTest::newRow(qPrintable(file)) << file << reference << mode;
    }
}

void TestRtfCorpus::textMatchesReference()
{
    QFETCH(QString, file);
    QFETCH(QString, reference);
    QFETCH(QString, mode);
    QVERIFY2(!reference.isEmpty() || file.contains(u"simplepng"_qs), "no reference text");
    TRichEdit edit;
    QVERIFY(load(edit, readFile(corpus + QLatin1Char('/') + file)));
    QString mine = mode == u"letters"_qs ? textWithKept(*edit.document()) : documentText(*edit.document());
    QString theirs = reference;
    mine.remove(QChar::ObjectReplacementCharacter); // a picture: the reference texts have nothing for it
    if (file.startsWith(u"striprtf/"_qs)) {
        // striprtf ends table cells with '|', we with a tab; '|' in the text itself goes the same way.
        mine.remove(QLatin1Char('|'));
        theirs.remove(QLatin1Char('|'));
    }
    if (file.startsWith(u"rtfjs/wmf"_qs))
        mine.remove(u"Error! No table of contents entries found."_qs); // a field result; rtf.js drops it
    if (file == u"striprtf/rtf/encoding.rtf"_qs && theirs.startsWith(u'*'))
        theirs.remove(0, 1); // "{*\generator" lacks its backslash: striprtf shows the star, we skip the group
    if (file.endsWith(u"test10001Encoding.rtf"_qs))
        mine.remove(u"\u2022\t"_qs); // a list item without its mark as text: the mark is made from its level
    mine = withoutSpace(mine);
    theirs = withoutSpace(theirs);
    if (mode == u"letters"_qs)
        QCOMPARE(letters(mine), letters(theirs));
    else if (mode == u"prefix"_qs)
        QVERIFY2(theirs.startsWith(mine), qPrintable(mine.left(200)));
    else if (mode == u"subsequence"_qs)
        QVERIFY2(mine.size() > theirs.size() / 2 && isSubsequence(mine, theirs), qPrintable(mine.left(200)));
    else
        QCOMPARE(mine, theirs);
}

// Every file opened and saved as a note: the save reads back to the same text with the same hidden
// pieces and footnotes, and saves to the same bytes again.
void TestRtfCorpus::savedFilesKeepEveryWord()
{
    QDirIterator it(corpus, {u"*.rtf"_qs}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(corpus).relativeFilePath(path);
        TRichEdit edit;
        QVERIFY(load(edit, readFile(path)));
        const QByteArray saved = edit.SaveRtf();
        TRichEdit again;
        QVERIFY2(again.LoadRtf(saved), qPrintable(name));
        QCOMPARE(textWithKept(*again.document()), textWithKept(*edit.document()));
        QVERIFY2(again.SaveRtf() == saved, qPrintable(name));
    }
}

QTEST_MAIN(TestRtfCorpus)
#include "tst_rtfcorpus.moc"
