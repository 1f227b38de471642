// What hostile pasted HTML costs: the guard's measurement, and the whole paste (reading, inserting,
// laying out, drawing) with the guard in place. Then what Qt alone takes for nested tables, the cost the
// guard keeps away, doubling per level.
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

#include <cstdio>
#include <functional>

namespace {

QString repeated(const QString& part, int times)
{
    QString out;
    out.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}
QString nestedTables(int depth)
{
    return repeated(QStringLiteral("<table><tr><td>"), depth) + QStringLiteral("innen") +
           repeated(QStringLiteral("</td></tr></table>"), depth);
}
QString nested(const QString& name, int depth)
{
    return repeated(QStringLiteral("<%1>").arg(name), depth) + QStringLiteral("innen") +
           repeated(QStringLiteral("</%1>").arg(name), depth);
}

double ms(const std::function<void()>& work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
        {"1,000 list items (the limit)", QStringLiteral("<ul>") + repeated(QStringLiteral("<li>x"), 1000)},
        {"20,000 list items", QStringLiteral("<ul>") + repeated(QStringLiteral("<li>x"), 20000)},
        {"5,000 tables side by side", repeated(QStringLiteral("<table><tr><td>a</td></tr></table>"), 5000)},
        {"20,000 tables side by side", repeated(QStringLiteral("<table><tr><td>a</td></tr></table>"), 20000)},
        {"rows without <tr> (Qt: 18 deep)",
         repeated(QStringLiteral("<table>") +
                      repeated(QStringLiteral("tr><td>Befehl</td><td>Wirkung</td></tr>>"), 6),
                  3)},
        {"5,000 cells in one row", QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>x"), 5000)},
        {"100,000 paragraphs", repeated(QStringLiteral("<p>Absatz</p>"), 100000)},
        {"5 MB of one unclosed quote", QStringLiteral("<p title=\"") + QString(5000000, u'x')},
        {"5 MB of '<' without tags", QString(5000000, u'<')},
    };

    std::printf("%-34s %9s %12s %12s  %s\n", "paste", "KB", "guard ms", "paste ms", "pasted as");
    // Without the guard, on the same machine: 5,000 list items took 3,625 ms and 20,000 took 101 s.
    for (const Case& c : cases) {
        PasteGuard::Nesting nesting;
        const double guard = ms([&] { nesting = PasteGuard::Measure(c.Html); });
        const bool asText = PasteGuard::tooDeep(c.Html);
        auto* data = new QMimeData;
        data->setHtml(c.Html);
        QApplication::clipboard()->setMimeData(data);
        TRichEdit edit;
        edit.resize(600, 400);
        edit.show();
        const double paste = ms([&] {
            edit.PasteFromClipboard();
            edit.document()->documentLayout()->documentSize();
            edit.viewport()->grab();
        });
        std::printf("%-34s %9lld %12.2f %12.1f  %s (%d elements, %d tables deep, %d list items when counting "
                    "stopped)\n",
                    c.Name, qlonglong(c.Html.size() / 1024), guard, paste, asText ? "text" : "HTML",
                    nesting.Elements, nesting.Tables, nesting.ListItems);
    }

    std::printf("\nQt alone (no guard): nested tables read and laid out\n");
    double previous = 0;
    for (int depth = 6; depth <= maxUnguarded; ++depth) {
        QTextDocument doc;
        const double t = ms([&] {
            doc.setHtml(nestedTables(depth));
            doc.setTextWidth(600);
            doc.documentLayout()->documentSize();
        });
        std::printf("  %2d levels %10.1f ms%s\n", depth, t,
                    previous > 0 ? qPrintable(QStringLiteral("  x%1").arg(t / previous, 0, 'f', 1)) : "");
        previous = t;
    }
    return 0;
}
