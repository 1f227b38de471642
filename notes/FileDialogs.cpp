#include "FileDialogs.h"

#include <QFileDialog>

QFileDialog* CreateFileDialog(QWidget* parent, const char* objectName, bool forSaving)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QLatin1String(objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The entries carry their patterns twice (see SetDialogFilter); only the text part is shown.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    return dialog;
}

void SetDialogFilter(QFileDialog& dialog, const QString& filter, const QString& defaultExtension)
{
    // Each entry becomes "text (patterns)"; the dialog shows the text alone and matches the patterns.
    // "*.*" means every file, which is "*" to the dialog.
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& p : patterns)
            if (p.trimmed() == QLatin1String("*.*"))
                p = QStringLiteral("*");
        entries << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    const int selected = dialog.nameFilters() == entries ? SelectedFilterIndex(dialog) : 0;
    dialog.setNameFilters(entries);
    SelectFilterIndex(dialog, selected);
    dialog.setDefaultSuffix(defaultExtension);
}

int SelectedFilterIndex(const QFileDialog& dialog)
{
    // The dialog names the selected entry by its whole filter or, with its details hidden, by the text
    // alone.
    const QString selected = dialog.selectedNameFilter();
    const QStringList entries = dialog.nameFilters();
    for (int i = 0; i < entries.size(); ++i) {
        const QString& entry = entries[i];
        if (entry == selected || entry.left(entry.lastIndexOf(QLatin1String(" ("))).simplified() == selected)
            return i;
    }
    return 0;
}

void SelectFilterIndex(QFileDialog& dialog, int index)
{
    const QStringList entries = dialog.nameFilters();
    if (index >= 0 && index < entries.size())
        dialog.selectNameFilter(entries[index]);
}

QString RunFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
