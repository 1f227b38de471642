#pragma once

#include <QPrintEngine>

class QComboBox;
class QObject;
class QPrintDialog;
class QWidget;

// Parts of Qt's own print dialogs and CUPS print engine that Qt does not publish. Every name below was
// read from Qt 6.4.2 (Debian 12's qt6-base, src/printsupport/); tst_qtprintparts opens the real dialogs
// and fails when Qt no longer has one of them, instead of printing silently without what it does here.

// The print dialog's group with the page range and the CUPS page set; null when the dialog has none.
// Qt 6.4.2: the QGroupBox "gbPrintRange" of dialogs/qprintsettingsoutput.ui.
QWidget* printRangeGroup(const QPrintDialog& dialog);

// Whether object is the page settings dialog that the print dialog opens with its "properties" button.
// Qt 6.4.2: class QPrintPropertiesDialog of dialogs/qprintdialog_unix.cpp.
bool isPrintPropertiesDialog(const QObject* object);

// The paper size list of page settings, in the print dialog's page settings and in QPageSetupDialog;
// null when there is none. Its items hold QPageSize data.
// Qt 6.4.2: the QComboBox "pageSizeCombo" of dialogs/qpagesetupwidget.ui.
QComboBox* pageSizeCombo(const QWidget& settings);

// The print-engine property in which Qt's CUPS engine keeps a job's further CUPS options as one
// QStringList. Qt 6.4.2: PPK_CupsOptions, 0xfe00, of kernel/qcups_p.h.
QPrintEngine::PrintEnginePropertyKey cupsOptionsProperty();
