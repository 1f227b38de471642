// Skinned windows: frame geometry, title, outline, size limits, moving and the title-bar buttons, for a
// top-level window (the frame) and a window in an MDI area (a note).
#include "LookTestSupport.h"
#include "SkinMdiBackground.h"

#include <QScreen>
#include <QSignalSpy>

namespace {

// Expected pixel of a window at (x, y) on a tiled edge, from the main picture.
QColor edgePixel(const QImage& main, int source, int sourceWidth, int targetStart, int x, int y)
{
    // The target x is mapped into the tiled source span by source + (x - targetStart) %
    // sourceWidth. For example, source 12, width 122, start 12 and x = 200 give 12 + 188 % 122 =
    // 78.
    return main.pixelColor(source + (x - targetStart) % sourceWidth, y);
}

// Counts only the Space key presses that actually reach this widget.
class KeyRecorder : public QWidget
{
public:
    int spaces = 0;

protected:
    // The comparison adds 1 for Space and 0 for any other key.
    void keyPressEvent(QKeyEvent* event) override { spaces += event->key() == Qt::Key_Space; }
};

} // namespace

// Counts the paint events of the watched widget. Because the counter is that widget's child, it is
// deleted together with it.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        // Returning false lets each paint event go on, so the widget still draws as usual.
        return false;
    }
};

// init builds a fresh SkinnedFrame for every test, and Window then gives either the frame's own
// skinned form or a new note in its MDI area.
class TestSkinForm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void frameDrawnFromMainPicture_data();
    void frameDrawnFromMainPicture();
    void titleColourFollowsActivation_data();
    void titleColourFollowsActivation();
    void activationRedrawsTheTwoNotesItChanges();
    void longTitleIsCut_data();
    void longTitleIsCut();
    void outlineHasShapedCorners_data();
    void outlineHasShapedCorners();
    void sizingStaysWithinLimits_data();
    void sizingStaysWithinLimits();
    void titleBandMovesWindow_data();
    void titleBandMovesWindow();
    void titleBarButtons_data();
    void titleBarButtons();
    void titleBandIgnoresRightAndDoubleClicks_data();
    void titleBandIgnoresRightAndDoubleClicks();
    void altSpaceGoesNowhere();
    void backgroundTiledBehindNotes();

private:
    SkinnedForm Window(const QString& kind);
    // Replaced in each init and released in cleanup, so no window is carried over from one test to
    // the next.
    std::unique_ptr<SkinnedFrame> m_frame;
};

void TestSkinForm::init()
{
    quietMaskWarnings();
    // Waiting for exposure makes the grabs and geometry below reflect a shown window.
    m_frame = std::make_unique<SkinnedFrame>();
    QVERIFY(QTest::qWaitForWindowExposed(m_frame->window.get()));
}

void TestSkinForm::cleanup()
{
    m_frame.reset();
}

// "frame" returns the frame's own form. Any other kind adds a note titled "Ohne Namen" and moves
// its host to (20, 10) inside the area.
SkinnedForm TestSkinForm::Window(const QString& kind)
{
    if (kind == QLatin1String("frame"))
        return m_frame->skinned;
    SkinnedForm note = m_frame->addNote(QStringLiteral("Ohne Namen"));
    note.Host()->move(20, 10);
    return note;
}

void TestSkinForm::frameDrawnFromMainPicture_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("frame") << "frame";
    QTest::newRow("note") << "note";
}

