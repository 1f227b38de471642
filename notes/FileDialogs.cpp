#include "FileDialogs.h"

#include "NoteFile.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QFileDialog>
#include <QTimer>

namespace {

// The name field's completion list is a window of its own: it goes when the dialog goes, and it does
// not come back (its folder may finish loading later) while the dialog is hidden.
class CompletionCloser : public QObject
{
public:
    explicit CompletionCloser(QFileDialog* dialog) : QObject(dialog), m_dialog(dialog)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Hide) {
            for (QCompleter* completer : m_dialog->findChildren<QCompleter*>()) {
                if (QAbstractItemView* popup = completer->popup()) {
                    popup->removeEventFilter(this);
                    popup->installEventFilter(this);
                    popup->hide();
                }
            }
        } else if (watched != m_dialog && event->type() == QEvent::Show && !m_dialog->isVisible()) {
            QTimer::singleShot(0, static_cast<QWidget*>(watched), &QWidget::hide);
        }
        return false;
    }

private:
    QFileDialog* m_dialog;
};

} // namespace

QFileDialog* createFileDialog(QWidget* parent, const char* objectName, bool forSaving)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QLatin1String(objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // The entries carry their patterns twice (see setDialogFilter); only the text part is shown.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAcceptMode(forSaving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    new CompletionCloser(dialog);
    return dialog;
}

void setDialogFilter(QFileDialog& dialog, const QString& filter, const QString& defaultExtension)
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
    const int selected = dialog.nameFilters() == entries ? selectedFilterIndex(dialog) : 0;
    dialog.setNameFilters(entries);
    selectFilterIndex(dialog, selected);
    dialog.setDefaultSuffix(defaultExtension);
}

int selectedFilterIndex(const QFileDialog& dialog)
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

void selectFilterIndex(QFileDialog& dialog, int index)
{
    const QStringList entries = dialog.nameFilters();
    if (index >= 0 && index < entries.size())
        dialog.selectNameFilter(entries[index]);
}

QString runFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return resolveDialogPath(dialog.selectedFiles().constFirst());
}
