// A note's own save path with the note's real font: text typed into a note window and formatted
// through its font dialog is saved, opened in a second note, and must come back run by run.
#include "GermanTranslation.h"
#include "ModalDriver.h"
#include "RichEditTestSupport.h"
#include "TRichEdit.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>

using namespace ModalDriver;

namespace {

void type(QWidget* widget, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::KeyAction::Click, widget, Qt::Key_unknown, c, Qt::NoModifier);
}

// Per run: alignment of its paragraph, its attributes against the note's base font, its text, and
// the pixel size it is drawn in.
QStringList runs(TRichEdit* edit)
{
    QStringList out;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        out << u"paragraph "_qs + describeBlock(b.blockFormat());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            QFont drawn = edit->document()->defaultFont();
            drawn = frag.charFormat().font().resolve(drawn);
            out << QStringLiteral("  [%1] %2 px=%3")
                       .arg(describeFormat(frag.charFormat(), edit->BaseFont()), frag.text())
                       .arg(QFontInfo(drawn).pixelSize());
        }
    }
    return out;
}

} // namespace

class TestNoteSave : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { loadGermanTranslation(*qApp); }
    void typedFormattedTextComesBackRunByRun();
    void outsideFileKeepsItsWordsThroughCtrlS();
};

void TestNoteSave::typedFormattedTextComesBackRunByRun()
{
    TForm1 frame;
    frame.show();
    TForm2* note = frame.Notes().first();
    TRichEdit* edit = note->RichEdit1;
    type(edit, u"Überschrift"_qs);
    QTest::keyClick(edit, Qt::Key_Return);
    type(edit, u"Grüße in der Schrift der Notiz, "_qs);
    // "Schrift" with a face and size of the user's choice for the next words.
    whenModal([](QWidget* modal) {
        modal->findChild<QLineEdit*>(QStringLiteral("face"))->setText(QStringLiteral("Arial"));
        modal->findChild<QLineEdit*>(QStringLiteral("size"))->setText(QStringLiteral("14"));
        modal->findChild<QComboBox*>(QStringLiteral("style"))->setCurrentIndex(2); // Fett
        Press(modal, QStringLiteral("OK"));
    });
    note->Font1->trigger();
    type(edit, u"fett in Arial"_qs);
    edit->SetSelection(0, 5);
    note->Zentriert1->trigger();
    const QStringList typed = runs(edit);
    // What the user sees: the note's text in 8 points, 11 pixels high.
    QVERIFY2(typed.at(1).startsWith(u"  [font=MS Sans Serif size=8] Überschrift px=11"_qs),
             qPrintable(typed.at(1)));
    QVERIFY2(typed.last().startsWith(u"  [font=Arial size=14 charset=0 bold] fett in Arial"_qs),
             qPrintable(typed.last()));

    const QString path = dir.filePath(u"notiz.rtf"_qs);
    note->DateiName = path;
    note->Speichern1Click();
    QVERIFY(!edit->Modified());
    const QByteArray saved = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY2(saved.contains("\\fs16 "), saved.constData());
    QVERIFY2(!saved.contains("\\fs24"), saved.constData());

    frame.Neu1Click();
    QCOMPARE(frame.Notes().size(), 2);
    TForm2* second = frame.Notes().first() == note ? frame.Notes().last() : frame.Notes().first();
    second->DateiLaden(path);
    QCOMPARE(runs(second->RichEdit1), typed);
}

// A file of another program with hidden text, a footnote, a table and a style sheet, opened in a
// note and saved with Ctrl+S: LibreOffice shows the same words in it before and after.
void TestNoteSave::outsideFileKeepsItsWordsThroughCtrlS()
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    const QString original = dir.filePath(u"original.rtf"_qs);
    const QString path = dir.filePath(u"bericht.rtf"_qs);
    QVERIFY(QFile::copy(QStringLiteral(FIXTURES_DIR "/mixed.rtf"), original));
    QVERIFY(QFile::copy(original, path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    TForm1 frame;
    frame.show();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    TForm2* note = frame.Notes().first();
    note->DateiLaden(path);
    QVERIFY(note->RichEdit1->toPlainText().contains(u"Bericht aus Word"_qs));
    QVERIFY(!note->RichEdit1->toPlainText().contains(u"geheimem"_qs)); // hidden
    QVERIFY(!note->RichEdit1->toPlainText().contains(u"Archiv"_qs));   // a footnote
    note->RichEdit1->setFocus();
    QCOMPARE(QApplication::focusWidget(), note->RichEdit1);
    note->RichEdit1->SetModified(true);
    QTest::keyClick(note->RichEdit1, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!note->RichEdit1->Modified());

    QProcess lo;
    lo.setWorkingDirectory(dir.path());
    lo.start(soffice, {u"-env:UserInstallation=file://"_qs + dir.filePath(u"profile"_qs), u"--headless"_qs,
                       u"--norestore"_qs, u"--convert-to"_qs, u"html:HTML (StarWriter)"_qs, u"--outdir"_qs,
                       dir.filePath(u"out"_qs), original, path});
    QVERIFY(lo.waitForFinished(150000));
    const auto words = [&](const QString& name) {
        QFile f(dir.filePath(u"out/"_qs + name + u".html"_qs));
        if (!f.open(QIODevice::ReadOnly))
            return QStringList();
        QString html = QString::fromUtf8(f.readAll());
        html.remove(QRegularExpression(u"<head>.*</head>"_qs, QRegularExpression::DotMatchesEverythingOption));
        html.replace(QRegularExpression(u"<[^>]*>"_qs), u" "_qs);
        QStringList out;
        static const QRegularExpression word(u"\\p{L}+|[0-9]+"_qs);
        for (auto it = word.globalMatch(QTextDocumentFragment::fromHtml(html).toPlainText()); it.hasNext();)
            out << it.next().captured();
        return out;
    };
    const QStringList before = words(u"original"_qs);
    QVERIFY(before.contains(u"geheimem"_qs) && before.contains(u"Archiv"_qs) && before.contains(u"Betrag"_qs));
    QCOMPARE(words(u"bericht"_qs), before);
}

QTEST_MAIN(TestNoteSave)
#include "tst_notesave.moc"