void TestSkinForm::frameDrawnFromMainPicture()
{
    QFETCH(QString, kind);
    const SkinnedForm w = Window(kind);
    QWidget* form = w.form;
    // A note's frameless subwindow is the note itself, with nothing around it.
    QCOMPARE(w.Host()->size(), form->size());
    const int W = form->width();
    const int H = form->height();
    // The borders are 5 on the left, 29 for the title band, 5 on the right and 8 at the bottom.
    // That gives a width of W - 10 and a height of H - 29 - 8 = H - 37.
    QCOMPARE(form->contentsRect(), QRect(5, 29, W - 10, H - 37));
    const QImage shot = form->grab().toImage();
    const QImage main = w.skin->Content().pictures.value("main");
    // Title band 29 pixels: its last row is the top edge tiled from the main picture.
    for (int x : {20, W / 2, W - 20})
        QCOMPARE(shot.pixelColor(x, 28), edgePixel(main, 12, 122, 12, x, 28));
    // Left and right borders 5 pixels, bottom border 8 pixels, tiled.
    for (int y : {40, H / 2, H - 20}) {
        for (int x = 0; x < 5; ++x) {
            // The side borders repeat picture rows 29 to 73, a run of 45 rows that ends where the
            // bottom border starts (29 + 45 = 74). For example, y = 40 maps to row 29 + 11 % 45 =
            // 40.
            QCOMPARE(shot.pixelColor(x, y), main.pixelColor(x, 29 + (y - 29) % 45));
            // The right border takes the last five columns of the 146-wide picture, 141 to 145.
            QCOMPARE(shot.pixelColor(W - 5 + x, y), main.pixelColor(141 + x, 29 + (y - 29) % 45));
        }
    }
    for (int y = 0; y < 8; ++y)
        QCOMPARE(shot.pixelColor(W / 2, H - 8 + y), edgePixel(main, 12, 122, 12, W / 2, 74 + y));
    // The bottom corners stay as drawn.
    QCOMPARE(shot.copy(0, H - 8, 12, 8), main.copy(0, 74, 12, 8).convertToFormat(shot.format()));
    QCOMPARE(shot.copy(W - 12, H - 8, 12, 8), main.copy(134, 74, 12, 8).convertToFormat(shot.format()));
}

void TestSkinForm::titleColourFollowsActivation_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("active frame: black") << "frame" << true << QColor(0, 0, 0);
    QTest::newRow("inactive frame: grey") << "frame" << false << QColor(128, 128, 128);
    QTest::newRow("active note: black") << "note" << true << QColor(0, 0, 0);
    QTest::newRow("inactive note: grey") << "note" << false << QColor(128, 128, 128);
}

void TestSkinForm::titleColourFollowsActivation()
{
    QFETCH(QString, kind);
    QFETCH(bool, active);
    QFETCH(QColor, colour);
    const SkinnedForm w = Window(kind);
    QWidget other;
    // For the frame, activation is that of the top-level window; showing and activating another
    // widget takes it away.
    if (kind == QLatin1String("frame")) {
        if (active) {
            QApplication::setActiveWindow(m_frame->window.get());
        } else {
            other.show();
            QApplication::setActiveWindow(&other);
        }
    } else {
        // A second note lets the first one lose MDI activation while the frame itself stays
        // active.
        const SkinnedForm second = m_frame->addNote(QStringLiteral("Zweite"));
        QApplication::setActiveWindow(m_frame->window.get());
        m_frame->area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(active ? w.Host() : second.Host()));
    }
    // Activation arrives through events, so the check retries until IsActive matches.
    QTRY_COMPARE(w.skinForm->IsActive(), active);
    QCOMPARE(w.skinForm->CaptionFont().family(), QStringLiteral("Arial"));
    QCOMPARE(w.skinForm->CaptionFont().pixelSize(), 14);
    QVERIFY(w.skinForm->CaptionFont().bold());
    const QImage shot = w.form->grab().toImage();
    // The darkest pixel in the caption text area is expected to be the caption text, so it must be
    // the active or inactive font colour.
    QCOMPARE(darkestPixel(shot, w.skinForm->CaptionTextRect()), colour);
}

