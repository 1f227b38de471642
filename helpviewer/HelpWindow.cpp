/*
 * Shows one CHM file in a window: a ChmBrowser that loads every resource from the archive, beside
 * tabs for the table of contents, the keyword index and full-text search. Tree entries, index
 * keywords, search results and links all end in showTopic, which sets a chm URL on the browser.
 * The browser's sourceChanged goes to followTopic, which selects the matching contents entry
 * through m_contentsByTopic, filled by buildContents. Pages too large or nested too deeply for
 * Qt's layout are replaced by plain text, and large ones are split into parts reached by a "teil"
 * query. Links into other files leave through OtherFileLinked.
 */
#include "HelpWindow.h"

#include "ChmHelpFile.h"
#include "HelpProgress.h"
#include "HelpText.h"
#include "HtmlScan.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Scheme = QStringLiteral("chm");
// TopicRole holds an entry's Local string or a search result's archive path; TopicKeyRole holds
// the lower-case topic key that m_contentsByTopic uses.
constexpr int TopicRole = Qt::UserRole;
constexpr int TopicKeyRole = Qt::UserRole + 1;

// The archive path of a link written as "ms-its:file.chm::/topic.htm" or "mk:@MSITStore:file.chm::/x".
QByteArray archivePathOf(const QUrl& url)
{
    // For chm URLs the path is the archive path. Otherwise the path is everything after the first
    // "::", so "ms-its:file.chm::/topic.htm" gives "/topic.htm". Without "::" the result is empty,
    // which callers treat as a link outside the archive.
    if (url.scheme() == Scheme)
        return url.path().toUtf8();
    const QString text = url.toString(QUrl::PrettyDecoded | QUrl::RemoveFragment);
    const qsizetype separator = text.indexOf(QLatin1String("::"));
    return separator < 0 ? QByteArray() : text.mid(separator + 2).toUtf8();
}

// The help file that a link "ms-its:other.chm::/topic.htm" names, as written; empty for a link into
// the file shown.
QString fileOfLink(const QUrl& url)
{
    if (url.scheme() == Scheme)
        return {};
    const QString text = url.toString(QUrl::PrettyDecoded | QUrl::RemoveFragment);
    const qsizetype separator = text.indexOf(QLatin1String("::"));
    if (separator < 0)
        return {};
    // "mk:@MSITStore:x.chm::/a.htm" gives "x.chm". The prefix is matched in any case, and only the
    // first prefix that matches is removed.
    QString file = text.left(separator);
    for (QLatin1String prefix : {QLatin1String("mk:@MSITStore:"), QLatin1String("ms-its:"), QLatin1String("its:")}) {
        if (file.startsWith(prefix, Qt::CaseInsensitive)) {
            file = file.mid(prefix.size());
            break;
        }
    }
    return file;
}

// Stands in for a picture that is missing or cannot be decoded.
QImage placeholder()
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A page whose nesting Qt's layout cannot take, as paragraphs of its text.
QString textPage(const QString& html)
{
    // The title is escaped, and each line of the plain text becomes its own escaped paragraph, so
    // no markup of the original page reaches the layout.
    QString page = QStringLiteral("<html><head><title>") + htmlTitle(html).toHtmlEscaped() +
                   QStringLiteral("</title></head><body><p><i>Diese Seite ist zu tief verschachtelt und wird "
                                  "als reiner Text gezeigt.</i></p>");
    const QString text = htmlToPlainText(html);
    for (QStringView line : QStringView(text).split(u'\n'))
        page += QStringLiteral("<p>") + line.toString().toHtmlEscaped() + QStringLiteral("</p>");
    return page + QStringLiteral("</body></html>");
}

QByteArray topicKey(const QByteArray& archivePath)
{
    // Keys are lower case so that links and entries differing only in case find one another.
    return archivePath.toLower();
}

} // namespace

ChmBrowser::ChmBrowser(const ChmHelpFile& help, QWidget* parent) : QTextBrowser(parent), m_help(help) {}

