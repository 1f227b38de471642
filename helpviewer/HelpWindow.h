#pragma once

#include <QTextBrowser>
#include <QWidget>

#include <memory>

class ChmHelpFile;
class QTreeWidget;
class QTreeWidgetItem;
struct SitemapEntry;

// Shows the topics of one .chm file; pictures, style sheets and links come from inside the archive.
class ChmBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    ChmBrowser(const ChmHelpFile& help, QWidget* parent);
    QVariant loadResource(int type, const QUrl& name) override;

private:
    const ChmHelpFile& m_help;
};

// The help window of one .chm file: the table of contents beside the topic, back and forward.
// A top-level window of its own that deletes itself when closed.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    HelpWindow(std::unique_ptr<ChmHelpFile> help, const QString& fileName);
    ~HelpWindow() override;

    const QString& FileName() const { return m_fileName; }
    // Shows the topic of a context number, or the default topic when the file has none for it.
    void ShowContext(quint32 context);
    void ShowTopic(const QByteArray& archivePath);

    static QUrl TopicUrl(const QByteArray& archivePath);

private:
    void AddEntries(QTreeWidgetItem* parent, const QList<SitemapEntry>& entries);
    void OpenLink(const QUrl& url);

    std::unique_ptr<ChmHelpFile> m_help;
    QString m_fileName;
    ChmBrowser* m_browser = nullptr;
    QTreeWidget* m_contents = nullptr;
};
