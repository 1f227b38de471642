/*
 * Runs find, replace and replace-all on the editor of the active note window. There is one dialog
 * per main window, found again by its object name. Searches run through FindText and ReplaceAll
 * with a TSearchProgressWindow as the callback; after a moment it shows a modal progress window
 * whose cancel stops the search. A found match is selected and marked by a FoundMark overlay while
 * the editor lacks the focus, and a visible dialog moves out of the match's way. Button clicks and
 * F3 wrap their work in Application->Run.
 */
#include "FindDialog.h"

#include "TApplication.h"
#include "TRichEdit.h"
#include "Unit2.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// The editor draws no selection while it lacks the focus; while the find dialog has it, the match
// found last is marked over the editor's view instead, as long as it is still the selection.
class FoundMark : public QWidget
{
public:
    // The overlay is a child of the editor, not of its viewport, and takes the viewport's
    // geometry. It ignores the mouse, so clicks reach the text beneath.
    explicit FoundMark(TRichEdit* editor) : QWidget(editor), m_editor(editor)
    {
        setObjectName(QStringLiteral("FoundMark"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        editor->installEventFilter(this);
        editor->viewport()->installEventFilter(this);
        // paintEvent checks the selection anew on each paint, so scrolling and any change of
        // selection or text must repaint.
        const auto refresh = [this] { update(); };
        connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, refresh);
        connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, refresh);
        connect(editor, &QTextEdit::selectionChanged, this, refresh);
        connect(editor, &QTextEdit::textChanged, this, refresh);
        Follow();
    }

    // Keeps one overlay per editor, found as a direct child by its object name. Raised because the
    // viewport is a sibling child of the editor and would otherwise cover it.
    static void Mark(TRichEdit* editor, int start, int end)
    {
        auto* mark = static_cast<FoundMark*>(
            editor->findChild<QWidget*>(QStringLiteral("FoundMark"), Qt::FindDirectChildrenOnly));
        if (!mark)
            mark = new FoundMark(editor);
        mark->m_start = start;
        mark->m_end = end;
        mark->Follow();
        mark->raise();
        mark->show();
        mark->update();
    }

protected:
    // Returns false, so the editor and viewport still handle every event they receive.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
            Follow();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
        }
        return false;
    }

    // Draws nothing while the editor has the focus (it then shows its own selection), once the
    // selection differs from the marked range, or for an empty range. cursorRect gives viewport
    // coordinates, which match this widget's because it covers the viewport exactly. On one line,
    // first.left 40 and last.left 100 fill x 40 to 100 at the first line's height.
    void paintEvent(QPaintEvent*) override
    {
        const QTextCursor selection = m_editor->textCursor();
        if (m_editor->hasFocus() || selection.selectionStart() != m_start || selection.selectionEnd() != m_end ||
            m_start >= m_end)
            return;
        QTextCursor at(m_editor->document());
        at.setPosition(m_start);
        const QRect first = m_editor->cursorRect(at);
        at.setPosition(m_end);
        const QRect last = m_editor->cursorRect(at);
        QPainter p(this);
        QColor colour = palette().color(QPalette::Inactive, QPalette::Highlight);
        colour.setAlpha(110);
        if (first.top() == last.top()) {
            p.fillRect(QRect(QPoint(first.left(), first.top()), QPoint(last.left(), first.bottom())), colour);
            return;
        }
        // Wrapped over lines: to the end of the first line, the lines between, the start of the last.
        p.fillRect(QRect(QPoint(first.left(), first.top()), QPoint(width(), first.bottom())), colour);
        // The middle band is drawn only when at least one line lies between the first and last.
        if (last.top() > first.bottom() + 1)
            p.fillRect(QRect(QPoint(0, first.bottom() + 1), QPoint(width(), last.top() - 1)), colour);
        p.fillRect(QRect(QPoint(0, last.top()), QPoint(last.left(), last.bottom())), colour);
    }

private:
    // The viewport's geometry is in editor coordinates, the same as this child's.
    void Follow() { setGeometry(m_editor->viewport()->geometry()); }

    TRichEdit* m_editor;
    int m_start = 0;
    int m_end = 0;
};


} // namespace

// The clock starts with the object, so the 400 ms delay counts from the start of the search.
TSearchProgressWindow::TSearchProgressWindow(QWidget* parent) : m_parent(parent)
{
    m_clock.start();
}

