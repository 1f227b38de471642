// Qt's own print dialogs, opened for real: every part that printing reaches by a name Qt does not
// publish (QtPrintDialogParts.h) is still there. A Qt that renamed one fails here rather than printing
// without the behaviour that part carries.
#include "PrintTestSupport.h"

#include "QtPrintDialogParts.h"

#include <QComboBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestQtPrintParts : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_printer = pdfPrinter(m_dir.filePath(QStringLiteral("teile.pdf"))); }

    // The group that printing hides holds every widget of a page range, page set, selection or current
    // page that the print tests look for.
    void thePrintDialogHasItsPageRangeGroup()
    {
        QPrintDialog dialog(m_printer.get());
        QWidget* group = printRangeGroup(dialog);
        QVERIFY2(group, "Qt's print dialog has no widget \"gbPrintRange\"");
        for (const QString& name : qtPageRangeWidgets()) {
            const QWidget* part = dialog.findChild<QWidget*>(name);
            QVERIFY2(part, qPrintable(QStringLiteral("Qt's print dialog has no widget \"%1\"").arg(name)));
            QVERIFY2(group->isAncestorOf(part), qPrintable(name));
        }
    }

    // The print dialog's "properties" button opens its page settings, which list the paper sizes.
    void thePrintDialogsPageSettingsListThePaperSizes()
    {
        QPrintDialog dialog(m_printer.get());
        // With no printer of the system's, print to file gives the dialog an entry whose settings open.
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        bool recognised = false;
        QStringList sizes;
        whenModal([&](QWidget* print) {
            auto* properties = print->findChild<QPushButton*>(QStringLiteral("properties"));
            if (properties && properties->isEnabled()) {
                whenModal([&](QWidget* settings) {
                    recognised = isPrintPropertiesDialog(settings);
                    if (QComboBox* combo = pageSizeCombo(*settings)) {
                        for (int i = 0; i < combo->count(); ++i) {
                            if (combo->itemData(i).canConvert<QPageSize>())
                                sizes << combo->itemText(i);
                        }
                    }
                    qobject_cast<QDialog*>(settings)->reject();
                });
                properties->click();
            }
            qobject_cast<QDialog*>(print)->reject();
        });
        dialog.exec();
        QVERIFY2(recognised, "the print dialog's page settings are no QPrintPropertiesDialog");
        QVERIFY2(sizes.contains(QStringLiteral("A4")),
                 "the print dialog's page settings have no \"pageSizeCombo\" holding QPageSize data");
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QPrinter> m_printer;
};

QTEST_MAIN(TestQtPrintParts)
#include "tst_qtprintparts.moc"
