#include "FileDrop.h"

#include "NoteFile.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

QStringList droppedFiles(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        const QString file = localFileFromUrl(url); // bytes of names that are not UTF-8 kept
        if (file.isEmpty())
            return {};
        files << file;
    }
    return files;
}

TFileDropFilter::TFileDropFilter(QObject* parent, std::function<void(const QStringList&)> open)
    : QObject(parent), m_open(std::move(open))
{
}

void TFileDropFilter::Watch(QWidget* widget)
{
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
}

bool TFileDropFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (droppedFiles(drag->mimeData()).isEmpty())
            break;
        // Files are opened, never moved: the source keeps them.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = droppedFiles(drop->mimeData());
        if (files.isEmpty())
            break;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // Opened once the drop is over: a load error's message box must not hold up the source.
        QTimer::singleShot(0, this, [this, files] { m_open(files); });
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
