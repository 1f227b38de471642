// rtfdump FILE | --runs FILE | --resave IN OUT
// Loads a file as a note does and prints its text, its runs (with table cells and the hidden text and
// footnotes that a note keeps unseen), or saves it again as a note does.
#include "FieldFormat.h"
#include "ListFormat.h"
#include "NoteFile.h"
#include "NoteFont.h"
#include "RichEditFormat.h"
#include "TApplication.h"
#include "TRichEdit.h"
#include "TabStops.h"
#include "TableFormat.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextStream>

#include <cstdio>

namespace {

// Names only the horizontal part of an alignment. Right is tested before center and justify, so a
// value with several of these bits prints the first one found, and any value with none of them
// prints "left".
QString alignmentName(Qt::Alignment a)
{
    a &= Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

// Prints the three forms of the command line to stderr and returns exit status 2, which main
// passes on whenever the arguments match no form.
int usage()
{
    std::fputs("Aufruf: rtfdump DATEI | rtfdump --runs DATEI | rtfdump --resave EIN AUS\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display unless the caller already chose a platform; a QT_QPA_PLATFORM that is
    // set is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    TRichEdit edit;
    // The base font is set before any file is read, and --runs later describes each run's format
    // against edit.BaseFont().
    edit.SetBaseFont(NoteFont());
    try {
        // A single argument not starting with "--" is the file to print: one output line per
        // paragraph, with line separators inside a paragraph turned into real line ends.
        if (args.size() == 1 && !args[0].startsWith(QLatin1String("--"))) {
            readNoteFile(args[0], edit);
            for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next())
                out << b.text().replace(QChar::LineSeparator, QLatin1Char('\n')) << '\n';
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("--runs")) {
            readNoteFile(args[1], edit);
            int index = 0;
            for (QTextBlock b = edit.document()->begin(); b.isValid(); b = b.next(), ++index) {
                const QTextBlockFormat bf = b.blockFormat();
                out << "paragraph " << index << " align=" << alignmentName(bf.alignment());
                // One row=[...] is printed per entry from tableNesting. A nonzero CellEndProperty
                // marks the paragraph as ending a row when it equals RowEnds, and as ending a cell
                // otherwise.
                if (bf.hasProperty(TableProperty)) {
                    for (const TableRow& row : tableNesting(bf))
                        out << " row=[" << describeTableRow(row) << "]";
                    if (const int end = bf.intProperty(CellEndProperty))
                        out << (end == RowEnds ? " row-end" : " cell-end");
                }
                if (bf.hasProperty(ListProperty)) {
                    const ListItem item = bf.property(ListProperty).value<ListItem>();
                    out << " list=" << item.list << " level=" << item.level
                        << " kind=" << int(item.format.kind);
                }
                // The kind and the leader of a tab stop are indexes into these five-character
                // strings; a leader of 0 prints nothing.
                for (const TabStop& stop : tabStops(bf)) {
                    out << " tab="
                        << "LRCDB"[stop.kind] << stop.position;
                    if (stop.leader)
                        out << " .-_t="[stop.leader];
                }
                out << '\n';
                // For each fragment, kept RTF, fields and a link come before its format line. Line
                // separators print as a literal \n so each run stays on one output line.
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextFragment frag = it.fragment();
                    if (frag.charFormat().hasProperty(KeptRtfProperty))
                        out << "  kept " << frag.charFormat().stringProperty(KeptRtfProperty) << '\n';
                    for (const Field& field : fieldsOf(frag.charFormat()))
                        out << "  field " << field.id << field.flags << " {" << field.instruction << "}\n";
                    if (frag.charFormat().isAnchor())
                        out << "  link " << frag.charFormat().anchorHref() << '\n';
                    out << "  [" << describeCharFormat(frag.charFormat(), edit.BaseFont())
                        << (frag.charFormat().boolProperty(ListMarkProperty) ? " mark" : "") << "] \""
                        << frag.text().replace(QChar::LineSeparator, QLatin1String("\\n")) << "\"\n";
                }
                if (bf.hasProperty(KeptRtfProperty))
                    out << "  kept " << bf.stringProperty(KeptRtfProperty) << '\n';
            }
            return 0;
        }
        if (args.size() == 3 && args[0] == QLatin1String("--resave")) {
            readNoteFile(args[1], edit);
            writeNoteFile(args[2], edit);
            return 0;
        }
    } catch (const EError& e) {
        // Flushes what was already written to stdout before the error message goes to stderr; exit
        // status 1.
        out.flush();
        std::fprintf(stderr, "%s\n", qPrintable(TApplication::ErrorBoxText(e.Message())));
        return 1;
    }
    // Reached for any other count or combination of arguments.
    return usage();
}