void TestSkinForm::activationRedrawsTheTwoNotesItChanges()
{
    const SkinnedForm first = m_frame->addNote(QStringLiteral("Erste"));
    const SkinnedForm second = m_frame->addNote(QStringLiteral("Zweite"));
    const SkinnedForm third = m_frame->addNote(QStringLiteral("Dritte"));
    QApplication::setActiveWindow(m_frame->window.get());
    m_frame->area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first.Host()));
    // Pending paints are flushed first, so that only paints caused by the switch below are
    // counted.
    QTRY_VERIFY(first.skinForm->IsActive());
    QCoreApplication::processEvents();
    auto* firstPaints = new PaintCounter(first.form);
    QSignalSpy firstChanged(first.skinForm, &TbsBusinessSkinForm::WindowChanged);
    QSignalSpy secondChanged(second.skinForm, &TbsBusinessSkinForm::WindowChanged);
    QSignalSpy thirdChanged(third.skinForm, &TbsBusinessSkinForm::WindowChanged);

    // Only the first note, which loses activation, and the second, which gains it, change state.
    m_frame->area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second.Host()));
    QVERIFY(second.skinForm->IsActive());
    // The note that lost the activation draws its grey caption; the note not involved hears nothing.
    QTRY_VERIFY(firstPaints->paints > 0);
    QVERIFY(!first.skinForm->IsActive());
    // Exactly one WindowChanged signal each, and none for the third note.
    QCOMPARE(firstChanged.count(), 1);
    QCOMPARE(secondChanged.count(), 1);
    QCOMPARE(thirdChanged.count(), 0);
}

void TestSkinForm::longTitleIsCut_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    // Width 146 in the last row is the picture width and the smallest note width, where even a
    // short title must be cut.
    QTest::newRow("short title on a wide frame") << "frame"
                                                 << "Tolvane Notizen" << 640 << false;
    QTest::newRow("long path on a note")
        << "note"
        << "/home/anna/Notizen/Besprechungen/2026/Protokoll der Jahresversammlung.rtf" << 438 << true;
    QTest::newRow("ordinary title on the narrowest note") << "note"
                                                          << "Einkaufsliste.txt" << 146 << true;
}

void TestSkinForm::longTitleIsCut()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(int, width);
    QFETCH(bool, cut);
    const SkinnedForm w = Window(kind);
    w.form->setWindowTitle(title);
    // For a note the host is the form itself, so resizing the host is what narrows the caption
    // area.
    w.Host()->resize(width, w.Host()->height());
    const QString shown = w.skinForm->ShownCaption();
    const QRect area = w.skinForm->CaptionTextRect();
    // Whatever is shown, cut or not, must fit the caption rectangle when measured in the caption
    // font.
    QVERIFY(QFontMetrics(w.skinForm->CaptionFont()).horizontalAdvance(shown) <= area.width());
    if (!cut) {
        QCOMPARE(shown, title);
        return;
    }
    // A cut title keeps at least one character before "...", and that kept part must be the start
    // of the full title.
    QVERIFY2(shown.endsWith("...") && shown.size() > 3, qPrintable(shown));
    QVERIFY(title.startsWith(shown.left(shown.size() - 3)));
    // Nothing of the title is drawn past its area (up to the first button).
    const QImage shot = w.form->grab().toImage();
    const QImage main = w.skin->Content().pictures.value("main");
    // Every pixel from just past the text area up to the roll-up button's left edge, on row 14 of
    // the band, must equal the plain tiled top edge.
    for (int x = area.right() + 1; x < w.skinForm->ButtonRect(TbsBusinessSkinForm::cbRollUp).left(); ++x)
        QCOMPARE(shot.pixelColor(x, 14), edgePixel(main, 12, 122, 12, x, 14));
}

void TestSkinForm::outlineHasShapedCorners_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("frame") << "frame";
    QTest::newRow("note") << "note";
}