QVariant ChmBrowser::loadResource(int type, const QUrl& name)
{
    // A null result would make Qt look for the name in the file system itself: whatever is not in the
    // archive gets an empty resource of its kind instead.
    const auto empty = [type]() -> QVariant {
        if (type == QTextDocument::ImageResource)
            return placeholder();
        if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
            return QStringLiteral("");
        return QByteArray("");
    };
    // Relative names resolve against the document's base URL when it has one, else against the
    // current source, that is the topic shown.
    const QUrl base = document()->baseUrl().isValid() ? document()->baseUrl() : source();
    const QUrl url = name.isRelative() ? base.resolved(name) : name;
    const QByteArray path = archivePathOf(url);
    if (path.isEmpty())
        return empty();
    const auto resolved = m_help.Resolve(path);
    if (!resolved)
        return empty();
    // The next part of a page shown in parts needs no second reading.
    const int part = QUrlQuery(url).queryItemValue(QStringLiteral("teil")).toInt();
    // The cached parts are reused only for the same resolved path; textPart is then given an empty
    // html, which it never reads because it does not rebuild.
    if (type == QTextDocument::HtmlResource && part > 0 && *resolved == m_partsPath && !m_parts.isEmpty())
        return textPart(*resolved, QString(), part);
    const auto bytes = m_help.Read(*resolved);
    if (!bytes)
        return empty();
    switch (type) {
    case QTextDocument::ImageResource: {
        const QImage image = QImage::fromData(*bytes);
        return image.isNull() ? placeholder() : image;
    }
    case QTextDocument::StyleSheetResource:
        return decodeHelpText(*bytes, m_help.Encoding());
    case QTextDocument::HtmlResource: {
        const QString html = decodeHelpText(*bytes, m_help.Encoding());
        // Size is checked first and cell count second, and both lead to paged text. Only nesting
        // too deep for either the scan or HtmlScan's table parse leads to a single text page.
        if (html.size() > MaxPageChars)
            return textPart(*resolved, html, part);
        const HtmlNesting nesting = measureNesting(html, MaxElementDepth, MaxTableDepth);
        if (nesting.Cells > MaxTableCells)
            return textPart(*resolved, html, part);
        if (nesting.Elements > MaxElementDepth || nesting.Tables > MaxTableDepth ||
            HtmlScan::parsedTableDepth(html, MaxTableDepth) > MaxTableDepth)
            return textPage(html);
        return html;
    }
    default:
        // Any other resource type gets the raw archive bytes.
        return *bytes;
    }
}

QString ChmBrowser::textPart(const QByteArray& path, const QString& html, int part)
{
    // The parts are rebuilt only for another page or when none exist; html and the title are read
    // only in this branch.
    if (path != m_partsPath || m_parts.isEmpty()) {
        m_partsPath = path;
        m_partsTitle = htmlTitle(html);
        m_parts.clear();
        const QString text = htmlToPlainText(html);
        // Parts end at a line's end where there is one in reach.
        qsizetype start = 0;
        while (start < text.size()) {
            HelpProgress::Tick();
            // Each part takes up to PartChars characters and ends just after the last line break
            // inside that window. For example, with start 0 and the last '\n' before the window's
            // end at index 9, the part is characters 0 to 9, and a single longer line is cut at
            // the window's end.
            qsizetype end = std::min(text.size(), start + PartChars);
            if (end < text.size()) {
                const qsizetype line = text.lastIndexOf(u'\n', end - 1);
                // A line break at start itself does not count, so the part does not shrink to a
                // single character.
                if (line > start)
                    end = line + 1;
            }
            m_parts.append(text.mid(start, end - start));
            start = end;
        }
        // A page with no text still gets one empty part, so count is at least 1 for the clamp
        // below.
        if (m_parts.isEmpty())
            m_parts.append(QString());
    }
    const int count = int(m_parts.size());
    // Out-of-range numbers show the nearest part: 0 shows part 1, and a number past the end shows
    // the last part.
    part = std::clamp(part, 1, count);
    const auto link = [&](int to, const QString& text) {
        // A link is the topic's chm URL with a teil query, which openLink passes straight to
        // setSource so that loadResource serves it from the cache.
        QUrl url = HelpWindow::topicUrl(path);
        url.setQuery(QStringLiteral("teil=%1").arg(to));
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text);
    };
    QString navigation = QStringLiteral("<p>");
    if (part > 1)
        navigation += link(part - 1, QStringLiteral("Vorheriger Teil")) + QStringLiteral(" &nbsp; ");
    if (part < count)
        navigation += link(part + 1, QStringLiteral("Nächster Teil"));
    navigation += QStringLiteral("</p>");
    QString page = QStringLiteral("<html><head><title>") + m_partsTitle.toHtmlEscaped() +
                   QStringLiteral("</title></head><body><p><i>Diese Seite ist zu groß, um sie auf einmal "
                                  "darzustellen, und wird als reiner Text in Teilen gezeigt: Teil %1 von %2.</i></p>")
                       .arg(part)
                       .arg(count);
    // Navigation links appear above and below the text only when there is more than one part.
    if (count > 1)
        page += navigation;
    for (QStringView line : QStringView(m_parts[part - 1]).split(u'\n'))
        page += QStringLiteral("<p>") + line.toString().toHtmlEscaped() + QStringLiteral("</p>");
    if (count > 1)
        page += navigation;
    return page + QStringLiteral("</body></html>");
}

