#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>

class QAction;
class QMenu;
class QObject;
class QWidget;

// An error that ends a command; its message is German and is shown by the application's error box.
class EError : public std::runtime_error
{
public:
    explicit EError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& Message() const { return m_message; }

private:
    QString m_message;
};

// Help commands of the application's help handler.
constexpr int HELP_CONTEXT = 1;
constexpr int HELP_CONTEXTPOPUP = 8;
constexpr int HELP_SETPOPUP_POS = 13;

// The application object: title, the default error box, plain message boxes and the help handler.
class TApplication
{
public:
    // The help handler answers whether it handled the command.
    using THelpEvent = std::function<bool(int command, std::intptr_t data)>;

    QString Title = QStringLiteral("Tolvane Notizen");
    THelpEvent OnHelp;

    // The error box: the message (a full stop appended when its last character comes after '.'),
    // the title as caption, the error icon, one OK button.
    void ShowException(const QString& message);
    static QString ErrorBoxText(const QString& message);

    // A plain modal message: the text, OK, no icon, the title as caption, centred on the screen.
    void ShowMessage(const QString& text);

    bool HelpCommand(int command, std::intptr_t data);
    bool HelpContext(int context) { return HelpCommand(HELP_CONTEXT, context); }

    // Runs a command; an error it raises ends it and is shown in the error box.
    template <typename F> void Run(F&& command)
    {
        try {
            command();
        } catch (const EError& e) {
            ShowException(e.Message());
        } catch (const std::bad_alloc&) {
            ShowException(QStringLiteral("Nicht genügend Speicher verfügbar"));
        } catch (const std::exception& e) {
            ShowException(QString::fromLocal8Bit(e.what()));
        }
    }
};

extern TApplication* Application;

// Adds a menu item named name (its object name) whose choice runs command, given the chosen item,
// through Application->Run, so that an error ends in the error box. context owns the connection.
QAction* addCommand(QMenu* menu, const char* name, const QString& caption, QObject* context,
                    std::function<void(QAction*)> command);