void TestSkinForm::outlineHasShapedCorners()
{
    QFETCH(QString, kind);
    const SkinnedForm w = Window(kind);
    // Two sizes are tried: a large one and the smallest allowed, 146x37, which is the picture
    // width by the 29-pixel band plus the 8-pixel bottom border.
    for (const QSize& size : {QSize(500, 300), QSize(146, 37)}) {
        w.Host()->resize(size);
        // The mask is set after the resize takes effect, so the check waits until it is set and
        // covers the new size.
        QTRY_VERIFY(!w.Host()->mask().isEmpty() && w.Host()->mask().boundingRect().size() == size);
        const QRegion outline = w.Host()->mask();
        const int W = size.width();
        const int H = size.height();
        QVERIFY(!outline.isEmpty());
        // Rounded top corners, bottom corners cut by a pixel; the edges between them whole.
        for (const QPoint& out : {QPoint(0, 0), QPoint(3, 0), QPoint(1, 1), QPoint(0, 2), QPoint(W - 1, 0),
                                  QPoint(W - 4, 0), QPoint(W - 1, 3), QPoint(0, H - 1), QPoint(W - 1, H - 1)})
            QVERIFY2(!outline.contains(out), qPrintable(QStringLiteral("%1,%2").arg(out.x()).arg(out.y())));
        // Together with the points above, this fixes the shape: the top corners lose pixels up to
        // about 3 in, while at the bottom only the very corner pixel is gone and (1, H-1) stays
        // inside.
        for (const QPoint& in :
             {QPoint(4, 0), QPoint(W - 5, 0), QPoint(0, 4), QPoint(W - 1, 4), QPoint(1, H - 1),
              QPoint(W - 2, H - 1), QPoint(W / 2, 0), QPoint(W / 2, H - 1), QPoint(W / 2, H / 2)})
            QVERIFY2(outline.contains(in), qPrintable(QStringLiteral("%1,%2").arg(in.x()).arg(in.y())));
    }
}

void TestSkinForm::sizingStaysWithinLimits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("grip");
    QTest::addColumn<QPoint>("drag");
    QTest::addColumn<bool>("smallest");
    QTest::newRow("frame: bottom-right corner far inwards") << "frame"
                                                            << "bottom-right" << QPoint(-2000, -2000) << true;
    QTest::newRow("frame: bottom-right corner far outwards") << "frame"
                                                             << "bottom-right" << QPoint(4000, 4000) << false;
    QTest::newRow("frame: top-left corner far inwards") << "frame"
                                                        << "top-left" << QPoint(2000, 2000) << true;
    QTest::newRow("note: bottom-right corner far inwards") << "note"
                                                           << "bottom-right" << QPoint(-2000, -2000) << true;
    QTest::newRow("note: left border and bottom far outwards")
        << "note"
        << "bottom-left" << QPoint(-4000, 4000) << false;
}

void TestSkinForm::sizingStaysWithinLimits()
{
    QFETCH(QString, kind);
    QFETCH(QString, grip);
    QFETCH(QPoint, drag);
    QFETCH(bool, smallest);
    const SkinnedForm w = Window(kind);
    QWidget* host = w.Host();
    const QRect before = host->geometry();
    // Each grip is grabbed 1 to 2 pixels inside the form edge, which lies within the 5-pixel side
    // borders and the 8-pixel bottom border.
    const QPoint at = grip == "bottom-right" ? QPoint(w.form->width() - 2, w.form->height() - 2)
                      : grip == "top-left"   ? QPoint(1, 1)
                                             : QPoint(1, w.form->height() - 2);
    // One move: the form's own coordinates shift as it is sized from the left or top.
    QTest::mousePress(w.form, Qt::LeftButton, {}, at);
    QTest::mouseMove(w.form, at + drag);
    QTest::mouseRelease(w.form, Qt::LeftButton, {}, at + drag);
    const QRect after = host->geometry();
    const QSize workArea = w.form->screen()->availableGeometry().size();
    if (smallest) {
        // A drag of 2000 pixels inwards stops at the minimum of 146x37.
        QCOMPARE(after.size(), QSize(146, 37));
    } else {
        // A drag of 4000 pixels outwards stops at the available geometry of the screen, not at the
        // whole screen.
        QCOMPARE(after.size(), workArea);
    }
    // The side opposite the grip stays where it was.
    if (grip == "bottom-right")
        QCOMPARE(after.topLeft(), before.topLeft());
    else if (grip == "top-left")
        QCOMPARE(after.bottomRight(), before.bottomRight());
    else
        QCOMPARE(QPoint(after.right(), after.top()), QPoint(before.right(), before.top()));
}