HelpWindow::HelpWindow(std::unique_ptr<ChmHelpFile> help, const QString& fileName)
    : m_help(std::move(help)), m_fileName(fileName)
{
    setObjectName(QStringLiteral("HtmlHelpWindow"));
    // Closing deletes the window, and that deletion is what makes the server answer Closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_help->Title().isEmpty() ? QFileInfo(fileName).fileName() : m_help->Title());
    resize(860, 600);

    // The browser is built before the tool bar, whose actions connect to m_browser, and the
    // contents, index and search page are built before buildTabs adds them.
    buildBrowser();
    buildContents();
    QWidget* indexPage = buildIndexPage();
    QWidget* searchPage = buildSearchPage();
    buildTabs(indexPage, searchPage);
    QToolBar* tools = buildToolBar();

    auto* splitter = new QSplitter;
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 620});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(splitter, 1);
}

void HelpWindow::buildBrowser()
{
    m_browser = new ChmBrowser(*m_help, this);
    m_browser->setObjectName(QStringLiteral("Topic"));
    // With link following off, every click goes through openLink, and sourceChanged keeps the
    // contents selection in step with the topic shown.
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::openLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::followTopic);
}

void HelpWindow::buildContents()
{
    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("Contents"));
    m_contents->header()->hide();
    fillTree(m_contents, m_help->Contents());
    // Only trees of at most MaxExpandedEntries entries are opened fully.
    if (m_help->Contents().size() <= MaxExpandedEntries)
        m_contents->expandAll();
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        HelpProgress::Tick();
        const QString local = (*it)->data(0, TopicRole).toString();
        // Entries whose Local value does not resolve get no key and cannot be found by
        // followTopic.
        const auto topic = entryTopic(local);
        if (!topic)
            continue;
        const QByteArray key = topicKey(*topic);
        (*it)->setData(0, TopicKeyRole, key);
        // The first entry of a topic stands for it.
        if (!m_contentsByTopic.contains(key))
            m_contentsByTopic.insert(key, *it);
        // A key with an anchor, such as "a.htm#x", also stands for "a.htm" if no entry has claimed
        // that yet, so a visit without an anchor still selects an entry.
        const qsizetype hash = key.indexOf('#');
        if (hash >= 0 && !m_contentsByTopic.contains(key.left(hash)))
            m_contentsByTopic.insert(key.left(hash), *it);
    }
    connect(m_contents, &QTreeWidget::itemActivated, this, &HelpWindow::openEntry);
    connect(m_contents, &QTreeWidget::itemClicked, this, &HelpWindow::openEntry);
}

