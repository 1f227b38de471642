// A note with a table of many rows (three cells each, with borders) and text below it, against
// QPlainTextEdit given the same paragraphs as lines (and our note holding them as plain text): CPU time to
// open and show it, of a key typed in a cell in the middle of the table, of a key typed in a paragraph below
// the table, and of a page down inside the table. Medians of several runs. bench_tables [ROWS...]   (default
// 10000)
#include "NoteLayout.h"
#include "TRichEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void key(QWidget* widget, int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

double timed(const std::function<void()>& work)
{
    const double start = cpuMs();
    work();
    QApplication::processEvents();
    return cpuMs() - start;
}

struct Figures
{
    double open, idle, cellKey, belowKey, page;
};

// The caret at the start of paragraph index, shown.
template <class Editor> void caretTo(Editor& edit, int index)
{
    QTextCursor c(edit.document()->findBlockByNumber(index));
    edit.setTextCursor(c);
    edit.ensureCursorVisible();
    edit.viewport()->repaint();
    QApplication::processEvents();
}

template <class Editor> std::vector<double> keys(Editor& edit)
{
    std::vector<double> out;
    for (int i = 0; i < 15; ++i)
        out.push_back(timed([&] {
            key(&edit, Qt::Key_X, {}, QStringLiteral("x"));
            edit.viewport()->repaint();
        }));
    return out;
}

template <class Editor>
Figures measure(const QByteArray& rtf, const QString& plain, int rows, bool table = true)
{
    Figures f{};
    std::unique_ptr<Editor> edit;
    f.open = timed([&] {
        edit = std::make_unique<Editor>();
        if constexpr (std::is_same_v<Editor, TRichEdit>) {
            if (table)
                edit->LoadRtf(rtf);
            else
                edit->LoadPlainText(plain.toUtf8());
        } else
            edit->setPlainText(plain);
        edit->resize(700, 500);
        edit->show();
        edit->viewport()->repaint();
    });
    // Keys are measured once the idle layout has laid out the whole note, as after a few seconds of
    // reading: its 5 ms slices would otherwise fall into the keys' time.
    if constexpr (std::is_same_v<Editor, TRichEdit>) {
        auto* layout = qobject_cast<NoteLayout*>(edit->document()->documentLayout());
        const double start = cpuMs();
        while (layout && !layout->isComplete())
            QApplication::processEvents();
        f.idle = cpuMs() - start;
    }
    QApplication::processEvents();
    caretTo(*edit, (rows / 2) * 3 + 1); // the middle cell of the middle row
    f.cellKey = median(keys(*edit));
    caretTo(*edit, rows * 3 + 5);
    f.belowKey = median(keys(*edit));
    caretTo(*edit, (rows / 4) * 3);
    std::vector<double> pages;
    for (int i = 0; i < 5; ++i)
        pages.push_back(timed([&] {
            key(edit.get(), Qt::Key_PageDown);
            edit->viewport()->repaint();
        }));
    f.page = median(pages);
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {10'000};
    for (const int rows : sizes) {
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Vor der Tabelle\\par\n";
        QString plain = QStringLiteral("Vor der Tabelle\n");
        const QByteArray border = "\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs";
        for (int r = 0; r < rows; ++r) {
            const QByteArray n = QByteArray::number(r);
            rtf += "\\trowd\\trgaph108\\trleft-108" + border + "\\cellx2000" + border + "\\cellx5000" +
                   border + "\\cellx8000\\pard\\intbl Zeile " + n + "\\cell Name " + n + "\\cell Wert " + n +
                   "\\cell\\row\n";
            plain += QStringLiteral("Zeile %1\nName %1\nWert %1\n").arg(r);
        }
        for (int i = 0; i < 20; ++i) {
            rtf += "\\pard Text unter der Tabelle\\par\n";
            plain += QStringLiteral("Text unter der Tabelle\n");
        }
        rtf += "}";
        const Figures ours = measure<TRichEdit>(rtf, plain, rows);
        const Figures other = measure<QPlainTextEdit>(rtf, plain, rows);
        const Figures text = measure<TRichEdit>(rtf, plain, rows, false);
        std::printf("a table of %d rows of 3 cells, 20 paragraphs below; CPU ms, median\n", rows);
        std::printf("                   ours  QPlainTextEdit  ours/plain  ours, as text\n");
        const auto row = [](const char* what, double a, double b, double c) {
            std::printf("%-16s %7.2f  %14.2f  %10.2f  %13.2f\n", what, a, b, a / std::max(b, 0.01), c);
        };
        row("open and show", ours.open, other.open, text.open);
        row("idle layout", ours.idle, 0, text.idle);
        row("key in a cell", ours.cellKey, other.cellKey, text.cellKey);
        row("key below", ours.belowKey, other.belowKey, text.belowKey);
        row("page down", ours.page, other.page, text.page);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
