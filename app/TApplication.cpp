/*
 * Holds the single application object behind the global Application pointer, with its message
 * boxes and the help hook.
 */
#include "TApplication.h"

#include <QApplication>
#include <QMessageBox>

static TApplication theApplication;
TApplication* Application = &theApplication;

// Adds a full stop when the last character's code lies above '.': "Fehler" becomes "Fehler.",
// while "Fehler." and an empty text stay as they are.
QString TApplication::ErrorBoxText(const QString& message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void TApplication::ShowException(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, Title, ErrorBoxText(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setObjectName(QStringLiteral("ErrorBox"));
    box.exec();
}

void TApplication::ShowMessage(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, Title, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
}

bool TApplication::HelpCommand(int command, std::intptr_t data)
{
    // Without an OnHelp handler no help command is handled and the answer is false.
    return OnHelp ? OnHelp(command, data) : false;
}