QWidget* HelpWindow::buildIndexPage()
{
    // The keywords of the .hhk, found by typing their beginning.
    auto* indexPage = new QWidget;
    m_indexText = new QLineEdit;
    m_indexText->setObjectName(QStringLiteral("IndexText"));
    m_indexText->setPlaceholderText(QStringLiteral("Zu suchendes Schlüsselwort"));
    m_index = new QTreeWidget;
    m_index->setObjectName(QStringLiteral("IndexList"));
    m_index->header()->hide();
    m_index->setRootIsDecorated(false);
    fillTree(m_index, m_help->Index());
    m_index->expandAll();
    auto* indexShow = new QPushButton(QStringLiteral("Anzeigen"));
    indexShow->setObjectName(QStringLiteral("IndexShow"));
    // textEdited fires only on the user's typing, not when the text is set from code.
    connect(m_indexText, &QLineEdit::textEdited, this, &HelpWindow::findInIndex);
    connect(m_indexText, &QLineEdit::returnPressed, this, [this] { openEntry(m_index->currentItem()); });
    connect(indexShow, &QPushButton::clicked, this, [this] { openEntry(m_index->currentItem()); });
    connect(m_index, &QTreeWidget::itemActivated, this, &HelpWindow::openEntry);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->addWidget(new QLabel(QStringLiteral("Schlüsselwort:")));
    indexLayout->addWidget(m_indexText);
    indexLayout->addWidget(m_index, 1);
    indexLayout->addWidget(indexShow, 0, Qt::AlignRight);
    return indexPage;
}

QWidget* HelpWindow::buildSearchPage()
{
    // Full-text search over all pages.
    auto* searchPage = new QWidget;
    m_searchText = new QLineEdit;
    m_searchText->setObjectName(QStringLiteral("SearchText"));
    m_searchText->setPlaceholderText(QStringLiteral("Gesuchte Wörter"));
    auto* searchButton = new QPushButton(QStringLiteral("Themen auflisten"));
    searchButton->setObjectName(QStringLiteral("SearchButton"));
    m_searchStatus = new QLabel;
    m_searchStatus->setObjectName(QStringLiteral("SearchStatus"));
    m_searchResults = new QListWidget;
    m_searchResults->setObjectName(QStringLiteral("SearchResults"));
    connect(m_searchText, &QLineEdit::returnPressed, this, &HelpWindow::Search);
    connect(searchButton, &QPushButton::clicked, this, &HelpWindow::Search);
    connect(m_searchResults, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { showTopic(item->data(TopicRole).toByteArray()); });
    connect(m_searchResults, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { showTopic(item->data(TopicRole).toByteArray()); });
    auto* searchLayout = new QVBoxLayout(searchPage);
    searchLayout->addWidget(new QLabel(QStringLiteral("Suchbegriffe:")));
    searchLayout->addWidget(m_searchText);
    searchLayout->addWidget(searchButton, 0, Qt::AlignRight);
    searchLayout->addWidget(m_searchStatus);
    searchLayout->addWidget(m_searchResults, 1);
    return searchPage;
}

void HelpWindow::buildTabs(QWidget* indexPage, QWidget* searchPage)
{
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->addTab(m_contents, QStringLiteral("Inhalt"));
    m_tabs->addTab(indexPage, QStringLiteral("Index"));
    m_tabs->addTab(searchPage, QStringLiteral("Suchen"));
    // A click on a tab leaves the keys with the page's text field, so typing goes on there.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int page) {
        // Tab 1 is the index page and tab 2 the search page, in the order they are added above.
        if (page == 1)
            m_indexText->setFocus(Qt::TabFocusReason);
        else if (page == 2)
            m_searchText->setFocus(Qt::TabFocusReason);
    });
}

QToolBar* HelpWindow::buildToolBar()
{
    auto* tools = new QToolBar;
    QAction* back = tools->addAction(QStringLiteral("Zurück"), m_browser, &QTextBrowser::backward);
    back->setObjectName(QStringLiteral("Back"));
    // Back and forward start disabled and from then on follow the browser's availability signals.
    back->setEnabled(false);
    QAction* forward = tools->addAction(QStringLiteral("Vorwärts"), m_browser, &QTextBrowser::forward);
    forward->setObjectName(QStringLiteral("Forward"));
    forward->setEnabled(false);
    QAction* home =
        tools->addAction(QStringLiteral("Startseite"), this, [this] { showTopic(m_help->defaultTopic()); });
    home->setObjectName(QStringLiteral("Home"));
    QAction* print = tools->addAction(QStringLiteral("Drucken"), this, &HelpWindow::Print);
    print->setObjectName(QStringLiteral("Print"));
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    return tools;
}

