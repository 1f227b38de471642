#pragma once

#include "Picture.h"

#include <QFont>
#include <QHash>
#include <QMetaObject>
#include <QMimeData>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTextFormat>

#include <optional>

class QTextCursor;
class QTextDocument;

// Clipboard data of the selection of a cursor: plain text, HTML, Markdown, ODF and RTF, each made
// only when a program asks for it (the X11 selection takes new data at every selection change, while
// other programs rarely ask for any).
//
// A kept copy is taken at once (a copy, cut or drag: later edits and the removal by cut must not
// change what was copied). A followed selection copies nothing: it reads the document when asked,
// until the document's first change; from then on it offers nothing.
class SelectionMimeData : public QMimeData
{
    Q_OBJECT
public:
    enum Mode { Kept, Followed };
    SelectionMimeData(const QTextCursor& selection, Mode mode);
    ~SelectionMimeData() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // The formats made so far.
    QStringList producedFormats() const;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    bool available() const;
    const QTextDocumentFragment& fragment() const;
    QByteArray produce(const QString& mimeType) const;

    Mode m_mode;
    QPointer<QTextDocument> m_document;
    int m_start = 0;
    int m_end = 0;
    QFont m_font;
    QTextBlockFormat m_firstBlock;
    QMetaObject::Connection m_watch;
    bool m_changed = false;
    Picture m_picture; // the selection when it is one picture
    mutable std::optional<QTextDocumentFragment> m_fragment;
    mutable QHash<QString, QByteArray> m_produced;
};
