#pragma once
// The LRC lyric parser: text lines carrying time tags such as "[01:23.45]"
// become the lyric timeline, one row per time tag, followed by the header rows
// "ti", "ar", "al" and "by".
//
// Times are never converted to numbers: a row's caption is the tag's text
// between its brackets, exactly as written, and lines are looked up by a
// "MM:SS" prefix of it (FindLyricLine). Positions and lengths count
// characters, not bytes.

#include "pm/result.h"
#include "shell/albumstate.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace album {

// Files larger than this are refused: an LRC file is a few kilobytes, and a
// wrongly chosen huge file must not stall the program while it is read.
inline constexpr qint64 kMaxLyricFileBytes = 16 * 1024 * 1024;

// The timeline of LRC text already split into lines (without line ends).
//
// Lines that end in "]" are header candidates: "[ti:...]", "[ar:...]",
// "[al:...]" and "[by:...]" give header rows, every other one (a time tag
// with no text, "[offset:500]") is ignored. Every other line is scanned from
// its second-to-last character leftwards; each "[" pairs with the "]" found
// in the same turn counting from the right, and gives one row. Tags written
// one after the other ("[00:12.34][01:02.00]Hi") share the text after the
// last of them; a tag followed by text and another tag ("[00:01]A[00:05]B")
// gets the text up to the next tag. Tags of one line come out rightmost first.
// A "[" that has no "]" left to pair with is not a tag: it stays part of the
// text and the line yields the tags that do pair.
//
// Rows whose caption begins with "ti", "ar", "al" or "by" (a header tag
// followed by text) are moved to the headers. The comparisons are
// case-sensitive. Never fails: anything that is not a tag yields no row.
QList<LyricLine> ParseLyricLines(const QStringList& lines);

// Splits decoded text into lines at "\r\n", "\n" or "\r". A line end at the
// very end of the text does not start another line.
QStringList SplitLyricText(const QString& text);

// The timeline of an LRC file's bytes: UTF-8 when they are valid UTF-8 (a
// leading byte-order mark is dropped), GBK otherwise, so the same text in
// either encoding gives the same timeline.
QList<LyricLine> ParseLyricBytes(const QByteArray& bytes);

// Reads and parses the LRC file at `path`. An error, naming the file, when it
// cannot be opened or read or is larger than kMaxLyricFileBytes.
pm::Result<QList<LyricLine>> ReadLyricFile(const QString& path);

// The first row of `timeline`, from the top, whose caption begins with `key`
// compared without regard to letter case; nullptr when no caption does.
// "01:23" finds "01:23.45", "01:23" and "01:23:45" alike. The pointer is valid
// until the timeline changes.
const LyricLine* FindLyricLine(const QList<LyricLine>& timeline, const QString& key);

}  // namespace album
