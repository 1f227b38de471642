#pragma once

// A generated RTF document for the benchmarks: paragraphs of runs in changing fonts, sizes, styles and
// colours, with umlauts, Unicode escapes and tabs, alignments and indents. The shape sets how many runs a
// paragraph has, how many words a run, and how many sizes there are; the same seed gives the same text.

#include <QByteArray>
#include <QRandomGenerator>

#include <iterator>

struct MixedRtfShape
{
    int MinRuns = 1, MaxRuns = 5;    // runs per paragraph: [MinRuns, MaxRuns)
    int MinWords = 2, MaxWords = 12; // words per run: [MinWords, MaxWords)
    int Sizes = 6;                   // font sizes 8, 9, ... points
    bool LineBreaks = false;         // \line among the words
};

inline QByteArray MixedRtf(qsizetype bytes, const MixedRtfShape& shape = {})
{
    QRandomGenerator rng(20240);
    static const char* words[] = {"Notiz",       "Gr\\'fc\\'dfe", "Stra\\'dfe", "\\u937?mega", "und",
                                  "der",         "Text",          "\\'e4rger",  "Tolvane",     "\\{x\\}",
                                  "Preis \\'80", "\\tab",         "Zeile",      "\\line"};
    // \line is last, so that leaving it out keeps the others.
    const int wordCount = int(std::size(words)) - (shape.LineBreaks ? 0 : 1);
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
        "{\\f1\\fnil\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset238 Courier New;}"
        "{\\f3\\fnil MS Sans Serif;}}\r\n{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue0;"
        "\\red0\\green0\\blue255;}\r\n";
    rtf.reserve(bytes + 4096);
    static const char* aligns[] = {"", "\\qc", "\\qr", "\\qj"};
    while (rtf.size() < bytes) {
        rtf += "\\pard";
        rtf += aligns[rng.bounded(4)];
        if (rng.bounded(4) == 0)
            rtf += "\\li720\\fi-360";
        rtf += ' ';
        for (int run = rng.bounded(shape.MinRuns, shape.MaxRuns); run > 0; --run) {
            rtf += "\\plain\\f" + QByteArray::number(rng.bounded(4)) + "\\fs" +
                   QByteArray::number(16 + 2 * rng.bounded(shape.Sizes));
            if (rng.bounded(3) == 0)
                rtf += "\\b";
            if (rng.bounded(4) == 0)
                rtf += "\\i";
            if (rng.bounded(6) == 0)
                rtf += "\\ul";
            if (rng.bounded(4) == 0)
                rtf += "\\cf" + QByteArray::number(rng.bounded(1, 4));
            rtf += ' ';
            for (int w = rng.bounded(shape.MinWords, shape.MaxWords); w > 0; --w) {
                rtf += words[rng.bounded(wordCount)];
                rtf += ' ';
            }
        }
        rtf += "\\par\r\n";
    }
    rtf += "}";
    return rtf;
}
