// Pictures in notes: read in every form RTF gives them, shown at their size by the note's layout,
// written back with their data byte for byte, and taken from and given to the clipboard.
#include "Picture.h"
#include "PictureClipboard.h"
#include "PictureHandler.h"
#include "RichEditTestSupport.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "SelectionMimeData.h"
#include "TRichEdit.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QtTest>

namespace {

// Encodes the image with Qt's writer for the named format into an in-memory buffer and returns the
// bytes. An unknown format or a failed write leaves the result empty.
QByteArray encoded(const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return buffer.data();
}

// Builds an RGB image whose red rises 40 per column and green 60 per row, both wrapping at 256,
// over a fixed blue of 128, so neighbouring pixels differ. At 3 × 2 every pixel keeps red and
// green below 100, which the printing test relies on to find the picture on white paper.
QImage sample(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 40 % 256, y * 60 % 256, 128));
    return image;
}

QByteArray png(int w, int h)
{
    return encoded(sample(w, h), "png");
}

// Lower-case hex digits, two per byte, the form RTF uses for picture data in a \pict group.
QByteArray hex(const QByteArray& bytes)
{
    return bytes.toHex();
}

// Bitwise CRC-32 with the reflected polynomial 0xEDB88320, starting at all ones and inverted at
// the end. PNG chunks carry this checksum over their type and data, so the hand-built chunks below
// pass a decoder's check and are refused for their size, not their checksum.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// A PNG whose header claims w × h pixels of one colour, its data compressed to almost nothing.
QByteArray bombPng(quint32 w, quint32 h)
{
    // Appends v as four bytes, most significant first, the byte order PNG uses for lengths and
    // sizes.
    const auto be32 = [](QByteArray& out, quint32 v) {
        for (int i = 3; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    // One PNG chunk: the length of its data alone, then type and data, then the CRC of type and
    // data together.
    const auto chunk = [&](const char* type, const QByteArray& data) {
        QByteArray c;
        be32(c, quint32(data.size()));
        const QByteArray body = QByteArray(type) + data;
        c.append(body);
        be32(c, crc32Of(body));
        return c;
    };
    QByteArray ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr.append("\x01\x00\x00\x00\x00", 5); // 1 bit grey
    // Each row: filter byte 0 and zeros; qCompress gives a zlib stream after 4 bytes of length.
    const QByteArray rows(qsizetype(h) * (1 + (w + 7) / 8), '\0');
    // Stripping qCompress's 4-byte length prefix leaves the zlib stream that IDAT holds. For
    // 20,000 × 20,000 each row is 1 + 2,500 bytes, so 50,020,000 zero bytes are compressed; the
    // bomb test asserts the whole file stays under 200,000 bytes.
    const QByteArray idat = qCompress(rows, 9).mid(4);
    // The eight-byte PNG signature, then header, data and end chunks, in the order a decoder reads
    // them.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", {});
}

QByteArray note(const QByteArray& group)
{
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 vor " + group + " nach\\par}";
}

// Collects a Picture for each object replacement character, in document order, reading it from the
// character format of the fragment that holds it. A fragment with several such characters yields
// its format once per character.
QList<Picture> picturesOf(const QTextDocument& doc)
{
    QList<Picture> list;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            for (QChar c : it.fragment().text())
                if (c == QChar::ObjectReplacementCharacter)
                    list << pictureOf(it.fragment().charFormat());
    return list;
}

// A missing or unreadable file gives an empty array, which callers check with isEmpty.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The picture's height in the layout: the height of the line that holds it.
double lineHeightAt(TRichEdit& edit, int position)
{
    const QTextBlock block = edit.document()->findBlock(position);
    // Asking the layout for the block's bounding rect makes it lay the block out, so
    // block.layout() has lines; without this, lineForTextPosition could find no line to measure.
    edit.document()->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    // The document position is turned into an offset within the block, because QTextLayout counts
    // from the block's start.
    return layout->lineForTextPosition(position - block.position()).height();
}

} // namespace

// Each slot is a Qt Test function; a slot ending in _data fills a table, and the slot of the same
// name runs once per row.
class TestPictures : public QObject
{
    Q_OBJECT
private slots:
    void readShowWriteRead_data();
    void readShowWriteRead();
    void damagedData_data();
    void damagedData();
    void decompressionBombIsABox();
    void wrappersAreWrittenBack();
    void corpusPicturesSurvive_data();
    void corpusPicturesSurvive();
    void typingBesideAPicture();
    void selectedPictureIsMarked();
    void pastedPicturesAreKept_data();
    void pastedPicturesAreKept();
    void copyOffersThePicture();
    void printingDrawsPicturesAtTheirSize();
    void peerReadsOurPictures();
};

