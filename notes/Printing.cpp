#include "Printing.h"

#include "QtPrintDialogParts.h"
#include "TApplication.h"
#include "TRichEdit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const QString NoDefaultPrinter = QStringLiteral("Zur Zeit ist kein Standard-Drucker gewählt");
const QString InvalidPrinter = QStringLiteral("Ausgewählter Drucker ist ungültig");
const QString JobRunning = QStringLiteral("Druckvorgang läuft");
const QString NotAvailable = QStringLiteral("Operation auf ausgewähltem Drucker nicht verfügbar");

std::unique_ptr<QPrinter>& Current()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

std::function<QPrinterInfo()>& defaultLookup()
{
    static std::function<QPrinterInfo()> lookup;
    return lookup;
}

void replacePrinter(std::unique_ptr<QPrinter> printer)
{
    // The printer goes with the application object, before the printing plugins are unloaded.
    static bool cleanupRegistered = false;
    if (!cleanupRegistered && QCoreApplication::instance()) {
        qAddPostRoutine([] { Current().reset(); });
        cleanupRegistered = true;
    }
    Current() = std::move(printer);
}

// The running job: at most one in the process.
struct Job
{
    bool running = false;
    QPointer<TRichEdit> edit;
};
Job job;

// A copy of a printer with its settings, for a dialog to work on: the current printer changes only when
// the user confirms, and never under a running job.
std::unique_ptr<QPrinter> copyOf(const QPrinter& from)
{
    const bool native = from.outputFormat() == QPrinter::NativeFormat;
    auto printer = native ? std::make_unique<QPrinter>(QPrinterInfo::printerInfo(from.printerName()),
                                                       QPrinter::HighResolution)
                          : std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!native) {
        printer->setOutputFormat(from.outputFormat());
        printer->setOutputFileName(from.outputFileName());
    }
    printer->setPageLayout(from.pageLayout());
    printer->setCopyCount(from.copyCount());
    printer->setCollateCopies(from.collateCopies());
    printer->setDuplex(from.duplex());
    printer->setColorMode(from.colorMode());
    // The further job options of a CUPS queue, which its print engine keeps as one list.
    if (const QVariant options = from.printEngine()->property(cupsOptionsProperty()); options.isValid())
        printer->printEngine()->setProperty(cupsOptionsProperty(), options);
    return printer;
}

// The page rectangle is the printable area of the paper, as the printer's driver reports it: the margins
// are the driver's own (none for a PDF file), never a default of the toolkit's.
void fitToPrintableArea(QPrinter& printer)
{
    const QPageLayout layout = printer.pageLayout();
    printer.setFullPage(false);
    printer.setPageMargins(layout.minimumMargins(), layout.units());
}

// Qt's print dialog offers a page range on CUPS whatever its options say; the group that holds it (and
// the CUPS page set) is moved into a widget that is never shown, where the dialog can still read it.
void hidePageRange(QPrintDialog& dialog)
{
    if (QWidget* range = printRangeGroup(dialog)) {
        auto* hidden = new QWidget(&dialog);
        hidden->hide();
        range->setParent(hidden);
    }
}

// Qt's CUPS print dialog builds its page settings from the queue's defaults, not from the printer it is
// given, and applies them on "Drucken" even when the user never opened them. This watcher preselects
// the printer's paper in those settings when they are shown, and tells whether the user confirmed them.
class PageSettingsWatch : public QObject
{
public:
    PageSettingsWatch(QPrintDialog& dialog, const QPageSize& paper) : m_dialog(dialog), m_paper(paper)
    {
        qApp->installEventFilter(this);
    }
    ~PageSettingsWatch() override { qApp->removeEventFilter(this); }

    // True when the page settings the printer now has are the user's choice.
    bool Confirmed() const { return !m_confirmed.isNull(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide)
            return false;
        auto* settings = qobject_cast<QDialog*>(watched);
        if (!isPrintPropertiesDialog(settings))
            return false;
        QObject* owner = settings->parent();
        while (owner && owner != &m_dialog)
            owner = owner->parent();
        if (!owner)
            return false;
        if (event->type() == QEvent::Show && !m_seen.contains(settings)) {
            m_seen.append(settings);
            if (QComboBox* sizes = pageSizeCombo(*settings)) {
                for (int i = 0; i < sizes->count(); ++i) {
                    const QVariant size = sizes->itemData(i);
                    if (size.canConvert<QPageSize>() && size.value<QPageSize>().isEquivalentTo(m_paper)) {
                        sizes->setCurrentIndex(i);
                        break;
                    }
                }
            }
        } else if (event->type() == QEvent::Hide && settings->result() == QDialog::Accepted) {
            m_confirmed = settings;
        }
        return false;
    }

private:
    QPrintDialog& m_dialog;
    QPageSize m_paper;
    QList<QPointer<QDialog>> m_seen;
    QPointer<QDialog> m_confirmed; // gone when the dialog dropped them for another printer
};