HelpWindow::~HelpWindow() = default;

// "/a.htm#sec" becomes a chm URL with path "/a.htm" and fragment "sec"; without '#' the whole
// value is the path.
QUrl HelpWindow::topicUrl(const QByteArray& archivePath)
{
    QUrl url;
    url.setScheme(Scheme);
    const qsizetype hash = archivePath.indexOf('#');
    url.setPath(QString::fromUtf8(hash < 0 ? archivePath : archivePath.left(hash)));
    if (hash >= 0)
        url.setFragment(QString::fromUtf8(archivePath.mid(hash + 1)));
    return url;
}

void HelpWindow::showContext(quint32 context)
{
    // A context id the file does not map shows the default topic.
    showTopic(m_help->contextTopic(context).value_or(m_help->defaultTopic()));
}

void HelpWindow::showTopic(const QByteArray& archivePath)
{
    if (archivePath.isEmpty())
        return;
    m_browser->setSource(topicUrl(archivePath), QTextDocument::HtmlResource);
}

// Puts the window beside the editor on the editor's screen (or the primary screen), with 10 by 40
// pixels added for the frame. The right side is chosen if the window fits there, or if it fits on
// neither side and the right has at least as much room; otherwise the left side. Example: area
// 0–1919, editor x 0–999, window 860×600 plus frame 870×640. The right room is 920, so x is 1000,
// within the clamp of 0 to 1050. Without an editor the window goes to the right edge, centred
// vertically.
void HelpWindow::placeBeside(const QRect& editor)
{
    QScreen* screen = editor.isValid() ? QGuiApplication::screenAt(editor.center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame is not known before the window is shown: room for a usual one.
    const QSize decoration(10, 40);
    // The window is shrunk to fit the screen area minus the frame before its size is used below.
    resize(this->size().boundedTo(area.size() - decoration));
    const QSize size = this->size() + decoration;
    int x = area.right() + 1 - size.width();
    if (editor.isValid()) {
        const int right = area.right() + 1 - (editor.right() + 1);
        const int left = editor.left() - area.left();
        if (right >= size.width() || (left < size.width() && right >= left))
            x = editor.right() + 1;
        else
            x = editor.left() - size.width();
    }
    x = std::clamp(x, area.left(), area.right() + 1 - size.width());
    const int y = editor.isValid() ? std::clamp(editor.top(), area.top(), area.bottom() + 1 - size.height())
                                   : area.top() + (area.height() - size.height()) / 2;
    move(x, y);
}

std::optional<QByteArray> HelpWindow::resolveTopic(const QByteArray& topic) const
{
    return m_help->resolveTopic(topic);
}

bool HelpWindow::printTopic(QPrinter* printer)
{
    m_browser->print(printer);
    // Success is judged only by the printer not being left in its error state.
    return printer->printerState() != QPrinter::Error;
}

void HelpWindow::Print()
{
    // The printer is kept across calls, so choices made in the dialog carry over to the next
    // print.
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The print job is named after the topic (CUPS shows it in its queue).
    const QString topic = m_browser->documentTitle();
    m_printer->setDocName(topic.isEmpty() ? windowTitle() : topic);
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("Thema drucken"));
    // Printing the selection is offered only while text is selected.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, m_browser->textCursor().hasSelection());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!printTopic(m_printer.get()))
        QMessageBox::warning(this, windowTitle(), QStringLiteral("Das Thema konnte nicht gedruckt werden."));
}