// Each kind of data, read, shown at its size, written and read again with the same data.
void TestPictures::readShowWriteRead_data()
{
    // group is the RTF of one picture, kind a PictureKind as int, shown the expected size in
    // pixels, payload the bytes read from the group, and drawn whether the data decodes to an
    // image rather than a box.
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("drawn");

    // The two PNG sizes differ, so a row sized from the header is told apart from one sized by its
    // goals.
    const QByteArray p32 = png(3, 2), p54 = png(5, 4);
    const QByteArray jpeg = encoded(sample(8, 8), "jpeg");
    // Dropping the first 14 bytes, the BMP file header, leaves the device-independent bitmap that
    // \dibitmap holds.
    const QByteArray dib = encoded(sample(4, 2), "bmp").mid(14);
    const QByteArray bits =
        QByteArray::fromHex("0000ff00ff00ff0000ffffff00000000ffffff000000ff000000ff0000000000");
    const QByteArray wmf = QByteArray::fromHex("010009000003220000000000");
    // The kinds as ints, because the kind column is int and the test compares int(p.kind()).
    const int Png = int(PictureKind::Png), Jpeg = int(PictureKind::Jpeg), Dib = int(PictureKind::Dib),
              Device = int(PictureKind::DeviceBitmap), Wmf = int(PictureKind::Wmf),
              Emf = int(PictureKind::Emf), Mac = int(PictureKind::MacPict),
              Unknown = int(PictureKind::Unknown);

    // Goals are in twips, 15 to a pixel at 96 dpi: 45 × 30 twips are 3 × 2 pixels, the PNG's own
    // size.
    QTest::newRow("png at its goal size")
        << "{\\pict\\picw3\\pich2\\picwgoal45\\pichgoal30\\pngblip " + hex(p32) + "}" << Png << QSize(3, 2)
        << p32 << true;
    // The split literal reads "\\picscaley200". Width: 1500 twips less 150 cropped on each side
    // leaves 1200 twips, 80 pixels, and 50% gives 40. Height: 1500 twips are 100 pixels, and 200%
    // gives 200.
    QTest::newRow("png scaled and cropped") << "{\\pict\\picwgoal1500\\pichgoal1500\\picscalex50\\picscaley20"
                                               "0\\piccropl150\\piccropr150\\pngblip\r\n" +
                                                   hex(p32) + "}"
                                            << Png << QSize(40, 200) << p32 << true;
    // With no picw, pich or goals, the size comes from the PNG header, 5 × 4.
    QTest::newRow("png sized by its header")
        << "{\\pict\\pngblip " + hex(p54) + "}" << Png << QSize(5, 4) << p54 << true;
    // \bin takes the number of raw bytes given by its parameter, after one space, instead of hex
    // digits.
    QTest::newRow("png as binary") << "{\\pict\\picwgoal75\\pichgoal60\\pngblip\\bin" +
                                          QByteArray::number(p54.size()) + " " + p54 + "}"
                                   << Png << QSize(5, 4) << p54 << true;
    // Only the JPEG in the shape group is read as a picture; the \nonshppict alternative beside it
    // is not a second one. 600 × 300 twips give 40 × 20 pixels.
    QTest::newRow("jpeg in a shape with its alternative")
        << "{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv "
           "75}}}\\picwgoal600\\pichgoal300"
           "\\jpegblip{\\*\\blipuid 0123456789abcdef}" +
               hex(jpeg) + "}}{\\nonshppict{\\pict\\picwgoal600\\pichgoal300\\wmetafile8 " + hex(wmf) + "}}"
        << Jpeg << QSize(40, 20) << jpeg << true;
    // The goals, 60 × 30 twips, agree with picw4 and pich2, 4 × 2 pixels.
    QTest::newRow("device-independent bitmap")
        << "{\\pict\\dibitmap0\\picw4\\pich2\\picwgoal60\\pichgoal30 " + hex(dib) + "}" << Dib << QSize(4, 2)
        << dib << true;
    // This group gives its size only in picw and pich, so it is shown at 4 × 2.
    QTest::newRow("device bitmap")
        << "{\\pict\\wbitmap0\\picw4\\pich2\\wbmbitspixel24\\wbmplanes1\\wbmwidthbytes16 " + hex(bits) + "}"
        << Device << QSize(4, 2) << bits << true;
    // For a metafile, picw and pich are hundredths of a millimetre: 2540 is one inch, 96 pixels,
    // and 1270 half an inch, 48. The data does not decode, so drawn is false and a box is drawn.
    QTest::newRow("windows metafile: box") << "{\\pict\\wmetafile8\\picw2540\\pich1270 " + hex(wmf) + "}"
                                           << Wmf << QSize(96, 48) << wmf << false;
    // 720 × 1440 twips are 48 × 96 pixels.
    QTest::newRow("enhanced metafile: box")
        << QByteArray("{\\pict\\emfblip\\picwgoal720\\pichgoal1440 01000000}") << Emf << QSize(48, 96)
        << QByteArray::fromHex("01000000") << false;
    // With no goals, picw and pich of this QuickDraw picture give the shown size directly, 10 ×
    // 20.
    QTest::newRow("quickdraw picture: box") << QByteArray("{\\pict\\macpict\\picw10\\pich20 00ff}") << Mac
                                            << QSize(10, 20) << QByteArray::fromHex("00ff") << false;
    // An unrecognised kind keeps its bytes and its goal size, 20 × 10, so it can be written back
    // as read.
    QTest::newRow("unknown kind: box") << QByteArray("{\\pict\\pmmetafile0\\picwgoal300\\pichgoal150 abcd}")
                                       << Unknown << QSize(20, 10) << QByteArray::fromHex("abcd") << false;
    // An embedded object is read through the picture in its \result; the object's own data is not
    // the payload.
    QTest::newRow("object showing its picture")
        << "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw45\\objh30{\\*\\objdata 0105000002000000}"
           "{\\result{\\pict\\picwgoal45\\pichgoal30\\pngblip " +
               hex(p32) + "}}}"
        << Png << QSize(3, 2) << p32 << true;
    // A \nonshppict group with no shape beside it still yields its picture.
    QTest::newRow("alternative alone")
        << "{\\nonshppict{\\pict\\picwgoal45\\pichgoal30\\pngblip " + hex(p32) + "}}" << Png << QSize(3, 2)
        << p32 << true;
}