// Ends the job in every case: the control's layout data is released and the device closed; a job that
// an error interrupts is aborted.
class JobScope
{
public:
    JobScope(TRichEdit& edit, QPrinter& printer, QPainter& painter)
        : m_edit(&edit), m_printer(printer), m_painter(painter), m_exceptions(std::uncaught_exceptions())
    {
        job.running = true;
        job.edit = &edit;
    }
    ~JobScope()
    {
        if (m_edit)
            m_edit->ReleaseFormatRange();
        if (std::uncaught_exceptions() > m_exceptions)
            m_printer.abort();
        if (m_painter.isActive())
            m_painter.end();
        job = Job();
    }
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

private:
    QPointer<TRichEdit> m_edit;
    QPrinter& m_printer;
    QPainter& m_painter;
    int m_exceptions;
};

// Printer, paper and orientation of a printer, as the system's printer setup dialog offers them.
class SetupForm : public QDialog
{
public:
    SetupForm(const QPrinter& printer, QWidget* parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("PrinterSetupDialog"));
        setWindowTitle(QStringLiteral("Druckeinrichtung"));
        m_printers = new QComboBox;
        m_printers->setObjectName(QStringLiteral("Drucker"));
        const bool native = printer.outputFormat() == QPrinter::NativeFormat;
        if (!native)
            m_printers->addItem(printer.outputFileName(), QString());
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            m_printers->addItem(name, name);
        if (native && m_printers->findData(printer.printerName()) < 0)
            m_printers->insertItem(0, printer.printerName(), printer.printerName());
        m_printers->setCurrentIndex(native ? std::max(0, m_printers->findData(printer.printerName())) : 0);
        m_paper = new QComboBox;
        m_paper->setObjectName(QStringLiteral("Papier"));
        FillPaperSizes(printer.pageLayout().pageSize().id());
        connect(m_printers, &QComboBox::currentIndexChanged, this, [this] { FillPaperSizes(PaperSize()); });

        auto* printerBox = new QGroupBox(QStringLiteral("Drucker"));
        auto* printerForm = new QFormLayout(printerBox);
        printerForm->addRow(QStringLiteral("&Name:"), m_printers);
        auto* paperBox = new QGroupBox(QStringLiteral("Papier"));
        auto* paperForm = new QFormLayout(paperBox);
        paperForm->addRow(QStringLiteral("&Größe:"), m_paper);
        auto* orientationBox = new QGroupBox(QStringLiteral("Orientierung"));
        auto* orientationLayout = new QVBoxLayout(orientationBox);
        m_portrait = new QRadioButton(QStringLiteral("&Hochformat"));
        m_portrait->setObjectName(QStringLiteral("Hochformat"));
        m_landscape = new QRadioButton(QStringLiteral("&Querformat"));
        m_landscape->setObjectName(QStringLiteral("Querformat"));
        orientationLayout->addWidget(m_portrait);
        orientationLayout->addWidget(m_landscape);
        (printer.pageLayout().orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)
            ->setChecked(true);

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(printerBox);
        layout->addWidget(paperBox);
        layout->addWidget(orientationBox);
        layout->addWidget(buttons);
    }

    // The chosen printer's name; empty: the current printer, whatever it is.
    QString PrinterName() const { return m_printers->currentData().toString(); }
    QPageSize::PageSizeId PaperSize() const
    {
        return static_cast<QPageSize::PageSizeId>(m_paper->currentData().toInt());
    }
    QPageLayout::Orientation Orientation() const
    {
        return m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    }

private:
    void FillPaperSizes(QPageSize::PageSizeId selected)
    {
        QList<QPageSize> sizes;
        if (!PrinterName().isEmpty())
            sizes = QPrinterInfo::printerInfo(PrinterName()).supportedPageSizes();
        if (sizes.isEmpty()) {
            for (QPageSize::PageSizeId id : {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::B5,
                                             QPageSize::Letter, QPageSize::Legal, QPageSize::Executive})
                sizes.append(QPageSize(id));
        }
        m_paper->clear();
        for (const QPageSize& size : sizes)
            m_paper->addItem(size.name(), int(size.id()));
        const int index = m_paper->findData(int(selected));
        if (index >= 0)
            m_paper->setCurrentIndex(index);
    }

    QComboBox* m_printers;
    QComboBox* m_paper;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
};

} // namespace