TSearchProgressWindow::~TSearchProgressWindow()
{
    delete m_window;
}

// Called by the search with its progress; returning false stops it. The value runs 0 to 1000: done
// 1 of total 3 gives 333, computed in qint64 before dividing. processEvents delivers the cancel
// clicks and repaints while the search holds the thread.
bool TSearchProgressWindow::operator()(qint64 done, qint64 total)
{
    if (m_stopped)
        return false;
    // A search that ends within a moment shows nothing.
    if (!m_window && m_clock.elapsed() >= 400) {
        // With autoClose and autoReset off, reaching 1000 neither hides nor resets the window, so
        // only the destructor removes it.
        m_window = new QProgressDialog(QStringLiteral("Suchen …"), QStringLiteral("Abbrechen"), 0, 1000,
                                       m_parent);
        m_window->setObjectName(QStringLiteral("SearchProgress"));
        m_window->setWindowTitle(Application->Title);
        m_window->setWindowModality(Qt::ApplicationModal);
        m_window->setMinimumDuration(0);
        m_window->setAutoClose(false);
        m_window->setAutoReset(false);
        // Esc, the close button and "Abbrechen" all stop the search.
        QObject::connect(m_window, &QProgressDialog::canceled, m_window, [this] { m_stopped = true; });
        QObject::connect(m_window, &QDialog::rejected, m_window, [this] { m_stopped = true; });
        m_window->show();
        m_shown = true;
    }
    if (m_window) {
        m_window->setValue(total > 0 ? int(done * 1000 / total) : 0);
        QCoreApplication::processEvents();
    }
    // Once stopped, every later call returns false at once.
    return !m_stopped;
}

// The constructor sets this object name and parents the dialog to the same window, so later calls
// find and reuse the first dialog.
TFindDialog* TFindDialog::Of(QMdiArea* area)
{
    QWidget* frame = area->window();
    auto* dialog =
        frame->findChild<TFindDialog*>(QStringLiteral("FindDialog1"), Qt::FindDirectChildrenOnly);
    return dialog ? dialog : new TFindDialog(area);
}

TFindDialog::TFindDialog(QMdiArea* area) : QDialog(area->window()), m_area(area)
{
    setObjectName(QStringLiteral("FindDialog1"));
    setModal(false);

    m_findEdit = new QLineEdit(this);
    m_findEdit->setObjectName(QStringLiteral("findText"));
    auto* findLabel = new QLabel(QStringLiteral("&Suchen nach:"), this);
    findLabel->setBuddy(m_findEdit);
    m_replaceEdit = new QLineEdit(this);
    m_replaceEdit->setObjectName(QStringLiteral("replaceText"));
    m_replaceLabel = new QLabel(QStringLiteral("E&rsetzen durch:"), this);
    m_replaceLabel->setBuddy(m_replaceEdit);

    m_wholeWord = new QCheckBox(QStringLiteral("Nur &ganzes Wort suchen"), this);
    m_wholeWord->setObjectName(QStringLiteral("wholeWord"));
    m_matchCase = new QCheckBox(QStringLiteral("Groß-/&Kleinschreibung beachten"), this);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    m_direction = new QGroupBox(QStringLiteral("Richtung"), this);
    m_up = new QRadioButton(QStringLiteral("Nach &oben"), m_direction);
    m_up->setObjectName(QStringLiteral("up"));
    m_down = new QRadioButton(QStringLiteral("Nach &unten"), m_direction);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setChecked(true);
    auto* directionLayout = new QHBoxLayout(m_direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    m_findNext = new QPushButton(QStringLiteral("&Weitersuchen"), this);
    m_findNext->setObjectName(QStringLiteral("findNext"));
    // Enter runs "Weitersuchen". The other buttons never become the default when focused.
    m_findNext->setDefault(true);
    m_replace = new QPushButton(QStringLiteral("&Ersetzen"), this);
    m_replace->setObjectName(QStringLiteral("replace"));
    m_replaceAll = new QPushButton(QStringLiteral("&Alle ersetzen"), this);
    m_replaceAll->setObjectName(QStringLiteral("replaceAll"));
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    for (QPushButton* button : {m_replace, m_replaceAll, cancel})
        button->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(findLabel, 0, 0);
    grid->addWidget(m_findEdit, 0, 1, 1, 2);
    grid->addWidget(m_replaceLabel, 1, 0);
    grid->addWidget(m_replaceEdit, 1, 1, 1, 2);
    auto* options = new QVBoxLayout;
    options->addWidget(m_wholeWord);
    options->addWidget(m_matchCase);
    options->addStretch();
    grid->addLayout(options, 2, 0, 1, 2);
    grid->addWidget(m_direction, 2, 2, Qt::AlignTop);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_findNext, m_replace, m_replaceAll, cancel})
        buttons->addWidget(button);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 3, 3, 1);

    connect(m_findNext, &QPushButton::clicked, this, &TFindDialog::WeitersuchenClick);
    connect(m_replace, &QPushButton::clicked, this, &TFindDialog::ErsetzenClick);
    connect(m_replaceAll, &QPushButton::clicked, this, &TFindDialog::AlleErsetzenClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_findEdit, &QLineEdit::textChanged, this, &TFindDialog::UpdateButtons);
    // F3 and Shift+F3 also work while the dialog has the keys.
    for (const bool backward : {false, true}) {
        auto* key = new QShortcut(QKeySequence(backward ? Qt::SHIFT | Qt::Key_F3 : Qt::Key_F3), this);
        connect(key, &QShortcut::activated, this, [this, backward] {
            if (TRichEdit* editor = Target())
                Application->Run([&] { FindAgain(editor, backward); });
        });
    }
    // The search field starts empty, so the three action buttons start disabled.
    UpdateButtons();
}

