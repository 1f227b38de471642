#pragma once

#include "Printing.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointF>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// The note's two printer dialogs with the window that owns them, as a note has them.
struct PrinterDialogs
{
    QWidget owner;
    TPrintDialog print{&owner};
    TPrinterSetupDialog setup{&owner};
};

// count lines "Zeile 1" to "Zeile <count>".
inline QString Lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Zeile %1").arg(i);
    return lines.join(u'\n');
}

// The widgets of Qt's print dialog that offer a page range, a page set, the selection or the current
// page, by their object names in Qt 6.4.2 (qprintsettingsoutput.ui); all of them lie in the group that
// printing hides (printRangeGroup).
inline const QStringList& qtPageRangeWidgets()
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
inline std::unique_ptr<QPrinter> pdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A6));
    return printer;
}

// Makes a PDF-file printer writing to path (pdfPrinter) the current printer, with the question for the
// system's default printer as it is outside tests.
inline void printToPdf(const QString& path)
{
    setDefaultPrinterLookup({});
    setPrinter(pdfPrinter(path));
}

// A field of pdfinfo's report ("Pages", "Title", "Page size"), empty when the file is no PDF.
inline QString pdfInfo(const QString& path, const QString& field)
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

inline int pdfPages(const QString& path)
{
    return pdfInfo(path, QStringLiteral("Pages")).toInt();
}

inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The top-left corner of the first box of word in the PDF file at path, as pdftotext reports it: in
// points from the paper's top-left corner. Nothing when the word is not printed.
inline std::optional<QPointF> wordCorner(const QString& path, const QString& word)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    p.waitForFinished();
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>%1<")
                               .arg(QRegularExpression::escape(word)))
            .match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!box.hasMatch())
        return std::nullopt;
    return QPointF(box.captured(1).toDouble(), box.captured(2).toDouble());
}

// Runs act on the next modal window that opens, as a user answering it.
inline void whenModal(std::function<void(QWidget*)> act)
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

// Confirms the next modal dialog, after set has worked on it.
inline void Confirm(std::function<void(QWidget*)> set = {})
{
    whenModal([set](QWidget* dialog) {
        if (set)
            set(dialog);
        qobject_cast<QDialog*>(dialog)->accept();
    });
}

// Answers the next message box with OK and hands its text to text.
inline void readMessageBox(QString* text)
{
    whenModal([text](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            *text = box->text();
            box->accept();
        } else {
            *text = QStringLiteral("<kein Meldungsfenster: %1>").arg(w->metaObject()->className());
            w->close();
        }
    });
}