void HelpWindow::fillTree(QTreeWidget* tree, const QList<SitemapEntry>& entries)
{
    // The last item of each depth; an entry hangs below the last item one level up. Items are built
    // before the tree gets them, which is much faster for large sitemaps.
    std::vector<QTreeWidgetItem*> open;
    QList<QTreeWidgetItem*> topLevel;
    for (const SitemapEntry& entry : entries) {
        HelpProgress::Tick();
        // A depth is clamped to 0 through the number of open levels, so no level can be skipped.
        // Depths 0, 1, 3 become 0, 1, 2, and the third entry hangs below the second. Negative
        // depths become 0, and depths are never more than MaxTreeDepth.
        const size_t depth =
            size_t(std::clamp(entry.Depth, 0, std::min<int>(MaxTreeDepth, int(open.size()))));
        open.resize(depth);
        auto* item = new QTreeWidgetItem;
        // An entry without a name shows its Local value.
        item->setText(0, entry.Name.isEmpty() ? entry.Local : entry.Name);
        item->setData(0, TopicRole, entry.Local);
        if (depth == 0)
            topLevel.append(item);
        else
            open.back()->addChild(item);
        open.push_back(item);
    }
    tree->addTopLevelItems(topLevel);
}

std::optional<QByteArray> HelpWindow::entryTopic(const QString& local) const
{
    if (local.isEmpty())
        return std::nullopt;
    QByteArray path = local.toUtf8();
    // "ms-its:file.chm::/topic.htm" names a topic of this file as well.
    if (const qsizetype separator = path.indexOf("::"); separator >= 0)
        path = path.mid(separator + 2);
    // Whether and to what the path resolves is left to ChmHelpFile::resolveTopic.
    return m_help->resolveTopic(path);
}

void HelpWindow::openEntry(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (auto topic = entryTopic(item->data(0, TopicRole).toString()))
        showTopic(*topic);
}

void HelpWindow::followTopic(const QUrl& url)
{
    if (url.scheme() != Scheme)
        return;
    // The key is the lower-case path, with '#' and the lower-case fragment added when there is
    // one, matching the keys built in buildContents.
    const QByteArray path = topicKey(url.path().toUtf8());
    const QByteArray anchored = url.hasFragment() ? path + '#' + url.fragment().toUtf8().toLower() : path;
    // The chosen entry stays chosen when several entries name the topic.
    if (QTreeWidgetItem* current = m_contents->currentItem();
        current && current->data(0, TopicKeyRole).toByteArray() == anchored)
        return;
    // The entry for the anchor is looked up first, then the entry for the page; with neither, the
    // selection is cleared so that no stale entry stays marked.
    QTreeWidgetItem* item = m_contentsByTopic.value(anchored);
    if (!item)
        item = m_contentsByTopic.value(path);
    if (!item) {
        m_contents->clearSelection();
        return;
    }
    // The current item is set only when it changes.
    if (item != m_contents->currentItem())
        m_contents->setCurrentItem(item);
    m_contents->scrollToItem(item);
}

void HelpWindow::findInIndex(const QString& text)
{
    // "ü" is found typed as "ü", "ue" or "u".
    const QString digraphs = foldForSearch(text.trimmed(), true);
    const QString letters = foldForSearch(text.trimmed(), false);
    // Input that is empty after trimming leaves the current keyword selected.
    if (digraphs.isEmpty())
        return;
    if (m_indexKeys.empty()) {
        // Folded once, at the first keyword typed.
        for (QTreeWidgetItemIterator it(m_index); *it; ++it)
            m_indexKeys.push_back({foldForSearch((*it)->text(0), true), foldForSearch((*it)->text(0), false), *it});
    }
    // The first keyword in tree order whose folding in either form starts with the typed text
    // wins. Typing "ue" matches "über" through "ueber", and "u" matches it through "uber".
    for (const auto& [keyDigraphs, keyLetters, item] : m_indexKeys) {
        if (keyDigraphs.startsWith(digraphs) || keyLetters.startsWith(letters)) {
            m_index->setCurrentItem(item);
            m_index->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return;
        }
    }
}

