// The built-in skin: what the stream holds, and damaged streams giving the plain look.
#include "SkinData.h"
#include "SkinForm.h"

#include <QtTest>

#include <zlib.h>

// Each slot builds its own TbsCompressedStoredSkin and TbsSkinData and hands the first to the
// second through SetCompressedStoredSkin. All later checks read the decoded result through
// Content(), Value(), Color() or Font(). Each _data slot supplies the rows that the slot of the
// same name then fetches with QFETCH.
class TestSkinData : public QObject
{
    Q_OBJECT
private slots:
    void pictures_data();
    void pictures();
    void descriptionFixesTheLook_data();
    void descriptionFixesTheLook();
    void everyNamedPictureExists();
    void windowsShareTheDecodedSkin();
    void damagedStreamGivesPlainLook_data();
    void damagedStreamGivesPlainLook();
};

// Each row names a key in the decoded pictures map and the size expected for it. The main and mask
// rows expect the same 146x82 size.
void TestSkinData::pictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("main picture") << "main" << QSize(146, 82);
    QTest::newRow("mask picture") << "mask" << QSize(146, 82);
    QTest::newRow("background behind the notes") << "background" << QSize(130, 89);
}

void TestSkinData::pictures()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // A stored skin that is only default-constructed already carries a decodable stream, so every
    // check below depends on nothing but construction.
    TbsCompressedStoredSkin stored;
    TbsSkinData skin;
    skin.SetCompressedStoredSkin(&stored);
    QCOMPARE(skin.Content().version, 3);
    // Thirteen pictures in all; everyNamedPictureExists expects the same count of names in the
    // PICTURES section.
    QCOMPARE(skin.Content().pictures.size(), 13);
    QCOMPARE(skin.Content().pictures.value(name).size(), size);
    QCOMPARE(stored.Description, QStringLiteral("XSystem"));
    QCOMPARE(stored.FileName, QStringLiteral("skin.ini"));
    // RFC 1950: deflate with a 32K window, header check bits valid.
    const QByteArrayView data = stored.CompressedData();
    QVERIFY(data.size() > 2);
    // The low four bits of the first byte are the compression method, and 8 means deflate.
    QCOMPARE(uchar(data[0]) & 0x0f, 8);
    // The first two bytes read as one big-endian number must be a multiple of 31. For example, a
    // header of 0x78 0x9C gives 30876, which is 31 × 996.
    QCOMPARE(((uchar(data[0]) << 8) | uchar(data[1])) % 31, 0);
}

void TestSkinData::descriptionFixesTheLook_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("title band") << "SKINFORM"
                                << "CaptionHeight"
                                << "29";
    QTest::newRow("left border") << "SKINFORM"
                                 << "BorderLeft"
                                 << "5";
    QTest::newRow("right border") << "SKINFORM"
                                  << "BorderRight"
                                  << "5";
    QTest::newRow("bottom border") << "SKINFORM"
                                   << "BorderBottom"
                                   << "8";
    QTest::newRow("client area of the main picture") << "SKINFORM"
                                                     << "ClientRect"
                                                     << "5,29,136,45";
    QTest::newRow("title font") << "CAPTION"
                                << "FontName"
                                << "Arial";
    QTest::newRow("title height") << "CAPTION"
                                  << "FontHeight"
                                  << "14";
    QTest::newRow("title bold") << "CAPTION"
                                << "FontStyle"
                                << "Bold";
    QTest::newRow("active title black") << "CAPTION"
                                        << "ActiveFontColor"
                                        << "0";
    QTest::newRow("inactive title grey") << "CAPTION"
                                         << "InActiveFontColor"
                                         << "8421504";
    QTest::newRow("menu bar height") << "MAINMENUBAR"
                                     << "Height"
                                     << "20";
    QTest::newRow("menu item height") << "MAINMENUBAR"
                                      << "ItemHeight"
                                      << "18";
    QTest::newRow("menu item margin") << "MAINMENUBAR"
                                      << "ItemTextMargin"
                                      << "20";
    QTest::newRow("menu font") << "MAINMENUBAR"
                               << "FontName"
                               << "Arial";
    QTest::newRow("disabled menu item grey") << "MAINMENUBAR"
                                             << "DisabledFontColor"
                                             << "8421504";
    QTest::newRow("drop-down entry height") << "POPUPWINDOW"
                                            << "ItemHeight"
                                            << "20";
    QTest::newRow("drop-down font height") << "POPUPWINDOW"
                                           << "FontHeight"
                                           << "14";
    QTest::newRow("disabled entry grey") << "POPUPWINDOW"
                                         << "DisabledFontColor"
                                         << "8421504";
    QTest::newRow("background without border") << "CLIENTBACKGROUND"
                                               << "Border"
                                               << "0";
}

// Each row compares the raw description text, so numbers and colours are checked as strings such
// as "29" or "8421504", not as parsed values.
void TestSkinData::descriptionFixesTheLook()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TbsCompressedStoredSkin stored;
    TbsSkinData skin;
    skin.SetCompressedStoredSkin(&stored);
    // Value takes the section and then the key, both exactly as the row spells them.
    QCOMPARE(skin.Value(section, key), value);
}