void TestSkinForm::titleBandMovesWindow_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("frame") << "frame";
    QTest::newRow("note") << "note";
}

void TestSkinForm::titleBandMovesWindow()
{
    QFETCH(QString, kind);
    const SkinnedForm w = Window(kind);
    QWidget* host = w.Host();
    const QRect before = host->geometry();
    // The press point is 20 pixels into the caption text area on row 14, inside the 29-pixel band
    // and away from the buttons.
    const QPoint at(w.skinForm->CaptionTextRect().left() + 20, 14);
    QTest::mousePress(w.form, Qt::LeftButton, {}, at);
    QTest::mouseMove(w.form, at + QPoint(30, 20));
    QTest::mouseRelease(w.form, Qt::LeftButton, {}, at + QPoint(30, 20));
    // The window moves by exactly the drag of (30, 20), with its size unchanged.
    QCOMPARE(host->geometry(), before.translated(30, 20));
}

void TestSkinForm::titleBarButtons_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("closes");
    using B = TbsBusinessSkinForm;
    // On the frame only close and the system menu act (a double click on the system menu closes
    // it); on a note no button acts.
    QTest::newRow("frame: close closes") << "frame" << int(B::cbClose) << false << true;
    QTest::newRow("frame: system menu, single click, nothing")
        << "frame" << int(B::cbSystemMenu) << false << false;
    QTest::newRow("frame: system menu, double click closes")
        << "frame" << int(B::cbSystemMenu) << true << true;
    QTest::newRow("frame: maximise does nothing") << "frame" << int(B::cbMaximize) << false << false;
    QTest::newRow("frame: minimise does nothing") << "frame" << int(B::cbMinimize) << false << false;
    QTest::newRow("frame: roll-up does nothing") << "frame" << int(B::cbRollUp) << false << false;
    QTest::newRow("note: close does nothing") << "note" << int(B::cbClose) << false << false;
    QTest::newRow("note: system menu, double click, nothing")
        << "note" << int(B::cbSystemMenu) << true << false;
    QTest::newRow("note: maximise does nothing") << "note" << int(B::cbMaximize) << false << false;
    QTest::newRow("note: minimise does nothing") << "note" << int(B::cbMinimize) << false << false;
    QTest::newRow("note: roll-up does nothing") << "note" << int(B::cbRollUp) << false << false;
}

void TestSkinForm::titleBarButtons()
{
    QFETCH(QString, kind);
    QFETCH(int, button);
    QFETCH(bool, doubleClick);
    QFETCH(bool, closes);
    const SkinnedForm w = Window(kind);
    QPointer<QWidget> host = w.Host();
    const QRect geometry = host->geometry();
    // The row stores the button as an int, and it is cast back to the enum here.
    const QRect r = w.skinForm->ButtonRect(TbsBusinessSkinForm::TbsCaptionButton(button));
    QVERIFY(r.isValid());
    // Every button lies inside the 29-pixel title band.
    QVERIFY(QRect(0, 0, w.form->width(), 29).contains(r));
    // The unpressed look is grabbed first, to compare it with the look while the button is held.
    const QImage normal = w.form->grab(r).toImage();
    QTest::mousePress(w.form, Qt::LeftButton, {}, r.center());
    // Only a button that works shows its pressed picture.
    const bool works = kind == "frame" && (button == TbsBusinessSkinForm::cbClose ||
                                           button == TbsBusinessSkinForm::cbSystemMenu);
    // The picture changes under the press exactly when the button is one that acts.
    QCOMPARE(w.form->grab(r).toImage() != normal, works);
    QTest::mouseRelease(w.form, Qt::LeftButton, {}, r.center());
    if (doubleClick)
        QTest::mouseDClick(w.form, Qt::LeftButton, {}, r.center());
    // A QPointer turns null if the host is deleted; closing is seen as the host being hidden, not
    // deleted.
    QVERIFY(host);
    QCOMPARE(!host->isVisible(), closes);
    // WindowActive is masked out because activation may change; no button may maximise or minimise
    // the window.
    QCOMPARE(host->windowState() & ~Qt::WindowActive, Qt::WindowNoState);
    QCOMPARE(host->geometry(), geometry);
}