void TestPictures::readShowWriteRead()
{
    QFETCH(QByteArray, group);
    QFETCH(int, kind);
    QFETCH(QSize, shown);
    QFETCH(QByteArray, payload);
    QFETCH(bool, drawn);

    TRichEdit edit;
    edit.resize(600, 400);
    QVERIFY(edit.LoadRtf(note(group)));
    QCOMPARE(documentText(*edit.document()), u"vor \uFFFC nach\n"_qs);
    const QList<Picture> read = picturesOf(*edit.document());
    QCOMPARE(read.size(), 1);
    const Picture p = read.first();
    QCOMPARE(int(p.kind()), kind);
    QCOMPARE(p.data(), payload);
    QCOMPARE(p.shownSize().toSize(), shown);

    // Its line is as high as the picture, and the picture stands where its character is.
    const QTextImageFormat format = formatAt(*edit.document(), 4).toImageFormat();
    QCOMPARE(QSizeF(format.width(), format.height()).toSize(), shown);
    QVERIFY2(lineHeightAt(edit, 4) >= shown.height(), qPrintable(QString::number(lineHeightAt(edit, 4))));
    // An empty size asks for the natural size; a null image means the picture is drawn as a box,
    // as the rows with drawn false expect.
    QCOMPARE(PictureCache::decode(p, QSize()).isNull(), !drawn);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Grabbing the shown viewport runs the real paint path, so drawing either form is exercised
    // for every row.
    edit.viewport()->grab(); // drawn, as an image or as its box

    const QByteArray saved = edit.SaveRtf();
    TRichEdit again;
    QVERIFY(again.LoadRtf(saved));
    QCOMPARE(documentText(*again.document()), u"vor \uFFFC nach\n"_qs);
    const QList<Picture> reread = picturesOf(*again.document());
    QCOMPARE(reread.size(), 1);
    QCOMPARE(reread.first().data(), payload);
    // Properties, RTF form and shown size survive the round trip, while each read gives the
    // picture a new id.
    QCOMPARE(reread.first().properties(), p.properties());
    QCOMPARE(reread.first().toRtf(), p.toRtf());
    QCOMPARE(reread.first().shownSize(), p.shownSize());
    QVERIFY(reread.first().id() != p.id());
}

