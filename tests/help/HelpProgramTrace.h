#pragma once

// What the help program did, read from the trace file it writes when TOLVANE_HELP_TRACE names one,
// and the runtime's error boxes in the calling process.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QStringList>
#include <QTest>

#include <optional>

class HelpProgramTrace
{
public:
    // One line of the trace: "ready" pid; "shown" file context windows window-title topic-title;
    // "failed" file context; "ended".
    struct Line
    {
        QStringList fields;
        QString Kind() const { return fields.value(0); }
        QString File() const { return fields.value(1); }
        QString Topic() const { return fields.value(5); }
    };

    // Must be made before the help program is first started.
    explicit HelpProgramTrace(const QString& path) : m_path(path)
    {
        QFile::remove(path);
        qputenv("TOLVANE_HELP_TRACE", QFile::encodeName(path));
    }

    QList<Line> Lines() const
    {
        QList<Line> lines;
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.append({QString::fromUtf8(line).split(u'\t')});
        }
        return lines;
    }

    // Lines written from now on are new.
    void Mark() { m_seen = Lines().size(); }
    QList<Line> newLines() const { return Lines().mid(m_seen); }

    // The first new line of a kind (and file, when given), waiting up to timeoutMs while events run.
    std::optional<Line> waitFor(const QString& kind, const QString& file = {}, int timeoutMs = 30000)
    {
        std::optional<Line> found;
        (void)QTest::qWaitFor([&] { return bool(found = newLine(kind, file)); }, timeoutMs);
        return found;
    }

    std::optional<Line> newLine(const QString& kind, const QString& file = {}) const
    {
        const QList<Line> lines = Lines();
        for (qsizetype i = m_seen; i < lines.size(); ++i) {
            if (lines[i].Kind() == kind && (file.isEmpty() || lines[i].File() == file))
                return lines[i];
        }
        return std::nullopt;
    }

    // The pid of the help program that started last.
    qint64 programPid() const
    {
        const QList<Line> lines = Lines();
        for (qsizetype i = lines.size() - 1; i >= 0; --i) {
            if (lines[i].Kind() == u"ready")
                return lines[i].fields.value(1).toLongLong();
        }
        return 0;
    }

private:
    QString m_path;
    qsizetype m_seen = 0;
};

// The runtime's box "Die Hilfe-Datei ... kann nicht geöffnet werden.", shown without waiting.
struct HelpErrorBox
{
    QString Text;
    QString Caption;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    bool Modal = false;
    qsizetype Buttons = 0;

    static QString textFor(const QString& file)
    {
        return QStringLiteral("Die Hilfe-Datei \"%1\" kann nicht geöffnet werden.").arg(file);
    }

    // Confirms every box that is up, answering what they said.
    static QList<HelpErrorBox> takeAll()
    {
        QList<HelpErrorBox> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || box->objectName() != u"HtmlHelpError" || !box->isVisible())
                continue;
            boxes.append(
                {box->text(), box->windowTitle(), box->icon(), box->isModal(), box->buttons().size()});
            box->button(QMessageBox::Ok)->click();
        }
        return boxes;
    }
};
