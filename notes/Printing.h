#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;
class QPrinterInfo;
class QWidget;
class TRichEdit;

// The current printer of the process, taken from the system's default printer on first use.
// Throws EError "Zur Zeit ist kein Standard-Drucker gewählt" when there is none.
QPrinter* Printer();

// The note's print dialog: works on a copy of the current printer and replaces the current printer with
// it when confirmed; the paper and orientation stay as they were unless the user changes them there.
// It offers no page range, no selection and no print to file.
class TPrintDialog : public QObject
{
    Q_OBJECT
public:
    explicit TPrintDialog(QWidget* owner);
    bool Execute();

private:
    QWidget* m_owner;
};

// The note's printer setup dialog (printer, paper, orientation).
class TPrinterSetupDialog : public QObject
{
    Q_OBJECT
public:
    explicit TPrinterSetupDialog(QWidget* owner);
    bool Execute();

private:
    QWidget* m_owner;
};

// Prints the whole content of edit on the current printer as one job titled title. Pending input is
// dispatched between pages.
void printRichEdit(TRichEdit& edit, const QString& title);

// The printable area of printer in twips: the page of a print job and the area its text fills.
QRect pageRectTwips(const QPrinter& printer);

// How many pages a print of edit on printer gives, laid out without drawing.
int countPages(TRichEdit& edit, QPrinter& printer);

// True while a print job of edit is running.
bool isPrinting(const TRichEdit* edit);

// Test hooks. setPrinter makes printer the current printer, its page fitted to the printable area as
// every current printer is; nullptr forgets it, so that the next use
// asks for the system's default again. setDefaultPrinterLookup replaces that question (empty: the
// system's default printer).
void setPrinter(std::unique_ptr<QPrinter> printer);
void setDefaultPrinterLookup(std::function<QPrinterInfo()> lookup);
