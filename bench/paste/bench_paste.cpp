// What hostile pasted HTML costs: the guard's measurement, and the whole paste (reading, inserting,
// laying out, drawing) with the guard in place. Then big tables against their text pasted as plain text,
// a key in a tall note before and after a list is pasted into it, and what Qt alone takes for nested
// tables, the cost the note's own tables keep away, doubling per level. CPU time throughout.
// bench_paste [MAX_UNGUARDED_TABLE_DEPTH]   (default 14)
#include "PasteGuard.h"
#include "TRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <QScrollBar>
#include <QTest>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <tuple>
#include <vector>

namespace {

// Appends part times over into one string reserved up front; repeated("<b>x", 3) gives
// "<b>x<b>x<b>x".
QString repeated(const QString& part, int times)
{
    QString out;
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}
// Builds depth tables, each with one cell holding the next, and the text "innen" in the innermost
// cell; depth 2 gives "<table><tr><td><table><tr><td>innen</td></tr></table></td></tr></table>".
QString nestedTables(int depth)
{
    return repeated(QStringLiteral("<table><tr><td>"), depth) + QStringLiteral("innen") +
           repeated(QStringLiteral("</td></tr></table>"), depth);
}
// The same nesting for any element name: nested("div", 2) gives "<div><div>innen</div></div>".
QString nested(const QString& name, int depth)
{
    return repeated(QStringLiteral("<%1>").arg(name), depth) + QStringLiteral("innen") +
           repeated(QStringLiteral("</%1>").arg(name), depth);
}

// CPU time of the whole process, all its threads, in milliseconds.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Counts only what work itself does: no events are processed here, so any paint or layout left
// pending is not timed.
double ms(const std::function<void()>& work)
{
    const double start = cpuMs();
    work();
    return cpuMs() - start;
}

// A table as a spreadsheet copies it: rows of cells with short texts.
QString spreadsheet(int rows, int columns, QString* text, QString* lines)
{
    // Fills three forms of the same cells. Cell r, c holds r * columns + c; for 2 rows of 2 the
    // HTML has cells 0 to 3, text gets "0\t1\n2\t3\n" (tabs between cells, a line per row) and
    // lines gets "0\n1\n2\n3\n". Text and lines are appended to, so the caller passes empty
    // strings.
    QString html = QStringLiteral("<table border=1>");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) {
            const QString cell = QString::number(r * columns + c);
            html += QStringLiteral("<td>") + cell + QStringLiteral("</td>");
            *text += cell + (c + 1 < columns ? u'\t' : u'\n');
            *lines += cell + u'\n';
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

// Tables nested depth deep, each row wide cells wide.
QString nestedWide(int depth, int wide)
{
    // Depth 0 ends the recursion with plain text. Each level puts wide copies of the level below
    // into one row, so the innermost cells number wide to the power depth: 3 wide and 8 deep gives
    // 6,561 cells.
    if (depth == 0)
        return QStringLiteral("Zelle");
    const QString inner = QStringLiteral("<td>") + nestedWide(depth - 1, wide) + QStringLiteral("</td>");
    return QStringLiteral("<table border=1><tr>") + repeated(inner, wide) + QStringLiteral("</tr></table>");
}

// Pastes data into a shown note and lays out and draws what is shown.
double pasteInto(TRichEdit& edit, QMimeData* data)
{
    // Setting the clipboard stays outside the timing. The clipboard takes ownership of data.
    QApplication::clipboard()->setMimeData(data);
    return ms([&] {
        edit.PasteFromClipboard();
        // Asking for the document's size forces its layout to finish inside the timed work.
        edit.document()->documentLayout()->documentSize();
        edit.viewport()->repaint();
    });
}

double median(std::vector<double> values)
{
    // Sorts a copy; for an even count this takes the upper of the two middle values, and for nine
    // it takes the fifth.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A key typed at the start of the note, drawn; the median of nine.
double keyAtStart(TRichEdit& edit)
{
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        // The caret goes back to the document's start each round, and the repaint before the
        // timing keeps the paint of that move out of the key's figure.
        QTextCursor c(edit.document());
        edit.setTextCursor(c);
        edit.viewport()->repaint();
        times.push_back(ms([&] {
            QTest::keyClick(&edit, Qt::Key_X);
            edit.viewport()->repaint();
        }));
    }
    return median(times);
}

const char* verdict(bool met)
{
    return met ? "met" : "NOT met";
}

} // namespace

int main(int argc, char** argv)
{
    // Always set, so an offscreen platform is used even when the environment names another.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line-buffered, so each row appears as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // A non-numeric argument reads as 0, and then the nested-table loop at the end prints no rows.
    const int maxUnguarded = argc > 1 ? QByteArray(argv[1]).toInt() : 14;

    struct Case
    {
        const char* Name;
        QString Html;
    };
    const Case cases[] = {
        {"8 nested tables (the limit)", nestedTables(8)},
        {"30 nested tables, 1 KB", nestedTables(30)},
        {"1,000 nested tables", nestedTables(1000)},
        {"200 nested divs (the limit)", nested(QStringLiteral("div"), 200)},
        {"100,000 nested divs, 1.1 MB", nested(QStringLiteral("div"), 100000)},
        {"100,000 unclosed <b>", repeated(QStringLiteral("<b>x"), 100000)},
        {"1,000 list items", QStringLiteral("<ul>") + repeated(QStringLiteral("<li>x"), 1000)},
        {"20,000 list items", QStringLiteral("<ul>") + repeated(QStringLiteral("<li>x"), 20000)},
        {"100,000 list items", QStringLiteral("<ol>") + repeated(QStringLiteral("<li>x"), 100000)},
        {"5,000 tables side by side", repeated(QStringLiteral("<table><tr><td>a</td></tr></table>"), 5000)},
        {"20,000 tables side by side", repeated(QStringLiteral("<table><tr><td>a</td></tr></table>"), 20000)},
        {"rows without <tr> (Qt: 18 deep)",
         repeated(QStringLiteral("<table>") +
                      repeated(QStringLiteral("tr><td>Befehl</td><td>Wirkung</td></tr>>"), 6),
                  3)},
        {"5,000 cells in one row", QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>x"), 5000)},
        {"200,000 cells in one row",
         QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>x"), 200000)},
        {"100,000 paragraphs", repeated(QStringLiteral("<p>Absatz</p>"), 100000)},
        {"5 MB of one unclosed quote", QStringLiteral("<p title=\"") + QString(5000000, u'x')},
        {"5 MB of '<' without tags", QString(5000000, u'<')},
    };

    std::printf("%-34s %9s %12s %12s  %s\n", "paste (CPU)", "KB", "guard ms", "paste ms", "pasted as");
    // Without the guard, on the same machine: 5,000 list items took 3,625 ms and 20,000 took 101 s.
    for (const Case& c : cases) {
        // The guard's measurement is timed on its own. Its counts and its tooDeep answer only feed
        // the printed row.
        PasteGuard::Nesting nesting;
        const double guard = ms([&] { nesting = PasteGuard::Measure(c.Html); });
        const bool asText = PasteGuard::tooDeep(c.Html);
        // A new QMimeData for each case, because the clipboard takes ownership of the one it is
        // given.
        auto* data = new QMimeData;
        data->setHtml(c.Html);
        QApplication::clipboard()->setMimeData(data);
        // A fresh note for each case, so that earlier pastes add no text or layout.
        TRichEdit edit;
        edit.resize(600, 400);
        edit.show();
        const double paste = ms([&] {
            edit.PasteFromClipboard();
            edit.document()->documentLayout()->documentSize();
            // Grabbing renders the whole widget into a pixmap, so the drawing is part of the
            // paste's time.
            edit.viewport()->grab();
        });
        // The KB column is the HTML's length in UTF-16 characters divided by 1024, truncated.
        std::printf("%-34s %9lld %12.2f %12.1f  %s (%d elements, %d tables deep, %d list items when counting "
                    "stopped)\n",
                    c.Name, qlonglong(c.Html.size() / 1024), guard, paste, asText ? "text" : "HTML",
                    nesting.Elements, nesting.Tables, nesting.ListItems);
    }

    std::printf(
        "\nBig tables pasted into a shown note (CPU, with layout and drawing) against their text as plain "
        "text:\n");
    struct Big
    {
        const char* Name;
        QString Html, Text, Lines;
    };
    std::vector<Big> bigs;
    // Two spreadsheet sizes, each kept with its HTML, its tab-separated text and its cell-per-line
    // text.
    for (const auto& [rows, columns, name] : {std::tuple{5000, 10, "50,000 cells (5,000 x 10)"},
                                              std::tuple{20000, 10, "200,000 cells (20,000 x 10)"}}) {
        Big big{name, {}, {}, {}};
        big.Html = spreadsheet(rows, columns, &big.Text, &big.Lines);
        bigs.push_back(std::move(big));
    }
    {
        Big nestedBig{"tables nested 8 deep, 3 wide", nestedWide(8, 3), {}, {}};
        nestedBig.Text = PasteGuard::HtmlText(nestedBig.Html);
        // The nested tables have no row layout of their own, so the guard's text serves as both
        // plain-text forms.
        nestedBig.Lines = nestedBig.Text;
        bigs.push_back(std::move(nestedBig));
    }
    for (const Big& big : bigs) {
        // Each paste gets its own shown note, and it waits until the window is exposed so the
        // paste's repaint really draws.
        const auto paste = [](const std::function<void(QMimeData*)>& fill) {
            TRichEdit edit;
            edit.resize(600, 400);
            edit.show();
            (void)QTest::qWaitForWindowExposed(&edit);
            auto* data = new QMimeData;
            fill(data);
            return pasteInto(edit, data);
        };
        const double html = paste([&](QMimeData* d) { d->setHtml(big.Html); });
        const double text = paste([&](QMimeData* d) { d->setText(big.Text); });
        const double lines = paste([&](QMimeData* d) { d->setText(big.Lines); });
        // The target is met when the HTML paste takes at most three times the slower of the two
        // plain-text pastes.
        std::printf(
            "  %-30s %6lld KB  HTML %8.0f ms   its text %8.0f ms (x%.2f), a cell a line %8.0f ms (x%.2f)"
            "  (target <= 3x: %s)\n",
            big.Name, qlonglong(big.Html.size() / 1024), html, text, html / text, lines, html / lines,
            verdict(html <= 3 * std::max(text, lines)));
    }

    std::printf("\nA key at the start of a note of 120,000 paragraphs in a 100-pt font, before and after a "
                "list is pasted at its end (CPU, median of 9, drawn):\n");
    {
        TRichEdit edit;
        edit.resize(800, 600);
        edit.show();
        (void)QTest::qWaitForWindowExposed(&edit);
        // A 100-pt default font makes each of the 120,000 paragraphs tall, so the note is very
        // high.
        QFont font = edit.document()->defaultFont();
        font.setPointSize(100);
        edit.document()->setDefaultFont(font);
        edit.LoadPlainText(repeated(QStringLiteral("Absatz mit Text\n"), 120000).toUtf8());
        edit.viewport()->repaint();
        const double before = keyAtStart(edit);
        // The list is pasted at the very end, far from the caret at the start where the keys are
        // then typed.
        QTextCursor end(edit.document());
        end.movePosition(QTextCursor::End);
        edit.setTextCursor(end);
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<ul><li>eins</li><li>zwei</li></ul>"));
        const double paste = pasteInto(edit, data);
        // After the paste, a key must cost at most twice what it cost before (the 2x target
        // printed below).
        const double after = keyAtStart(edit);
        std::printf("  before %.2f ms, after %.2f ms (x%.2f; target <= 2x: %s); the paste %.0f ms\n", before,
                    after, after / before, verdict(after <= 2 * before), paste);
    }

    std::printf("\nQt alone: nested tables read and laid out by Qt's own layout\n");
    double previous = 0;
    // No guard and no note here: each depth from 6 up to maxUnguarded is read and laid out by a
    // bare QTextDocument.
    for (int depth = 6; depth <= maxUnguarded; ++depth) {
        // A new document for each depth, so no earlier content is laid out again.
        QTextDocument doc;
        const double t = ms([&] {
            doc.setHtml(nestedTables(depth));
            // The width matches the notes' 600-pixel views and gives the layout a width to lay out
            // at.
            doc.setTextWidth(600);
            doc.documentLayout()->documentSize();
        });
        // The first row has no earlier time, so it prints no ratio; later rows print the ratio to
        // the depth before.
        std::printf("  %2d levels %10.1f ms%s\n", depth, t,
                    previous > 0 ? qPrintable(QStringLiteral("  x%1").arg(t / previous, 0, 'f', 1)) : "");
        previous = t;
    }
    return 0;
}
