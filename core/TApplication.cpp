/*
 * Holds the one application object behind the global Application pointer, with its error box,
 * message box and help dispatch. addCommand wires menu items so that each choice runs through
 * Application->Run, and any error the command throws ends in ShowException's box.
 */
#include "TApplication.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>

static TApplication theApplication;
TApplication* Application = &theApplication;

QString TApplication::ErrorBoxText(const QString& message)
{
    // Only a last character above '.' in code order gets a full stop. "Fehler" becomes "Fehler.",
    // while "Fertig!" and "Ende." stay as they are.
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
    // Without a handler installed, every help command counts as not handled.
    return OnHelp ? OnHelp(command, data) : false;
}

QAction* addCommand(QMenu* menu, const char* name, const QString& caption, QObject* context,
                    std::function<void(QAction*)> command)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    QObject::connect(action, &QAction::triggered, context,
                     [action, command = std::move(command)] { Application->Run([&] { command(action); }); });
    return action;
}
