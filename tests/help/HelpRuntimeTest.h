#pragma once

// The set-up of the tests that go through the real help runtime beside the test program: a folder of
// the test's own, the trace the help program writes into it, and requests as the editor makes them.

#include "HelpProgramTrace.h"
#include "hh.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class HelpRuntimeTest : public QObject
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<HelpProgramTrace> trace;

    // In initTestCase, before the help program first starts (it takes the trace's path at its start).
    void startTrace()
    {
        trace = std::make_unique<HelpProgramTrace>(dir.filePath(QStringLiteral("trace.txt")));
    }
};

// Asks for the topic of file at context. Returns at once: the help program shows the topic later.
inline void requestHelp(const QString& file, quint32 context)
{
    QVERIFY(!HtmlHelpA(nullptr, QFile::encodeName(file).constData(), HH_HELP_CONTEXT, context));
}
