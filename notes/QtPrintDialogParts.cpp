/*
 * Finds Qt's unpublished print-dialog parts by object or class name, so a lookup yields null or
 * false once Qt renames one; the CUPS options key is a fixed engine property number.
 */
#include "QtPrintDialogParts.h"

#include <QComboBox>
#include <QPrintDialog>

QWidget* printRangeGroup(const QPrintDialog& dialog)
{
    return dialog.findChild<QWidget*>(QStringLiteral("gbPrintRange"));
}

bool isPrintPropertiesDialog(const QObject* object)
{
    return object && qstrcmp(object->metaObject()->className(), "QPrintPropertiesDialog") == 0;
}

QComboBox* pageSizeCombo(const QWidget& settings)
{
    return settings.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"));
}

QPrintEngine::PrintEnginePropertyKey cupsOptionsProperty()
{
    return QPrintEngine::PrintEnginePropertyKey(0xfe00);
}
