#pragma once

#include "RichEditFormat.h"

#include <QFont>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextDocument>

// The text of a document, paragraphs joined by '\n', without Qt's plain-text conversions.
inline QString documentText(const QTextDocument& doc)
{
    QStringList paragraphs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        paragraphs << b.text();
    return paragraphs.join(QLatin1Char('\n'));
}

// The effective character attributes of a format, as one comparable string.
inline QString describeFormat(const QTextCharFormat& f, const QFont& base)
{
    QStringList parts;
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    parts << QStringLiteral("font=%1").arg(families.isEmpty() ? base.family() : families.first());
    parts << QStringLiteral("size=%1").arg(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize()
                                                                                     : base.pointSizeF());
    if (f.hasProperty(CharsetProperty))
        parts << QStringLiteral("charset=%1").arg(f.intProperty(CharsetProperty));
    if (f.fontWeight() >= QFont::DemiBold)
        parts << QStringLiteral("bold");
    if (f.fontItalic())
        parts << QStringLiteral("italic");
    if (f.fontUnderline())
        parts << QStringLiteral("underline");
    if (f.fontStrikeOut())
        parts << QStringLiteral("strike");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << QStringLiteral("super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << QStringLiteral("sub");
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        parts << QStringLiteral("color=%1").arg(f.foreground().color().name());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        parts << QStringLiteral("back=%1").arg(f.background().color().name());
    return parts.join(QLatin1Char(' '));
}

// The format of the character at a position (the fragment that holds it).
inline QTextCharFormat formatAt(const QTextDocument& doc, int position)
{
    const QTextBlock b = doc.findBlock(position);
    for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().contains(position))
            return it.fragment().charFormat();
    return b.charFormat();
}

inline QString describeBlock(const QTextBlockFormat& f)
{
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    const char* align = (a & Qt::AlignRight)     ? "right"
                        : (a & Qt::AlignHCenter) ? "center"
                        : (a & Qt::AlignJustify) ? "justify"
                                                 : "left";
    return QStringLiteral("%1 li=%2 ri=%3 fi=%4")
        .arg(QLatin1String(align))
        .arg(qRound(f.leftMargin() * TwipsPerPixel))
        .arg(qRound(f.rightMargin() * TwipsPerPixel))
        .arg(qRound(f.textIndent() * TwipsPerPixel));
}
