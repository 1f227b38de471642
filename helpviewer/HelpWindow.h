#pragma once

#include <QHash>
#include <QTextBrowser>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ChmHelpFile;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
struct SitemapEntry;

// Shows the topics of one .chm file; pictures, style sheets and links come from inside the archive and
// nothing else is ever read: a name outside it gives an empty resource. A page nested too deeply for
// Qt's layout is shown as its text.
class ChmBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    ChmBrowser(const ChmHelpFile& help, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

    // Pages nested deeper than this (elements, or tables in tables) are shown as text.
    static constexpr int MaxElementDepth = 200;
    static constexpr int MaxTableDepth = 8;
    // Pages longer than this (characters of HTML) or with more table cells take Qt seconds to lay out:
    // they are shown as text, in parts of about PartChars characters ("?teil=N" in the topic's address).
    static constexpr qsizetype MaxPageChars = 500000;
    static constexpr qsizetype MaxTableCells = 2000;
    static constexpr qsizetype PartChars = 100000;

private:
    QString textPart(const QByteArray& path, const QString& html, int part);

    const ChmHelpFile& m_help;
    // The parts of the last page shown in parts.
    QByteArray m_partsPath;
    QString m_partsTitle;
    QStringList m_parts;
};

// The help window of one .chm file: contents, index and search beside the topic; back, forward, home
// and printing. A top-level window of its own that deletes itself when closed.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    HelpWindow(std::unique_ptr<ChmHelpFile> help, const QString& fileName);
    ~HelpWindow() override;

    const QString& FileName() const { return m_fileName; }
    // Shows the topic of a context number, or the default topic when the file has none for it.
    void showContext(quint32 context);
    void showTopic(const QByteArray& archivePath);
    // The archive path of a topic path of this file (see ChmHelpFile::resolveTopic).
    std::optional<QByteArray> resolveTopic(const QByteArray& topic) const;
    // Moves the window beside the editor's window (screen coordinates) on its screen: to its right or
    // left where there is more room, else to the screen's right edge.
    void placeBeside(const QRect& editor);
    // Prints the topic shown; false when the printer reported an error.
    bool printTopic(QPrinter* printer);

    static QUrl topicUrl(const QByteArray& archivePath);

signals:
    // A link names a topic of another help file (file: absolute path; topic: archive path, maybe with
    // an "#anchor").
    void OtherFileLinked(const QString& file, const QByteArray& topic);

public:
    // Trees of contents and index stop nesting here; deeper entries are shown at this depth.
    static constexpr int MaxTreeDepth = 32;
    // Contents with more entries than this start collapsed.
    static constexpr int MaxExpandedEntries = 64;

private:
    struct SearchPage
    {
        QByteArray Path;
        QString Title;
        QString Digraphs; // the text folded with umlauts as two letters
        QString Letters;  // and with umlauts as their base letters
    };

    // The window's parts, built in this order by the constructor.
    void buildBrowser();
    void buildContents();
    QWidget* buildIndexPage();
    QWidget* buildSearchPage();
    void buildTabs(QWidget* indexPage, QWidget* searchPage);
    QToolBar* buildToolBar();
    void fillTree(QTreeWidget* tree, const QList<SitemapEntry>& entries);
    void openEntry(QTreeWidgetItem* item);
    void openLink(const QUrl& url);
    void followTopic(const QUrl& url);
    void findInIndex(const QString& text);
    void Search();
    void Print();
    std::optional<QByteArray> entryTopic(const QString& local) const;

    std::unique_ptr<ChmHelpFile> m_help;
    QString m_fileName;
    ChmBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_contents = nullptr;
    QTreeWidget* m_index = nullptr;
    QLineEdit* m_indexText = nullptr;
    QLineEdit* m_searchText = nullptr;
    QListWidget* m_searchResults = nullptr;
    QLabel* m_searchStatus = nullptr;
    // Contents items by the lower-case archive path of their topic, with and without the anchor.
    QHash<QByteArray, QTreeWidgetItem*> m_contentsByTopic;
    // The index items with their text folded both ways for findInIndex, in the order of the tree.
    struct IndexKey
    {
        QString Digraphs;
        QString Letters;
        QTreeWidgetItem* Item;
    };
    std::vector<IndexKey> m_indexKeys;
    std::vector<SearchPage> m_searchPages;
    bool m_searchPagesRead = false;
    std::unique_ptr<QPrinter> m_printer;
};
