// The help requests of the frame and its notes, as a recording fake runtime receives them.
#include "FakeRuntime.h"
#include "HelpSetup.h"
#include "TApplication.h"
#include "TRichEdit.h"
#include "Unit1.h"
#include "Unit2.h"
#include "hh_funcs.h"

#include <QAction>
#include <QMdiArea>
#include <QtTest>

#include <memory>

using FakeRuntime::Call;

class TestHelpHook : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> frame;

    QString helpFile() const { return ProgrammPfad + QStringLiteral("/Hilfe/TolHilfe.chm"); }
    QList<Call> calls() const { return FakeRuntime::Calls("5.0"); }

private slots:
    void initTestCase()
    {
        // The probe runs once; the fake stands in for the runtime beside the program.
        QVERIFY(probeHtmlHelpFrom(FakeRuntime::Path("5.0")).Installed);
    }
    void init()
    {
        frame = std::make_unique<TForm1>();
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        FakeRuntime::Reset("5.0");
    }
    void cleanup() { frame.reset(); }

    void helpCommandInTwoNotes()
    {
        frame->Neu1Click();
        const QList<TForm2*> notes = frame->Notes();
        QCOMPARE(notes.size(), 2);
        notes[0]->Hilfe1->trigger();
        notes[1]->Hilfe1->trigger();
        const Call expected{false, helpFile(), 15, 2000};
        QCOMPARE(calls(), (QList<Call>{expected, expected}));
        QVERIFY(QFileInfo(expected.File).isFile());
    }

    void f1OnTheFrame()
    {
        frame->activateWindow();
        frame->setFocus();
        QTest::keyClick(frame.get(), Qt::Key_F1);
        QCOMPARE(calls(), (QList<Call>{{false, helpFile(), 15, 1070}}));
        // Through a child of the frame that is no note, up to the frame.
        QTest::keyClick(frame->MdiArea, Qt::Key_F1);
        QCOMPARE(calls().size(), 2);
        QCOMPARE(calls().last().Data, std::uintptr_t(1070));
    }

    void f1InANoteDoesNothing()
    {
        TForm2* note = frame->Notes().first();
        note->RichEdit1->setFocus();
        QTest::keyClick(note->RichEdit1, Qt::Key_F1);
        QTest::keyClick(note, Qt::Key_F1);
        if (QWidget* focus = QApplication::focusWidget())
            QTest::keyClick(focus, Qt::Key_F1);
        QCOMPARE(calls(), QList<Call>());
        // F1 is not typed into the note either.
        QVERIFY(note->RichEdit1->toPlainText().isEmpty());
    }

    void frameDestructionClosesAll()
    {
        frame->Notes().first()->Hilfe1->trigger();
        FakeRuntime::Reset("5.0");
        frame.reset();
        const Call closeAll{false, QString(), 18, 0};
        // Once by the shut-down, once more as the hook is freed.
        QCOMPARE(calls(), (QList<Call>{closeAll, closeAll}));
        QVERIFY(!HilfeSystem);
        QVERIFY(!Application->OnHelp);
    }
};

QTEST_MAIN(TestHelpHook)
#include "tst_helphook.moc"