void TestSkinData::everyNamedPictureExists()
{
    TbsCompressedStoredSkin stored;
    TbsSkinData skin;
    skin.SetCompressedStoredSkin(&stored);
    // The PICTURES section is a list of picture names. Every name in it must match a decoded
    // picture, so no name in the description is left without an image.
    const auto& pictures = skin.Content().sections.value(QStringLiteral("PICTURES"));
    QCOMPARE(pictures.size(), 13);
    for (const QString& name : pictures)
        QVERIFY2(skin.Content().pictures.contains(name), qPrintable(name));
    // Color() parses the stored "8421504" of this key into a QColor that must equal 128,128,128.
    // Font("CAPTION") must reflect FontHeight 14 as a pixel size and FontStyle Bold.
    QCOMPARE(skin.Color("CAPTION", "InActiveFontColor"), QColor(128, 128, 128));
    const QFont title = skin.Font("CAPTION");
    QCOMPARE(title.pixelSize(), 14);
    QVERIFY(title.bold());
}

// Two separate stored skins and two separate data objects stand for two windows that each load the
// same skin.
void TestSkinData::windowsShareTheDecodedSkin()
{
    TbsCompressedStoredSkin first;
    TbsCompressedStoredSkin second;
    TbsSkinData a;
    TbsSkinData b;
    a.SetCompressedStoredSkin(&first);
    b.SetCompressedStoredSkin(&second);
    // The stream bytes must be identical, which is the condition under which the decoded result
    // can be shared.
    QCOMPARE(first.CompressedData(), second.CompressedData());
    const QImage& pa = a.Content().pictures["main"];
    const QImage& pb = b.Content().pictures["main"];
    QCOMPARE(pa, pb);
    // Decoded once: the second window's pictures are the first one's.
    QCOMPARE(pb.constBits(), pa.constBits());
    // A damaged copy of one window leaves the other's skin as it was, and the next window with the
    // good stream gets the skin again.
    second.SetCompressedData("x");
    // Handing b the same stored skin again with a damaged stream makes b reload, and b alone ends
    // up empty.
    b.SetCompressedStoredSkin(&second);
    QVERIFY(b.Empty());
    QVERIFY(!a.Empty());
    // A third, fresh stored skin with the good stream must decode again. Its picture is compared
    // by value, not by pointer, because sharing is not required after the damaged load.
    TbsCompressedStoredSkin third;
    TbsSkinData c;
    c.SetCompressedStoredSkin(&third);
    QCOMPARE(c.Content().pictures["main"], pa);
}

void TestSkinData::damagedStreamGivesPlainLook_data()
{
    // Each row is raw compressed bytes that go straight into SetCompressedData.
    QTest::addColumn<QByteArray>("stream");
    TbsCompressedStoredSkin stored;
    // The good stream is copied once so the rows below can cut it or alter it.
    const QByteArray good = stored.CompressedData().toByteArray();
    QTest::newRow("empty stream") << QByteArray();
    QTest::newRow("not zlib at all") << QByteArray("skin.ini");
    // Half of the stream leaves the deflate data unfinished, so inflating must end early.
    QTest::newRow("cut in the middle") << good.left(good.size() / 2);
    QByteArray flipped = good;
    // XOR with 0x5a always changes the middle byte. Either the deflate data or the Adler-32
    // checksum at the stream's end then no longer matches.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x5a);
    QTest::newRow("a byte changed") << flipped;
    // Valid zlib, but the content promises more pictures than it holds.
    QByteArray raw("\x03\0\0\0\x0d\0\0\0", 8);
    // compressBound gives the largest size compress can need. compress writes the real length back
    // into size, and the resize at the end trims the buffer to it.
    QByteArray packed(int(compressBound(raw.size())), '\0');
    uLongf size = packed.size();
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    packed.resize(int(size));
    QTest::newRow("pictures missing") << packed;
}

void TestSkinData::damagedStreamGivesPlainLook()
{
    QFETCH(QByteArray, stream);
    TbsCompressedStoredSkin stored;
    stored.SetCompressedData(stream);
    TbsSkinData skin;
    skin.SetCompressedStoredSkin(&stored);
    // Empty() must be true for every row, so a stream that fails part way is not used at all.
    QVERIFY(skin.Empty());
    // The form still comes up, plain, with the default title font and colours.
    QWidget form;
    form.setWindowTitle("Ohne Namen");
    // The skin form is attached to an ordinary widget while its skin data is empty.
    TbsBusinessSkinForm skinForm(&form);
    skinForm.SetSkinData(&skin);
    form.resize(300, 200);
    const QImage shot = form.grab().toImage();
    // The grab has the resized size, so painting with no skin still covers the whole widget.
    QCOMPARE(shot.size(), QSize(300, 200));
    // The caption font falls back to a 14-pixel size, the same height the skin's own CAPTION
    // section gives.
    QCOMPARE(skinForm.CaptionFont().pixelSize(), 14);
    // With no skin the form sets no mask, so the window keeps its plain rectangle instead of
    // shaped corners.
    QVERIFY(form.mask().isEmpty());
}

QTEST_MAIN(TestSkinData)
#include "tst_skindata.moc"
