#include "HelpWindow.h"

#include "ChmHelpFile.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHeaderView>
#include <QSplitter>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString Scheme = QStringLiteral("chm");

// The archive path of a link written as "ms-its:file.chm::/topic.htm" or "mk:@MSITStore:file.chm::/x".
QByteArray ArchivePathOf(const QUrl& url)
{
    if (url.scheme() == Scheme)
        return url.path().toUtf8();
    const QString text = url.toString(QUrl::PrettyDecoded | QUrl::RemoveFragment);
    const qsizetype separator = text.indexOf(QLatin1String("::"));
    return separator < 0 ? QByteArray() : text.mid(separator + 2).toUtf8();
}

} // namespace

ChmBrowser::ChmBrowser(const ChmHelpFile& help, QWidget* parent) : QTextBrowser(parent), m_help(help) {}

QVariant ChmBrowser::loadResource(int type, const QUrl& name)
{
    const QUrl base = document()->baseUrl().isValid() ? document()->baseUrl() : source();
    const QUrl url = name.isRelative() ? base.resolved(name) : name;
    const QByteArray path = ArchivePathOf(url);
    if (path.isEmpty())
        return {};
    const auto resolved = m_help.Resolve(path);
    if (!resolved)
        return {};
    const auto bytes = m_help.Read(*resolved);
    if (!bytes)
        return {};
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource)
        return DecodeHelpText(*bytes);
    return *bytes;
}

HelpWindow::HelpWindow(std::unique_ptr<ChmHelpFile> help, const QString& fileName)
    : m_help(std::move(help)), m_fileName(fileName)
{
    setObjectName(QStringLiteral("HtmlHelpWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_help->Title().isEmpty() ? QFileInfo(fileName).fileName() : m_help->Title());
    resize(860, 600);

    m_browser = new ChmBrowser(*m_help, this);
    m_browser->setObjectName(QStringLiteral("Topic"));
    m_browser->setOpenLinks(false);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::OpenLink);

    m_contents = new QTreeWidget;
    m_contents->setObjectName(QStringLiteral("Contents"));
    m_contents->header()->hide();
    AddEntries(nullptr, m_help->Contents());
    m_contents->expandAll();
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QString local = item->data(0, Qt::UserRole).toString();
        if (local.isEmpty())
            return;
        const QByteArray local8 = local.toUtf8();
        const qsizetype hash = local8.indexOf('#');
        if (auto path = m_help->Resolve(hash < 0 ? local8 : local8.left(hash)))
            ShowTopic(*path + (hash < 0 ? QByteArray() : local8.mid(hash)));
    });
    connect(m_contents, &QTreeWidget::itemClicked, m_contents, &QTreeWidget::itemActivated);

    auto* tabs = new QTabWidget;
    tabs->addTab(m_contents, QStringLiteral("Inhalt"));

    auto* tools = new QToolBar;
    QAction* back = tools->addAction(QStringLiteral("Zurück"), m_browser, &QTextBrowser::backward);
    back->setObjectName(QStringLiteral("Back"));
    back->setEnabled(false);
    QAction* forward = tools->addAction(QStringLiteral("Vorwärts"), m_browser, &QTextBrowser::forward);
    forward->setObjectName(QStringLiteral("Forward"));
    forward->setEnabled(false);
    QAction* home =
        tools->addAction(QStringLiteral("Startseite"), this, [this] { ShowTopic(m_help->DefaultTopic()); });
    home->setObjectName(QStringLiteral("Home"));
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);

    auto* splitter = new QSplitter;
    splitter->addWidget(tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 620});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(splitter, 1);
}

HelpWindow::~HelpWindow() = default;

QUrl HelpWindow::TopicUrl(const QByteArray& archivePath)
{
    QUrl url;
    url.setScheme(Scheme);
    const qsizetype hash = archivePath.indexOf('#');
    url.setPath(QString::fromUtf8(hash < 0 ? archivePath : archivePath.left(hash)));
    if (hash >= 0)
        url.setFragment(QString::fromUtf8(archivePath.mid(hash + 1)));
    return url;
}

void HelpWindow::ShowContext(quint32 context)
{
    ShowTopic(m_help->ContextTopic(context).value_or(m_help->DefaultTopic()));
}

void HelpWindow::ShowTopic(const QByteArray& archivePath)
{
    if (archivePath.isEmpty())
        return;
    m_browser->setSource(TopicUrl(archivePath), QTextDocument::HtmlResource);
}

void HelpWindow::AddEntries(QTreeWidgetItem* parent, const QList<SitemapEntry>& entries)
{
    for (const auto& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_contents);
        item->setText(0, entry.Name.isEmpty() ? entry.Local : entry.Name);
        item->setData(0, Qt::UserRole, entry.Local);
        AddEntries(item, entry.Children);
    }
}

void HelpWindow::OpenLink(const QUrl& link)
{
    const QUrl url = link.isRelative() ? m_browser->source().resolved(link) : link;
    const QByteArray path = ArchivePathOf(url);
    if (!path.isEmpty()) {
        if (auto resolved = m_help->Resolve(path)) {
            ShowTopic(*resolved + (url.hasFragment() ? "#" + url.fragment().toUtf8() : QByteArray()));
            return;
        }
    }
    if (url.scheme() == u"http" || url.scheme() == u"https" || url.scheme() == u"mailto")
        QDesktopServices::openUrl(url);
}
