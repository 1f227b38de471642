#pragma once

// Answers modal dialogs the way a user would: a timer waits for the next modal widget and acts on it.

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace ModalDriver {

// Runs act on the next modal widget that is not skip, once it is shown.
inline void whenModal(std::function<void(QWidget*)> act, QWidget* skip = nullptr)
{
    auto* timer = new QTimer(qApp);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, skip] {
        QWidget* modal = QApplication::activeModalWidget();
        const bool shown = modal && modal != skip && modal->isVisible();
        if (shown || clock.elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
        }
        if (shown)
            act(modal);
    });
    timer->start(10);
}

// Presses the button whose text is text (with or without its '&') in a message box.
inline void Press(QWidget* modal, const QString& text)
{
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
        if (button->text() == text || button->text().remove(u'&') == QString(text).remove(u'&')) {
            button->click();
            return;
        }
    }
    qWarning("no button %s", qPrintable(text));
}

// Answers the next message box with the button text, recording its text and caption.
inline void answerMessageBox(const QString& button, QString* text = nullptr, QString* caption = nullptr)
{
    whenModal([=](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (text)
                *text = box->text();
            if (caption)
                *caption = box->windowTitle();
        }
        Press(modal, button);
    });
}

// Accepts the next file dialog with path typed into its name field, or cancels it when path is empty.
inline void answerFileDialog(const QString& path, QString* prefilled = nullptr, QString* filter = nullptr)
{
    whenModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (prefilled && name)
            *prefilled = name->text();
        if (filter)
            *filter = dialog->selectedNameFilter();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        const int slash = int(path.lastIndexOf(u'/'));
        if (slash >= 0)
            dialog->setDirectory(path.left(slash + 1));
        name->setText(path.mid(slash + 1));
        static_cast<QDialog*>(dialog)->accept();
    });
}

} // namespace ModalDriver
