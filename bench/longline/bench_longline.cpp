// A note of one long line without word wrap (a minified file, a log without line breaks), against
// QPlainTextEdit and QTextEdit given the same text: CPU time of the whole process to open it and show
// it, of a caret blink (the caret's rectangle painted again, twice a second while the note is idle),
// of a key typed at the end, and of a page scrolled sideways. Medians of several runs.
// bench_longline [CHARACTERS...]   (default 200000 and 5000000)
#include "TRichEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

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
    double open, blink, key, scroll;
};

// A fresh Editor holding text (plain, no wrap), shown, then worked.
template <class Editor>
Figures measure(const QString& text)
{
    Figures f{};
    std::unique_ptr<Editor> edit;
    f.open = timed([&] {
        edit = std::make_unique<Editor>();
        if constexpr (std::is_same_v<Editor, TRichEdit>) {
            edit->LoadPlainText(text.toUtf8());
        } else {
            edit->setLineWrapMode(Editor::NoWrap);
            edit->setPlainText(text);
        }
        edit->resize(600, 400);
        edit->show();
        edit->viewport()->repaint();
    });
    QApplication::processEvents();
    std::vector<double> blinks, keys, scrolls;
    for (int i = 0; i < 9; ++i)
        blinks.push_back(timed([&] { edit->viewport()->repaint(edit->cursorRect().adjusted(-1, -1, 1, 1)); }));
    key(edit.get(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    for (int i = 0; i < 5; ++i)
        keys.push_back(timed([&] {
            key(edit.get(), Qt::Key_X, {}, QStringLiteral("x"));
            edit->viewport()->repaint();
        }));
    QScrollBar* bar = edit->horizontalScrollBar();
    for (int i = 0; i < 5; ++i)
        scrolls.push_back(timed([&] {
            bar->setValue(bar->value() - bar->pageStep());
            edit->viewport()->repaint();
        }));
    f.blink = median(blinks);
    f.key = median(keys);
    f.scroll = median(scrolls);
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
        sizes = {200'000, 5'000'000};
    for (const int size : sizes) {
        const QString piece = QStringLiteral("{\"schluessel\":\"Wert\",\"zahl\":12345},");
        const QString text = piece.repeated(size / int(piece.size()) + 1).left(size);
        const Figures ours = measure<TRichEdit>(text);
        const Figures plain = measure<QPlainTextEdit>(text);
        const Figures rich = measure<QTextEdit>(text);
        std::printf("one line of %d characters; CPU ms, median\n", size);
        std::printf("                 ours  QPlainTextEdit  QTextEdit  ours/plain\n");
        const auto row = [](const char* what, double a, double b, double c) {
            std::printf("%-14s %7.1f  %14.1f  %9.1f  %10.2f\n", what, a, b, c, a / std::max(b, 0.01));
        };
        row("open and show", ours.open, plain.open, rich.open);
        row("caret blink", ours.blink, plain.blink, rich.blink);
        row("key at end", ours.key, plain.key, rich.key);
        row("page sideways", ours.scroll, plain.scroll, rich.scroll);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