// The direction group is hidden in replace mode, so replacing always searches forward.
TSearchOptions TFindDialog::Options() const
{
    TSearchOptions options;
    options.text = m_findEdit->text();
    options.matchCase = m_matchCase->isChecked();
    options.wholeWord = m_wholeWord->isChecked();
    options.backward = m_mode == Suchen && m_up->isChecked();
    return options;
}

void TFindDialog::UpdateButtons()
{
    const bool text = !m_findEdit->text().isEmpty();
    for (QPushButton* button : {m_findNext, m_replace, m_replaceAll})
        button->setEnabled(text);
}

// Shows either the replace fields or the direction group. selectedText marks paragraph breaks with
// U+2029, so a multi-line selection is not copied into the field.
void TFindDialog::Open(TMode mode, TRichEdit* editor)
{
    m_mode = mode;
    const bool replacing = mode == Ersetzen;
    setWindowTitle(replacing ? QStringLiteral("Ersetzen") : QStringLiteral("Suchen"));
    for (QWidget* w : {static_cast<QWidget*>(m_replaceLabel), static_cast<QWidget*>(m_replaceEdit),
                       static_cast<QWidget*>(m_replace), static_cast<QWidget*>(m_replaceAll)})
        w->setVisible(replacing);
    m_direction->setVisible(!replacing);
    // A selection within one paragraph is what the user wants to find.
    if (editor) {
        const QString selected = editor->textCursor().selectedText();
        if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator) &&
            !selected.contains(QChar::LineSeparator))
            m_findEdit->setText(selected);
    }
    // Visible children changed, so the size is recomputed before showing.
    adjustSize();
    show();
    raise();
    activateWindow();
    m_findEdit->setFocus(Qt::OtherFocusReason);
    m_findEdit->selectAll();
}

// Returns null when no sub-window is active or its widget is not a TForm2, so the actions then do
// nothing.
TRichEdit* TFindDialog::Target() const
{
    QMdiSubWindow* window = m_area ? m_area->currentSubWindow() : nullptr;
    auto* note = window ? qobject_cast<TForm2*>(window->widget()) : nullptr;
    return note ? note->RichEdit1 : nullptr;
}

// With no search text, F3 opens the find dialog instead; otherwise the key's direction overrides
// the radio buttons.
void TFindDialog::FindAgain(TRichEdit* editor, bool backward)
{
    if (m_findEdit->text().isEmpty()) {
        Open(Suchen, editor);
        return;
    }
    TSearchOptions options = Options();
    options.backward = backward;
    Find(editor, options);
}