// Damaged or boastful data opens with what it has, shown as a box where it does not decode, and is
// saved as it was read.
void TestPictures::damagedData_data()
{
    // Here rtf is a whole document, because some rows end mid-group without the note's closing
    // brace.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QSize>("shown");

    const QByteArray p = png(3, 2);
    // Spaces, line ends and the letters z are skipped among the digits; the last lone 0 has no
    // partner and is dropped, leaving four bytes.
    QTest::newRow("white space and stray letters in the digits")
        << note("{\\pict\\picwgoal45\\pichgoal30\\pngblip 89 50\r\n4E 4\n7 zz0}")
        << QByteArray::fromHex("89504e47") << QSize(3, 2);
    // Five digits: the trailing one is dropped and two bytes remain.
    QTest::newRow("odd number of digits") << note("{\\pict\\picwgoal45\\pichgoal30\\pngblip 89504}")
                                          << QByteArray::fromHex("8950") << QSize(3, 2);
    // Half a PNG keeps its bytes and its goal size, though it cannot decode.
    QTest::newRow("truncated png") << note("{\\pict\\picwgoal45\\pichgoal30\\pngblip " +
                                           hex(p.left(p.size() / 2)) + "}")
                                   << p.left(p.size() / 2) << QSize(3, 2);
    // The file ends after "abc", far short of the count; the bytes present are kept and the
    // document still loads.
    QTest::newRow("binary data claiming gigabytes at the end")
        << QByteArray("{\\rtf1 vor {\\pict\\picwgoal45\\pichgoal30\\pngblip\\bin2000000000 abc")
        << QByteArray("abc") << QSize(3, 2);
    // Unclosed groups and an odd last digit: the three complete bytes are kept.
    QTest::newRow("hex cut off at the end")
        << QByteArray("{\\rtf1 vor {\\pict\\picwgoal45\\pichgoal30\\pngblip 0102030")
        << QByteArray::fromHex("010203") << QSize(3, 2);
    // The claimed 2,000,000,000 pixels on each side are held to 16,000; the one byte of data is
    // the whole payload.
    QTest::newRow("size claiming gigapixels") << note("{\\pict\\picw2000000000\\pich2000000000\\pngblip 00}")
                                              << QByteArray(1, '\0') << QSize(16000, 16000);
    // The negative goal and scale are not used: the width falls back to the PNG's 3 pixels and the
    // height comes from 45 twips, 3 pixels, giving 3 × 3.
    QTest::newRow("negative goal and scale")
        << note("{\\pict\\picwgoal-300\\pichgoal45\\picscalex-5\\pngblip " + hex(p) + "}") << p
        << QSize(3, 3);
}

void TestPictures::damagedData()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QByteArray, payload);
    QFETCH(QSize, shown);

    TRichEdit edit;
    // Loading has to succeed even for RTF cut off mid-group; showing and grabbing then draw the
    // damaged picture.
    QVERIFY(edit.LoadRtf(rtf));
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.viewport()->grab();
    const QList<Picture> read = picturesOf(*edit.document());
    QCOMPARE(read.size(), 1);
    QCOMPARE(read.first().data(), payload);
    QCOMPARE(read.first().shownSize().toSize(), shown);

    TRichEdit again;
    // A save and reload gives the same bytes and RTF form, so damaged data is written back as it
    // was read.
    QVERIFY(again.LoadRtf(edit.SaveRtf()));
    const QList<Picture> reread = picturesOf(*again.document());
    QCOMPARE(reread.size(), 1);
    QCOMPARE(reread.first().data(), payload);
    QCOMPARE(reread.first().toRtf(), read.first().toRtf());
}

// A 20,000 × 20,000 PNG of a few kilobytes is not decoded: its size is refused from the header.
void TestPictures::decompressionBombIsABox()
{
    const QByteArray bomb = bombPng(20000, 20000);
    // The file stays small while its decoded image would be 400 million pixels.
    QVERIFY(bomb.size() < 200'000);
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(note("{\\pict\\picwgoal1500\\pichgoal1500\\pngblip " + hex(bomb) + "}")));
    const QList<Picture> read = picturesOf(*edit.document());
    QCOMPARE(read.size(), 1);
    // The 1500-twip goals give 100 × 100 pixels, and decoding fails both at that size and at the
    // natural size, so only a box is drawn.
    QCOMPARE(read.first().shownSize().toSize(), QSize(100, 100));
    QVERIFY(PictureCache::decode(read.first(), QSize(100, 100)).isNull());
    QVERIFY(PictureCache::decode(read.first(), QSize()).isNull());
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    edit.viewport()->grab();

    // Sized by its header alone, it is shown as the largest box.
    QVERIFY(edit.LoadRtf(note("{\\pict\\pngblip " + hex(bomb) + "}")));
    // The header's 20,000 pixels are held to 16,000 on each side.
    QCOMPARE(picturesOf(*edit.document()).first().shownSize().toSize(), QSize(16000, 16000));
    TRichEdit again;
    QVERIFY(again.LoadRtf(edit.SaveRtf()));
    // The reloaded data equals the original bytes, so refusing to decode changes nothing that is
    // saved.
    QCOMPARE(picturesOf(*again.document()).first().data(), bomb);
}

