#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QPrinter>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// The widgets of Qt's print dialog that offer a page range, a page set, the selection or the current
// page, by their object names in Qt 6.4.2 (qprintsettingsoutput.ui); all of them lie in the group that
// printing hides (printRangeGroup).
inline const QStringList& QtPageRangeWidgets()
{
    static const QStringList names = {QStringLiteral("printRange"),
                                      QStringLiteral("from"),
                                      QStringLiteral("to"),
                                      QStringLiteral("pagesRadioButton"),
                                      QStringLiteral("pagesLineEdit"),
                                      QStringLiteral("printCurrentPage"),
                                      QStringLiteral("printSelection"),
                                      QStringLiteral("pageSetCombo")};
    return names;
}

// A PDF-file printer on A6, so that a page holds few lines; as the current printer its page is the whole
// paper, a PDF file having no hardware margins.
inline std::unique_ptr<QPrinter> PdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A6));
    return printer;
}

// A field of pdfinfo's report ("Pages", "Title", "Page size"), empty when the file is no PDF.
inline QString PdfInfo(const QString& path, const QString& field)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished();
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(field + u':'))
            return line.mid(field.size() + 1).trimmed();
    }
    return {};
}

inline int PdfPages(const QString& path)
{
    return PdfInfo(path, QStringLiteral("Pages")).toInt();
}

inline QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs act on the next modal window that opens, as a user answering it.
inline void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start(10);
}

// Answers the next message box with OK and hands its text to text.
inline void ReadMessageBox(QString* text)
{
    WhenModal([text](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            *text = box->text();
            box->accept();
        } else {
            *text = QStringLiteral("<kein Meldungsfenster: %1>").arg(w->metaObject()->className());
            w->close();
        }
    });
}
