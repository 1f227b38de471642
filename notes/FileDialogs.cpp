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
    return std::max<int>(0, int(dialog.nameFilters().indexOf(dialog.selectedNameFilter())));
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