void TestSkinForm::titleBandIgnoresRightAndDoubleClicks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("frame") << "frame";
    QTest::newRow("note") << "note";
}

void TestSkinForm::titleBandIgnoresRightAndDoubleClicks()
{
    QFETCH(QString, kind);
    const SkinnedForm w = Window(kind);
    // menus counts customContextMenuRequested emissions, and the lambda captures it by reference.
    int menus = 0;
    w.form->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(w.form, &QWidget::customContextMenuRequested, this, [&] { ++menus; });
    QWidget* host = w.Host();
    const QRect geometry = host->geometry();
    const QPoint band(w.skinForm->CaptionTextRect().left() + 10, 14);
    // Both a right click and an explicit context-menu event are sent over the band.
    QTest::mouseClick(w.form, Qt::RightButton, {}, band);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, band, w.form->mapToGlobal(band));
    QApplication::sendEvent(w.form, &menuEvent);
    // A double click on the band must not maximise the window or change its geometry.
    QTest::mouseDClick(w.form, Qt::LeftButton, {}, band);
    QCOMPARE(menus, 0);
    QVERIFY(host->isVisible());
    QCOMPARE(host->windowState() & ~Qt::WindowActive, Qt::WindowNoState);
    QCOMPARE(host->geometry(), geometry);
    // The client's own context menu still works.
    QContextMenuEvent clientMenu(QContextMenuEvent::Mouse, QPoint(100, 100),
                                 w.form->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(w.form, &clientMenu);
    // The same kind of event at (100, 100), inside the client area, does produce exactly one
    // request.
    QCOMPARE(menus, 1);
}

void TestSkinForm::altSpaceGoesNowhere()
{
    const SkinnedForm w = Window("note");
    // Once added to the client's layout, the recorder is owned by the client.
    auto* recorder = new KeyRecorder;
    recorder->setFocusPolicy(Qt::StrongFocus);
    w.client->setLayout(new QVBoxLayout);
    w.client->layout()->addWidget(recorder);
    recorder->show();
    // Alt+Space must be swallowed before it reaches the focused widget, while plain Space must
    // still arrive.
    QTest::keyClick(recorder, Qt::Key_Space, Qt::AltModifier);
    QCOMPARE(recorder->spaces, 0);
    QTest::keyClick(recorder, Qt::Key_Space);
    QCOMPARE(recorder->spaces, 1);
}

void TestSkinForm::backgroundTiledBehindNotes()
{
    QMdiArea* area = m_frame->area;
    // The area's background is set from the skin's "background" picture.
    SkinMdiBackground(area, m_frame->skinned.skin);
    QCOMPARE(area->frameShape(), QFrame::NoFrame);
    // Without a frame the viewport starts at the area's origin, so the tiling starts at viewport
    // pixel (0, 0).
    QCOMPARE(area->viewport()->geometry().topLeft(), QPoint(0, 0));
    const QImage picture = m_frame->skinned.skin->Content().pictures.value("background");
    QCOMPARE(picture.size(), QSize(130, 89));
    const QImage shot = area->viewport()->grab().toImage();
    // At least two tiles in each direction make sure the wrap of the tiling is sampled.
    QVERIFY(shot.width() > 2 * 130 && shot.height() > 2 * 89);
    // Steps of 7 and 11 share no factor with 89 and 130, so the samples fall at changing positions
    // within each tile; for example, x = 143 maps to column 13.
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 11)
            QCOMPARE(shot.pixelColor(x, y), picture.pixelColor(x % 130, y % 89));
}

QTEST_MAIN(TestSkinForm)
#include "tst_skinform.moc"
