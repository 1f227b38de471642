#include "RichEditFormat.h"

#include <QBrush>
#include <QFont>
#include <QStringList>
#include <QTextCharFormat>

QString DescribeCharFormat(const QTextCharFormat& f, const QFont& base)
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
