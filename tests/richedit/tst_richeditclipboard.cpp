// The clipboard of the control with data from outside: pasted HTML reads nothing beyond itself, and
// the data of a selection is made only when a program asks for it.
#include "PictureHandler.h"
#include "RichEditTestSupport.h"
#include "RtfReader.h"
#include "SelectionMimeData.h"
#include "TRichEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Reports every open and read of a file in a folder.
class FolderWatch
{
public:
    explicit FolderWatch(const QString& folder)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
    }
    ~FolderWatch() { ::close(m_fd); }
    bool valid() const { return m_fd >= 0; }
    QStringList touched() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = ::read(m_fd, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                names << QString::fromUtf8(event->len ? event->name : "");
                p += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    int m_fd = -1;
};

// A reader blocked on a FIFO waits for a writer: this one comes by now and then until the test ends,
// so that a fault shows as a failure instead of a hang.
class FifoUnblocker
{
public:
    explicit FifoUnblocker(const QByteArray& fifo)
        : m_thread([this, fifo] {
              while (!m_done) {
                  std::this_thread::sleep_for(std::chrono::milliseconds(200));
                  const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0)
                      ::close(fd);
              }
          })
    {
    }
    ~FifoUnblocker()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// While it lives, memory beyond what the process has plus 512 MiB cannot be had: a read without end
// fails soon instead of filling the machine.
class MemoryCap
{
public:
    MemoryCap()
    {
        ::getrlimit(RLIMIT_AS, &m_old);
        QFile status(QStringLiteral("/proc/self/status"));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:")) {
                const rlim_t now = rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
                rlimit cap{now + (rlim_t(512) << 20), m_old.rlim_max};
                ::setrlimit(RLIMIT_AS, &cap);
            }
    }
    ~MemoryCap() { ::setrlimit(RLIMIT_AS, &m_old); }

private:
    rlimit m_old{};
};

class ExposedEdit : public TRichEdit
{
public:
    using TRichEdit::createMimeDataFromSelection;
};

} // namespace

class TestRichEditClipboard : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void pastedHtmlReadsNoOutsideResource_data();
    void pastedHtmlReadsNoOutsideResource();
    void pastedPictureComesFromTheClipboardImage();
    void selectionDataIsMadeWhenAskedFor();
    void copiedDataStaysAsCopied();
    void followedSelectionOffersNothingAfterAChange();
    void followedSelectionsOfOneRangeMakeEachFormatOnce();
};

void TestRichEditClipboard::pastedHtmlReadsNoOutsideResource_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("mimeType");
    const QString html = QStringLiteral("text/html");
    const QString qt = QStringLiteral("application/x-qrichtext");
    QTest::newRow("/dev/zero as file URL") << u"<img src=\"file:///dev/zero\">"_qs << html;
    QTest::newRow("/dev/zero as path, sized")
        << u"<img src=\"/dev/zero\" width=\"20\" height=\"20\">"_qs << html;
    QTest::newRow("FIFO as file URL") << u"<img src=\"file://%1/fifo\">"_qs << html;
    QTest::newRow("FIFO as path") << u"<img src=\"%1/fifo\">"_qs << html;
    QTest::newRow("FIFO in Qt's own format") << u"<img src=\"%1/fifo\">"_qs << qt;
    QTest::newRow("missing file") << u"<img src=\"%1/fehlt.png\">"_qs << html;
    QTest::newRow("network address") << u"<img src=\"http://127.0.0.1:9/bild.png\">"_qs << html;
    QTest::newRow("style sheet FIFO")
        << u"<link rel=\"stylesheet\" type=\"text/css\" href=\"%1/fifo\" />"_qs << html;
    QTest::newRow("style sheet /dev/zero")
        << u"<link rel=\"stylesheet\" type=\"text/css\" href=\"file:///dev/zero\" />"_qs << html;
    QTest::newRow("table background FIFO")
        << u"<table background=\"%1/fifo\"><tr><td style=\"background-image: url(%1/fifo)\">z</td></tr></table>"_qs
        << html;
}

// A web page can put such HTML on the clipboard.
void TestRichEditClipboard::pastedHtmlReadsNoOutsideResource()
{
    QFETCH(QString, html);
    QFETCH(QString, mimeType);
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    if (!QFile::exists(QFile::decodeName(fifo)))
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    FolderWatch watch(dir.path());
    if (!watch.valid())
        qWarning("no inotify here: only hangs, memory and the pasted content are checked");
    FifoUnblocker unblocker(fifo);
    MemoryCap cap;

    auto* data = new QMimeData;
    data->setData(mimeType,
                  (u"vorher "_qs + QString(html).replace(u"%1"_qs, dir.path()) + u" nachher"_qs).toUtf8());
    data->setText(u"Text"_qs);

    TRichEdit edit;
    QVERIFY(pasteIntoShownEdit(edit, data));
    QTest::qWait(20);

    if (watch.valid())
        QCOMPARE(watch.touched(), QStringList());
    const QString text = edit.document()->toRawText();
    QVERIFY2(text.contains(u"vorher"_qs) && text.contains(u"nachher"_qs), qPrintable(text));
    QVERIFY(!text.contains(QChar::ObjectReplacementCharacter));
}

