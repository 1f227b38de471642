/*
 * Reads and writes the table properties kept on text formats, and renders a table row as text.
 * TableProperty holds a TableNesting in a QVariant, whose size is the depth tableDepth reports,
 * and CellEndProperty marks a paragraph that ends a cell. describeTableRow writes the row's
 * settings first and then each cell, with the parts separated by " | ".
 */
#include "TableFormat.h"

#include "RichEditFormat.h"

#include <QStringList>
#include <QTextBlockFormat>

namespace {

// Registered when the library loads, so a QVariant can hold a TableNesting and the metaType checks
// below can match it.
[[maybe_unused]] const int registered = qRegisterMetaType<TableNesting>("TableNesting");

QVariant holder(const QTextFormat& format)
{
    return format.property(TableProperty);
}

QString borderText(const TableBorder& b)
{
    static const char* const styles[] = {"none", "single", "double", "dotted", "dashed", "thick"};
    // Style name, then ":width" when nonzero and ":#rrggbb" when a colour is set, e.g.
    // "single:15:#ff0000".
    QString s = QLatin1String(styles[b.style]);
    if (b.width)
        s += QLatin1Char(':') + QString::number(b.width);
    if (b.color.isValid())
        s += QLatin1Char(':') + b.color.name();
    return s;
}

} // namespace

TableNesting tableNesting(const QTextFormat& format)
{
    const QVariant v = holder(format);
    // A missing value or one of another type reads as an empty nesting, outside every table.
    if (v.metaType() != QMetaType::fromType<TableNesting>())
        return {};
    return *static_cast<const TableNesting*>(v.constData());
}

int tableDepth(const QTextFormat& format)
{
    if (!format.hasProperty(TableProperty))
        return 0;
    const QVariant v = holder(format);
    if (v.metaType() != QMetaType::fromType<TableNesting>())
        return 0;
    return int(static_cast<const TableNesting*>(v.constData())->size());
}

void setTableNesting(QTextFormat& format, const TableNesting& rows)
{
    // Clearing on empty keeps depth 0 and an absent property the same thing.
    if (rows.empty())
        format.clearProperty(TableProperty);
    else
        format.setProperty(TableProperty, QVariant::fromValue(rows));
}

int cellEndOf(const QTextFormat& format)
{
    // intProperty gives 0 when the property is absent or not an int.
    return format.intProperty(CellEndProperty);
}

QString describeTableRow(const TableRow& row)
{
    QStringList parts;
    if (row.left)
        parts << QStringLiteral("left=%1").arg(row.left);
    if (row.gap)
        parts << QStringLiteral("gap=%1").arg(row.gap);
    // Centre is tested first, so an alignment holding both flags reads as centre; left alignment
    // writes nothing.
    if (row.alignment & Qt::AlignHCenter)
        parts << QStringLiteral("center");
    else if (row.alignment & Qt::AlignRight)
        parts << QStringLiteral("right");
    if (row.height)
        parts << QStringLiteral("height=%1").arg(row.height);
    // Padding sides run left, top, right, bottom, unlike the border orders below; negative values
    // are left out.
    static const char* const sides[] = {"l", "t", "r", "b"};
    for (int i = 0; i < 4; ++i)
        if (row.padding[i] >= 0)
            parts << QStringLiteral("pad%1=%2").arg(QLatin1String(sides[i])).arg(row.padding[i]);
    static const char* const edges[] = {"t", "l", "b", "r", "h", "v"};
    for (int i = 0; i < 6; ++i)
        if (row.borders[i].style != TableBorder::None)
            parts << QStringLiteral("border%1=%2").arg(QLatin1String(edges[i]), borderText(row.borders[i]));
    if (row.header)
        parts << QStringLiteral("header");
    // The row part comes first even when empty, and each cell adds one: left=108 with one bare
    // cell bound at 2000 gives "left=108 | 2000".
    QStringList out{parts.join(QLatin1Char(' '))};
    static const char* const cellSides[] = {"t", "l", "b", "r"};
    for (const TableCell& c : row.cells) {
        QStringList cell{QString::number(c.bound)};
        for (int i = 0; i < 4; ++i)
            if (c.borders[i].style != TableBorder::None)
                cell << QStringLiteral("%1=%2").arg(QLatin1String(cellSides[i]), borderText(c.borders[i]));
        if (c.shading.isValid())
            cell << QStringLiteral("shading=") + c.shading.name();
        if (c.alignment != CellAlignment::Top)
            cell << QLatin1String(c.alignment == CellAlignment::Center ? "vcenter" : "vbottom");
        if (c.horizontal != CellMerge::None)
            cell << QLatin1String(c.horizontal == CellMerge::First ? "merge-first" : "merge");
        if (c.vertical != CellMerge::None)
            cell << QLatin1String(c.vertical == CellMerge::First ? "vmerge-first" : "vmerge");
        out << cell.join(QLatin1Char(' '));
    }
    return out.join(QLatin1String(" | "));
}