// The search starts after the selection going forward, or before it going backward, so a repeated
// search skips the current match. With 10 to 15 selected, a forward search starts at 15.
bool TFindDialog::Find(TRichEdit* editor, const TSearchOptions& options)
{
    QTextCursor cursor = editor->textCursor();
    const int from = options.backward ? cursor.selectionStart() : cursor.selectionEnd();
    // A hidden dialog (F3 alone) cannot own the progress window or message, so the editor's window
    // does.
    QWidget* owner = isVisible() ? static_cast<QWidget*>(this) : editor->window();
    int found = -1;
    TSearchResult result;
    {
        // processEvents during the search can close the note. The editor is then deleted, and
        // nothing below may touch it.
        QPointer<TRichEdit> alive(editor);
        TSearchProgressWindow progress(owner);
        result = FindText(*editor->document(), from, options, &found, std::ref(progress));
        // The modal progress window took the activation away from the dialog.
        if (progress.Shown() && owner == this)
            TakeKeysBack();
        if (!alive)
            return false;
    }
    if (result == TSearchResult::Stopped)
        return false;
    if (result == TSearchResult::NotFound) {
        SayNotFound(owner, options.text);
        return false;
    }
    // Selects the match: found 42 with the text "Haus" selects 42 to 46.
    cursor.setPosition(found);
    cursor.setPosition(found + int(options.text.size()), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    FoundMark::Mark(editor, found, found + int(options.text.size()));
    if (isVisible())
        KeepClearOf(editor, found, found + int(options.text.size()));
    return true;
}

// The union of the caret rectangles at both ends covers a match that wraps over lines. The dialog
// moves only when its frame overlaps the match. With the match bottom at 500, it goes to y 516, or
// above the match (never above the screen's top) when it would pass the screen's bottom.
void TFindDialog::KeepClearOf(TRichEdit* editor, int start, int end)
{
    QTextCursor at(editor->document());
    at.setPosition(start);
    QRect match = editor->cursorRect(at);
    at.setPosition(end);
    match = match.united(editor->cursorRect(at));
    match = QRect(editor->viewport()->mapToGlobal(match.topLeft()), match.size());
    const QRect outer = frameGeometry();
    if (!outer.intersects(match) || !screen())
        return;
    // Below the match where the screen has room, else above it.
    const QRect area = screen()->availableGeometry();
    constexpr int gap = 16;
    int y = match.bottom() + gap;
    if (y + outer.height() > area.bottom())
        y = std::max(area.top(), match.top() - gap - outer.height());
    move(outer.left(), y);
}

void TFindDialog::SayNotFound(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, Application->Title,
                    QStringLiteral("Der Suchtext \"%1\" wurde nicht gefunden.").arg(text), QMessageBox::Ok,
                    owner);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.exec();
    // The modal message box took the activation from the dialog.
    if (owner == this)
        TakeKeysBack();
}

// Runs 100 ms later, after the modal window has closed, and only if the dialog is still shown.
void TFindDialog::TakeKeysBack()
{
    QTimer::singleShot(100, this, [this] {
        if (isVisible()) {
            raise();
            activateWindow();
        }
    });
}

void TFindDialog::WeitersuchenClick()
{
    if (TRichEdit* editor = Target())
        Application->Run([&] { Find(editor, Options()); });
}

// Replaces only when the current selection is a match for the options, as after a find, and then
// finds the next one. The first click on an unmatched selection only finds.
void TFindDialog::ErsetzenClick()
{
    TRichEdit* editor = Target();
    if (!editor)
        return;
    Application->Run([&] {
        const TSearchOptions options = Options();
        QTextCursor cursor = editor->textCursor();
        if (selectionMatches(cursor, options)) {
            replaceSelection(cursor, m_replaceEdit->text());
            editor->setTextCursor(cursor);
        }
        Find(editor, options);
    });
}

void TFindDialog::AlleErsetzenClick()
{
    TRichEdit* editor = Target();
    if (!editor)
        return;
    // The progress window belongs to the dialog here, since the replace buttons are shown only in
    // the visible dialog.
    Application->Run([&] {
        const TSearchOptions options = Options();
        QPointer<TRichEdit> alive(editor);
        int replaced;
        {
            TSearchProgressWindow progress(this);
            replaced = ReplaceAll(*editor->document(), options, m_replaceEdit->text(), std::ref(progress));
            if (progress.Shown())
                TakeKeysBack();
        }
        // "Not found" is reported only when the note still exists and nothing was replaced.
        if (alive && replaced == 0)
            SayNotFound(this, options.text);
    });
}