// What a note keeps but does not show goes back around its picture: a shape's alternative, an
// object's data; a picture in a footnote stays in the footnote.
void TestPictures::wrappersAreWrittenBack()
{
    // The fixture holds five pictures, among them a shape with its alternative and an embedded
    // object.
    const QByteArray fixture = readFile(QStringLiteral(FIXTURES_DIR "/pictures.rtf"));
    QVERIFY(!fixture.isEmpty());
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(fixture));
    QCOMPARE(picturesOf(*edit.document()).size(), 5);
    const QByteArray saved = edit.SaveRtf();
    // Each wrapper has to appear verbatim in the saved RTF.
    for (const char* kept :
         {"{\\*\\shppict{\\pict{\\*\\picprop\\shplid1025{\\sp{\\sn shapeType}{\\sv 75}}}",
          "{\\*\\blipuid 0123456789abcdef0123456789abcdef}", "}}{\\nonshppict{\\pict",
          "{\\*\\objdata 01050000020000000d0000005061696e742e506963747572650000000000000000000000}",
          "{\\object\\objemb{\\*\\objclass Paint.Picture}\\objw360\\objh240"})
        QVERIFY2(saved.contains(kept), kept);
    // Each appears once: saving neither drops nor repeats the alternative or the object data.
    QCOMPARE(saved.count("\\nonshppict"), 1);
    QCOMPARE(saved.count("\\objdata"), 1);

    // An object without a picture shows its result as text and keeps the rest; one with no result
    // shows nothing and keeps all of it.
    QVERIFY(edit.LoadRtf(note("{\\object\\objemb{\\*\\objdata 0102}{\\result Ergebnis}}")));
    QCOMPARE(documentText(*edit.document()), u"vor Ergebnis nach\n"_qs);
    QVERIFY(edit.LoadRtf(edit.SaveRtf()));
    QCOMPARE(documentText(*edit.document()), u"vor Ergebnis nach\n"_qs);
    // The result is now text of the note and is written outside the object, which keeps only its
    // data.
    QVERIFY2(edit.SaveRtf().contains("{\\object\\objemb{\\*\\objdata 0102}}"), edit.SaveRtf().constData());
    QVERIFY(edit.LoadRtf(note("{\\object\\objemb{\\*\\objdata 0304}}")));
    // Two spaces: the object with no result shows nothing between "vor " and " nach".
    QCOMPARE(documentText(*edit.document()), u"vor  nach\n"_qs);
    QVERIFY(edit.SaveRtf().contains("{\\object\\objemb{\\*\\objdata 0304}}"));

    // A picture in a footnote is kept with it.
    QVERIFY(edit.LoadRtf(
        note("Text{\\footnote Fu\\'df {\\pict\\picwgoal45\\pichgoal30\\pngblip " + hex(png(3, 2)) + "}}")));
    // The footnote's picture is not part of the body, so the note lists no picture.
    QVERIFY(picturesOf(*edit.document()).isEmpty());
    const QByteArray withFootnote = edit.SaveRtf();
    // The footnote and the first 64 hex digits of the picture's data are both in the saved RTF.
    QVERIFY2(withFootnote.contains("{\\footnote") && withFootnote.contains(hex(png(3, 2)).left(64)),
             withFootnote.constData());
}

// The outside documents with pictures: every picture is read, and comes back with its data.
void TestPictures::corpusPicturesSurvive_data()
{
    // path names an outside RTF file; pictures is how many pictures it is expected to hold.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("pictures");
    const QString corpus = QStringLiteral(CORPUS_DIR);
    QTest::newRow("simplepng") << corpus + u"/rtfjs/simplepng/source.rtf"_qs << 1;
    QTest::newRow("simplepict") << corpus + u"/rtfjs/simplepict/source.rtf"_qs << 3;
    QTest::newRow("wmf-and-emf") << corpus + u"/rtfjs/wmf-and-emf/source.rtf"_qs << 2;
    QTest::newRow("wmf objects") << corpus + u"/rtfjs/wmf/source.rtf"_qs << 40;
    QTest::newRow("striprtf example") << corpus + u"/striprtf/rtf/Example_text.rtf"_qs << 2;
    QTest::newRow("striprtf report") << corpus + u"/striprtf/rtf/BVWGT_20241227_W258_2227269_1_00_01.rtf"_qs
                                     << 1;
}

