#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

// The local files that dragged data names, in its order; empty when it names anything else as well
// (web addresses, text without addresses).
QStringList droppedFiles(const QMimeData* data);

// Takes drops of local files on the widgets it watches and hands their paths on, after the drop has
// ended. Every other drag (text within or between notes) goes on to the widget as before.
class TFileDropFilter : public QObject
{
public:
    TFileDropFilter(QObject* parent, std::function<void(const QStringList&)> open);
    // Watches widget, which then accepts drops.
    void Watch(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QStringList&)> m_open;
};