void HelpWindow::Search()
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Words are split on white space after folding, once with digraphs and once with base letters.
    const QStringList digraphWords =
        foldForSearch(m_searchText->text(), true).split(space, Qt::SkipEmptyParts);
    const QStringList letterWords =
        foldForSearch(m_searchText->text(), false).split(space, Qt::SkipEmptyParts);
    m_searchResults->clear();
    if (digraphWords.isEmpty()) {
        m_searchStatus->clear();
        return;
    }
    if (!m_searchPagesRead) {
        // Read once, at the first search.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Pages that cannot be read are skipped and are not tried again at later searches, since
        // the pages are read only once.
        for (const QByteArray& path : m_help->Pages()) {
            const auto bytes = m_help->Read(path);
            if (!bytes)
                continue;
            const QString html = decodeHelpText(*bytes, m_help->Encoding());
            SearchPage page;
            page.Path = path;
            page.Title = htmlTitle(html);
            // A page without a title is listed under the last part of its path.
            if (page.Title.isEmpty())
                page.Title = QString::fromUtf8(path.mid(path.lastIndexOf('/') + 1));
            // The title is put in front of the text so that words found only in the title also
            // match.
            const QString text = page.Title + u'\n' + htmlToPlainText(html);
            page.Digraphs = foldForSearch(text, true);
            page.Letters = foldForSearch(text, false);
            m_searchPages.push_back(std::move(page));
        }
        m_searchPagesRead = true;
        QApplication::restoreOverrideCursor();
    }
    // Pages that hold every word, in either folding; the most hits first.
    std::vector<std::pair<qsizetype, const SearchPage*>> found;
    for (const SearchPage& page : m_searchPages) {
        const auto all = [](const QString& text, const QStringList& words) {
            return std::all_of(words.begin(), words.end(),
                               [&](const QString& w) { return text.contains(w); });
        };
        // A page matches when every word occurs in one folding, even as part of a longer word:
        // "haus" finds "hausaufgabe".
        if (!all(page.Digraphs, digraphWords) && !all(page.Letters, letterWords))
            continue;
        // Hits are counted in the digraph folding only, so a page found through base letters alone
        // can count 0 hits.
        qsizetype hits = 0;
        for (const QString& word : digraphWords)
            hits += page.Digraphs.count(word);
        found.emplace_back(hits, &page);
    }
    // The sort is stable, so pages with equal hits keep the order that Pages() gives.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [hits, page] : found) {
        auto* item = new QListWidgetItem(page->Title, m_searchResults);
        item->setData(TopicRole, page->Path);
    }
    m_searchStatus->setText(found.empty()       ? QStringLiteral("Keine Themen gefunden.")
                            : found.size() == 1 ? QStringLiteral("1 Thema gefunden.")
                                                : QStringLiteral("%1 Themen gefunden.").arg(found.size()));
    if (!found.empty())
        m_searchResults->setCurrentRow(0);
}

void HelpWindow::openLink(const QUrl& link)
{
    // Relative links resolve against the topic shown.
    const QUrl url = link.isRelative() ? m_browser->source().resolved(link) : link;
    // A part of a page shown in parts.
    if (url.scheme() == Scheme && url.hasQuery()) {
        m_browser->setSource(url, QTextDocument::HtmlResource);
        return;
    }
    const QByteArray path = archivePathOf(url);
    // A link into another help file opens that file (its own window), resolved beside this one.
    if (const QString other = fileOfLink(url); !other.isEmpty() && !path.isEmpty()) {
        // The other file's name is taken relative to this file's directory; a link that names this
        // same file, as QFileInfo compares them, is handled as a link inside it.
        const QFileInfo here(m_fileName);
        const QString file = QFileInfo(here.dir(), other).absoluteFilePath();
        if (QFileInfo(file) != here) {
            // The fragment goes along after '#', so the other window can open the anchor.
            emit OtherFileLinked(file, path + (url.hasFragment() ? "#" + url.fragment().toUtf8() : QByteArray()));
            return;
        }
    }
    if (!path.isEmpty()) {
        if (auto resolved = m_help->Resolve(path)) {
            showTopic(*resolved + (url.hasFragment() ? "#" + url.fragment().toUtf8() : QByteArray()));
            return;
        }
    }
    // Links that do not resolve in the archive go to the desktop only for http, https and mailto;
    // others are ignored.
    if (url.scheme() == u"http" || url.scheme() == u"https" || url.scheme() == u"mailto")
        QDesktopServices::openUrl(url);
}