void TestPictures::corpusPicturesSurvive()
{
    QFETCH(QString, path);
    QFETCH(int, pictures);
    const QByteArray bytes = readFile(path);
    QVERIFY(!bytes.isEmpty());
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(bytes));
    const QList<Picture> read = picturesOf(*edit.document());
    QCOMPARE(read.size(), pictures);
    const QString text = documentText(*edit.document());
    TRichEdit again;
    QVERIFY(again.LoadRtf(edit.SaveRtf()));
    // The text, replacement characters included, comes back the same after a save and reload.
    QCOMPARE(documentText(*again.document()), text);
    const QList<Picture> reread = picturesOf(*again.document());
    QCOMPARE(reread.size(), read.size());
    // Every picture must have data, keep its bytes and RTF form, and be shown at least 1 and less
    // than 2000 pixels wide.
    for (int i = 0; i < read.size(); ++i) {
        QVERIFY(!read[i].data().isEmpty());
        QCOMPARE(reread[i].data(), read[i].data());
        QCOMPARE(reread[i].toRtf(), read[i].toRtf());
        QVERIFY(read[i].shownSize().width() >= 1 && read[i].shownSize().width() < 2000);
    }
}

// Text typed beside a picture is text, and the picture stays.
void TestPictures::typingBesideAPicture()
{
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(note("{\\pict\\picwgoal45\\pichgoal30\\pngblip " + hex(png(3, 2)) + "}")));
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Typing at 5, after the picture, first keeps position 4 in place for the second insertion
    // before it; the other order would move the picture to 6 before the second typing.
    for (int position : {5, 4}) {
        edit.SetSelection(position, position);
        QTest::keyClicks(edit.viewport(), u"ab"_qs);
    }
    QCOMPARE(documentText(*edit.document()), u"vor ab\uFFFCab nach\n"_qs);
    // Positions 4, 5, 7 and 8 hold the typed letters; none takes the picture's image format.
    for (int position : {4, 5, 7, 8})
        QVERIFY2(!formatAt(*edit.document(), position).isImageFormat(),
                 qPrintable(QString::number(position)));
    TRichEdit again;
    QVERIFY(again.LoadRtf(edit.SaveRtf()));
    QCOMPARE(documentText(*again.document()), u"vor ab\uFFFCab nach\n"_qs);
    QCOMPARE(picturesOf(*again.document()).size(), 1);

    // Deleting the picture and undoing brings the same picture back.
    const Picture before = picturesOf(*edit.document()).first();
    // Two letters typed before the picture put it at position 6.
    edit.SetSelection(6, 7);
    edit.ClearSelection();
    QVERIFY(picturesOf(*edit.document()).isEmpty());
    edit.undo();
    // Undo brings back a picture equal to the one deleted.
    QCOMPARE(picturesOf(*edit.document()), QList<Picture>{before});
}

// A selected picture is drawn with the selection colour over it; the caret stands before and after it.
void TestPictures::selectedPictureIsMarked()
{
    // A white picture, so a change of colour at its middle can only come from the selection.
    QImage white(40, 30, QImage::Format_RGB32);
    white.fill(Qt::white);
    TRichEdit edit;
    // 600 × 450 twips are 40 × 30 pixels, the image's own size.
    QVERIFY(
        edit.LoadRtf(note("{\\pict\\picwgoal600\\pichgoal450\\pngblip " + hex(encoded(white, "png")) + "}")));
    edit.resize(300, 200);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QTextCursor caret(edit.document());
    caret.setPosition(4);
    const QRect before = edit.cursorRect(caret);
    caret.setPosition(5);
    const QRect behind = edit.cursorRect(caret);
    // The caret after the picture stands its 40-pixel width right of the caret before it, within
    // one pixel of rounding.
    QVERIFY2(std::abs(behind.left() - before.left() - 40) <= 1,
             qPrintable(u"%1 %2"_qs.arg(before.left()).arg(behind.left())));
    // Halfway across the picture and 15 pixels above the caret's bottom, inside a picture 30
    // pixels high.
    const QPoint middle((before.left() + behind.left()) / 2, behind.bottom() - 15);
    const QRgb plain = edit.viewport()->grab().toImage().pixel(middle);
    edit.SetSelection(4, 5);
    const QRgb selected = edit.viewport()->grab().toImage().pixel(middle);
    QCOMPARE(plain, qRgb(255, 255, 255));
    QVERIFY2(selected != plain, qPrintable(QString::number(selected, 16)));
}