QPrinter* Printer()
{
    if (!Current()) {
        const QPrinterInfo info = defaultLookup() ? defaultLookup()() : QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw EError(NoDefaultPrinter);
        auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        fitToPrintableArea(*printer);
        replacePrinter(std::move(printer));
    }
    return Current().get();
}

void setPrinter(std::unique_ptr<QPrinter> printer)
{
    if (printer)
        fitToPrintableArea(*printer);
    replacePrinter(std::move(printer));
}

void setDefaultPrinterLookup(std::function<QPrinterInfo()> lookup)
{
    defaultLookup() = std::move(lookup);
}

TPrintDialog::TPrintDialog(QWidget* owner) : QObject(owner), m_owner(owner) {}

bool TPrintDialog::Execute()
{
    QPrinter* current = Printer();
    std::unique_ptr<QPrinter> copy = copyOf(*current);
    const QPageLayout before = copy->pageLayout();
    QPrintDialog dialog(copy.get(), m_owner);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    hidePageRange(dialog);
    PageSettingsWatch pageSettings(dialog, before.pageSize());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (job.running)
        throw EError(JobRunning);
    if (current->outputFormat() != QPrinter::NativeFormat) {
        // A file printer (tests), which the dialog cannot offer, takes only the copies.
        current->setCopyCount(copy->copyCount());
        current->setCollateCopies(copy->collateCopies());
    } else {
        if (!pageSettings.Confirmed()) {
            copy->setPageSize(before.pageSize());
            copy->setPageOrientation(before.orientation());
        }
        fitToPrintableArea(*copy);
        replacePrinter(std::move(copy));
    }
    // The copy count lives in the printer's settings, which an invalid printer does not have.
    if (!Printer()->isValid())
        throw EError(NotAvailable);
    return true;
}

TPrinterSetupDialog::TPrinterSetupDialog(QWidget* owner) : QObject(owner), m_owner(owner) {}

bool TPrinterSetupDialog::Execute()
{
    QPrinter* current = Printer();
    SetupForm form(*current, m_owner);
    if (form.exec() != QDialog::Accepted)
        return false;
    if (job.running)
        throw EError(JobRunning);
    QPrinter* printer = current;
    const QString name = form.PrinterName();
    if (!name.isEmpty() &&
        (current->outputFormat() != QPrinter::NativeFormat || name != current->printerName())) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull())
            throw EError(InvalidPrinter);
        auto chosen = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer = chosen.get();
        replacePrinter(std::move(chosen));
    }
    printer->setPageSize(QPageSize(form.PaperSize()));
    printer->setPageOrientation(form.Orientation());
    fitToPrintableArea(*printer);
    return true;
}

void printRichEdit(TRichEdit& edit, const QString& title)
{
    QPrinter& printer = *Printer();
    if (job.running)
        throw EError(JobRunning);
    if (!printer.isValid())
        throw EError(InvalidPrinter);
    printer.setDocName(title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw EError(InvalidPrinter);
    JobScope scope(edit, printer, painter);
    QPointer<TRichEdit> alive(&edit);

    const QRect page = pageRectTwips(printer);
    const int length = edit.GetTextLen();
    edit.ReleaseFormatRange();
    int position = 0;
    for (;;) {
        const int next = edit.FormatRange(&painter, &printer, page, position);
        // A step that gets no further ends the job rather than printing blank pages for ever.
        if (next == -1 || next >= length || next <= position)
            break;
        position = next;
        printer.newPage();
        // Keeps the windows responsive while the job spools; the note cannot close meanwhile.
        QCoreApplication::processEvents();
        if (!alive)
            break;
    }
}

bool isPrinting(const TRichEdit* edit)
{
    return job.running && edit && job.edit == edit;
}

QRect pageRectTwips(const QPrinter& printer)
{
    return QRect(0, 0, printer.width() * 1440 / printer.logicalDpiX(),
                 printer.height() * 1440 / printer.logicalDpiY());
}

int countPages(TRichEdit& edit, QPrinter& printer)
{
    const QRect page = pageRectTwips(printer);
    const int length = edit.GetTextLen();
    int pages = 0;
    for (int position = 0;;) {
        ++pages;
        const int next = edit.FormatRange(nullptr, &printer, page, position);
        if (next == -1 || next >= length || next <= position)
            break;
        position = next;
    }
    edit.ReleaseFormatRange();
    return pages;
}