// Copying a picture in a browser gives HTML that names it and the picture's own data.
void TestRichEditClipboard::pastedPictureComesFromTheClipboardImage()
{
    QImage picture(3, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    auto* data = new QMimeData;
    data->setHtml(u"<img src=\"https://example.invalid/bild.png\">"_qs);
    data->setImageData(picture);
    QApplication::clipboard()->setMimeData(data);

    TRichEdit edit;
    edit.PasteFromClipboard();
    const QString text = edit.document()->toRawText();
    QCOMPARE(text.count(QChar::ObjectReplacementCharacter), 1);
    const Picture pasted =
        pictureOf(formatAt(*edit.document(), int(text.indexOf(QChar::ObjectReplacementCharacter))));
    QCOMPARE(PictureCache::decode(pasted, QSize()).convertToFormat(QImage::Format_RGB32), picture);

    // Two pictures cannot both be the one in the data: neither is pasted.
    data = new QMimeData;
    data->setHtml(
        u"a<img src=\"https://example.invalid/1.png\">b<img src=\"https://example.invalid/2.png\">c"_qs);
    data->setImageData(picture);
    QApplication::clipboard()->setMimeData(data);
    edit.SelectAllText();
    edit.PasteFromClipboard();
    QCOMPARE(edit.document()->toRawText(), u"abc"_qs);
}

// Selecting everything in a big note hands it to the X11 selection; nothing is written until a
// program asks, and then only the format asked for.
void TestRichEditClipboard::selectionDataIsMadeWhenAskedFor()
{
    ExposedEdit edit;
    QString lines;
    for (int i = 0; i < 20000; ++i)
        lines += u"Zeile %1 mit etwas Text\n"_qs.arg(i);
    edit.LoadPlainText(lines.toUtf8());
    edit.SelectAllText();

    const std::unique_ptr<QMimeData> data(edit.createMimeDataFromSelection());
    auto* selection = qobject_cast<SelectionMimeData*>(data.get());
    QVERIFY(selection);
    QVERIFY(data->hasText());
    QVERIFY(data->hasHtml());
    QVERIFY(data->hasFormat(u"text/rtf"_qs));
    QCOMPARE(selection->producedFormats(), QStringList());

    QCOMPARE(data->text(), edit.toPlainText());
    QCOMPARE(selection->producedFormats(), QStringList{u"text/plain"_qs});
    QTextDocument copy;
    QVERIFY(Rtf::Read(data->data(u"text/rtf"_qs), copy));
    QCOMPARE(documentText(copy), documentText(*edit.document()));
    QCOMPARE(selection->producedFormats(), (QStringList{u"text/plain"_qs, u"text/rtf"_qs}));
}

// Copy by command and by key: an edit after it does not change what was copied, and nothing is
// written at the copy itself.
void TestRichEditClipboard::copiedDataStaysAsCopied()
{
    TRichEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.LoadPlainText("eins zwei drei");
    edit.SetSelection(5, 9);
    edit.CopyToClipboard();
    auto* copied = qobject_cast<const SelectionMimeData*>(QApplication::clipboard()->mimeData());
    QVERIFY(copied);
    QCOMPARE(copied->producedFormats(), QStringList());
    edit.textCursor().insertText(u"vier"_qs);
    QCOMPARE(QApplication::clipboard()->text(), u"zwei"_qs);

    edit.SetSelection(0, 4);
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClicks(&edit, "neun"); // typed over the selection
    QCOMPARE(documentText(*edit.document()), u"neun vier drei"_qs);
    QCOMPARE(QApplication::clipboard()->text(), u"eins"_qs);
    QTextDocument rtf;
    QVERIFY(Rtf::Read(QApplication::clipboard()->mimeData()->data(u"text/rtf"_qs), rtf));
    QCOMPARE(documentText(rtf), u"eins"_qs);

    edit.SetSelection(0, 4);
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(documentText(*edit.document()), u" vier drei"_qs);
    QCOMPARE(QApplication::clipboard()->text(), u"neun"_qs);
}

// The X11 selection's data reads the document only while it is unchanged.
void TestRichEditClipboard::followedSelectionOffersNothingAfterAChange()
{
    TRichEdit edit;
    edit.LoadPlainText("eins zwei drei");
    edit.SetSelection(5, 9);
    SelectionMimeData untouched(edit.textCursor(), SelectionMimeData::Followed);
    SelectionMimeData asked(edit.textCursor(), SelectionMimeData::Followed);
    QCOMPARE(asked.text(), u"zwei"_qs);
    edit.textCursor().insertText(u"vier"_qs);

    QCOMPARE(untouched.formats(), QStringList());
    QCOMPARE(untouched.text(), QString());
    QCOMPARE(asked.text(), u"zwei"_qs); // what it gave before the change
    QVERIFY(asked.hasHtml());
}

// Every selection change gives the X11 selection new data, and programs that watch it ask again: the
// same range of an unchanged document is made once and then reused.
void TestRichEditClipboard::followedSelectionsOfOneRangeMakeEachFormatOnce()
{
    TRichEdit edit;
    edit.LoadPlainText("eins zwei drei");
    edit.SetSelection(5, 9);
    const QString html = u"text/html"_qs;
    const QByteArray first = SelectionMimeData(edit.textCursor(), SelectionMimeData::Followed).data(html);
    const QByteArray again = SelectionMimeData(edit.textCursor(), SelectionMimeData::Followed).data(html);
    QCOMPARE(again, first);
    QCOMPARE(again.constData(), first.constData()); // the very bytes made before

    edit.SetSelection(0, 4); // another range
    QVERIFY(SelectionMimeData(edit.textCursor(), SelectionMimeData::Followed).data(html).contains("eins"));
    edit.SetSelection(5, 9);
    const QByteArray other = SelectionMimeData(edit.textCursor(), SelectionMimeData::Followed).data(html);
    QCOMPARE(other, first);
    QVERIFY(other.constData() != first.constData());

    QTextCursor(edit.document()).insertText(u"null "_qs); // a change: the range is read again
    edit.SetSelection(5, 9);
    const QString changed = SelectionMimeData(edit.textCursor(), SelectionMimeData::Followed).text();
    QCOMPARE(changed, u"eins"_qs);
}

QTEST_MAIN(TestRichEditClipboard)
#include "tst_richeditclipboard.moc"