// Pictures pasted from other programs become pictures of the note, saved and read again.
void TestPictures::pastedPicturesAreKept_data()
{
    // html may be empty; withImage adds a QImage, withPng raw image/png bytes, and kinds lists the
    // expected kinds in document order.
    QTest::addColumn<QString>("html");
    QTest::addColumn<bool>("withImage");
    QTest::addColumn<bool>("withPng");
    QTest::addColumn<QList<int>>("kinds");
    // Data addresses carrying a PNG and a JPEG as base64.
    const QString pngAddress = u"data:image/png;base64,"_qs + QString::fromLatin1(png(3, 2).toBase64());
    const QString jpegAddress =
        u"data:image/jpeg;base64,"_qs + QString::fromLatin1(encoded(sample(4, 4), "jpeg").toBase64());
    const int Png = int(PictureKind::Png), Jpeg = int(PictureKind::Jpeg);
    QTest::newRow("image alone") << QString() << true << false << QList<int>{Png};
    QTest::newRow("png bytes alone") << QString() << false << true << QList<int>{Png};
    // The paste yields one PNG picture, although both the HTML and the image data offer a picture.
    QTest::newRow("html naming the image from the network")
        << u"<img src=\"https://example.invalid/b.png\">"_qs << true << false << QList<int>{Png};
    QTest::newRow("html with data addresses")
        << u"a<img src=\"%1\">b<img src=\"%2\">c"_qs.arg(pngAddress, jpegAddress) << false << false
        << QList<int>{Png, Jpeg};
    // A file address yields no picture at all.
    QTest::newRow("html naming a file: nothing")
        << u"a<img src=\"file:///etc/hosts\">b"_qs << false << false << QList<int>{};
    // Base64 that does not decode to an image yields no picture.
    QTest::newRow("damaged data address: nothing")
        << u"a<img src=\"data:image/png;base64,iVBOR!!\">b"_qs << false << false << QList<int>{};
}

void TestPictures::pastedPicturesAreKept()
{
    QFETCH(QString, html);
    QFETCH(bool, withImage);
    QFETCH(bool, withPng);
    QFETCH(QList<int>, kinds);
    auto* data = new QMimeData;
    if (!html.isEmpty())
        data->setHtml(html);
    if (withImage)
        data->setImageData(sample(3, 2));
    if (withPng)
        data->setData(u"image/png"_qs, png(3, 2));
    TRichEdit edit;
    QVERIFY(pasteIntoShownEdit(edit, data));
    const QList<Picture> pasted = picturesOf(*edit.document());
    QList<int> got;
    for (const Picture& p : pasted) {
        got << int(p.kind());
        QVERIFY(!p.isNull());
        // Each pasted picture holds data that decodes to an image.
        QVERIFY(!PictureCache::decode(p, QSize()).isNull());
    }
    QCOMPARE(got, kinds);
    // One object replacement character per picture, so refused images leave no placeholder behind.
    QCOMPARE(edit.document()->toRawText().count(QChar::ObjectReplacementCharacter), kinds.size());
    // The first picture is shown at its own 3 × 2 pixels.
    if (!kinds.isEmpty())
        QCOMPARE(pasted.first().shownSize().toSize(), QSize(3, 2));

    const QByteArray saved = edit.SaveRtf();
    // One \pngblip per PNG picture; the JPEG is not written as a PNG.
    QCOMPARE(saved.count("\\pngblip"), kinds.count(int(PictureKind::Png)));
    // Goal sizes appear in the saved RTF only when a picture was pasted.
    QVERIFY(saved.contains("\\picwgoal") == !kinds.isEmpty());
    TRichEdit again;
    QVERIFY(again.LoadRtf(saved));
    const QList<Picture> reread = picturesOf(*again.document());
    QCOMPARE(reread.size(), pasted.size());
    for (int i = 0; i < reread.size(); ++i)
        QCOMPARE(reread[i].data(), pasted[i].data());
}

// A copied picture goes to other programs as a picture, and inside the copied RTF and HTML.
void TestPictures::copyOffersThePicture()
{
    const QByteArray data = png(3, 2);
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(note("{\\pict\\picwgoal45\\pichgoal30\\pngblip " + hex(data) + "}")));
    QTextCursor cursor(edit.document());
    cursor.setPosition(4);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    {
        // A selection of just the picture's character offers its bytes unchanged as image/png and
        // as a 3 × 2 QImage.
        SelectionMimeData copied(cursor, SelectionMimeData::Kept);
        QVERIFY(copied.hasFormat(u"image/png"_qs));
        QVERIFY(copied.hasImage());
        QCOMPARE(copied.data(u"image/png"_qs), data);
        QCOMPARE(qvariant_cast<QImage>(copied.imageData()).size(), QSize(3, 2));
    }
    cursor.setPosition(0);
    // Nine characters of text and picture offer no image/png, but the HTML carries the picture as
    // a base64 data address and the RTF as a picture.
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    SelectionMimeData copied(cursor, SelectionMimeData::Kept);
    QVERIFY(!copied.hasFormat(u"image/png"_qs));
    const QString html = QString::fromUtf8(copied.data(u"text/html"_qs));
    QVERIFY2(html.contains(u"src=\"data:image/png;base64,"_qs + QString::fromLatin1(data.toBase64())),
             qPrintable(html));
    QTextDocument fromRtf;
    QVERIFY(Rtf::Read(copied.data(u"text/rtf"_qs), fromRtf));
    QCOMPARE(picturesOf(fromRtf).size(), 1);
    QCOMPARE(picturesOf(fromRtf).first().data(), data);

    // Pasted back, the copied HTML is the same picture.
    TRichEdit target;
    auto* pasted = new QMimeData;
    pasted->setHtml(html);
    QVERIFY(pasteIntoShownEdit(target, pasted));
    QCOMPARE(picturesOf(*target.document()).size(), 1);
    QCOMPARE(picturesOf(*target.document()).first().data(), data);
}

// The print path lays the note out at the printer's resolution: a picture is as large on paper as on
// the screen at 96 dpi.
void TestPictures::printingDrawsPicturesAtTheirSize()
{
    TRichEdit edit;
    QVERIFY(edit.LoadRtf(note("{\\pict\\picwgoal1440\\pichgoal720\\pngblip " + hex(png(3, 2)) + "}")));
    // 1200 × 1600 pixels at 300 dpi are 4 by about 5.3 inches of paper.
    QImage page(1200, 1600, QImage::Format_RGB32);
    page.setDotsPerMeterX(int(300 / 0.0254));
    page.setDotsPerMeterY(int(300 / 0.0254));
    page.fill(Qt::white);
    QPainter painter(&page);
    // The target rectangle is given in twips, 1440 to the inch: 4 × 5 inches.
    edit.FormatRange(&painter, &page, QRect(0, 0, 1440 * 4, 1440 * 5), 0);
    painter.end();
    edit.ReleaseFormatRange();
    // One inch wide and half an inch high at 300 dpi: the pixels drawn with the picture's blue.
    QRect drawn;
    // Takes the bounding box of pixels with blue above 100 and red and green below 100; every
    // pixel of sample(3, 2) matches and white paper does not.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (qBlue(page.pixel(x, y)) > 100 && qRed(page.pixel(x, y)) < 100 &&
                qGreen(page.pixel(x, y)) < 100)
                drawn |= QRect(x, y, 1, 1);
    // 1440 × 720 twips are 1 × 0.5 inches, 300 × 150 pixels at 300 dpi, allowed 4 pixels either
    // way.
    QVERIFY2(std::abs(drawn.width() - 300) <= 4 && std::abs(drawn.height() - 150) <= 4,
             qPrintable(u"%1 x %2"_qs.arg(drawn.width()).arg(drawn.height())));
}

// LibreOffice reads the pictures of a saved note: as many as the note has.
void TestPictures::peerReadsOurPictures()
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_qs);
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TRichEdit edit;
    // The fixture's five pictures and the one pasted image make six.
    QVERIFY(edit.LoadRtf(readFile(QStringLiteral(FIXTURES_DIR "/pictures.rtf"))));
    auto* pasted = new QMimeData;
    pasted->setImageData(sample(6, 4));
    QVERIFY(pasteIntoShownEdit(edit, pasted));
    const int pictures = int(picturesOf(*edit.document()).size());
    QCOMPARE(pictures, 6);
    QFile out(dir.filePath(u"bilder.rtf"_qs));
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(edit.SaveRtf());
    out.close();

    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A profile inside the temporary directory keeps the headless conversion to ODT apart from any
    // profile of the user.
    p.start(soffice,
            {u"-env:UserInstallation=file://"_qs + dir.filePath(u"profile"_qs), u"--headless"_qs,
             u"--norestore"_qs, u"--convert-to"_qs, u"odt"_qs, u"--outdir"_qs, dir.path(), out.fileName()});
    QVERIFY(p.waitForFinished(150000));
    QCOMPARE(p.exitCode(), 0);
    QProcess unzip;
    // unzip -p writes the ODT's content.xml to standard output.
    unzip.start(u"unzip"_qs, {u"-p"_qs, dir.filePath(u"bilder.odt"_qs), u"content.xml"_qs});
    QVERIFY(unzip.waitForFinished(30000));
    const QByteArray content = unzip.readAllStandardOutput();
    // Each picture is expected to become one draw:frame in content.xml.
    QCOMPARE(int(content.count("<draw:frame ")), pictures);
}

// QTEST_MAIN creates the application and runs the private slots, each test slot once per row of
// its _data table.
QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
