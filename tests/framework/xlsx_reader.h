/*
 * Loads a whole .xlsx file into memory and unpacks its zip entries. It finds the
 * end-of-central-directory record, walks each central directory header, and takes the data offset
 * from the matching local header. Stored entries are copied as they are and deflated ones are
 * inflated with zlib. readCells parses three parts in order: the shared strings, the styles (style
 * index to numFmtId to format code) and xl/worksheets/sheet1.xml. It then gives each cell a text
 * or a number plus its format code.
 */
#pragma once

// Reads a spreadsheet back for tests: the zip container (stored and deflated entries), the first
// worksheet's cells, the shared strings and each cell's number format.
#include <QFile>
#include <QHash>
#include <QMap>
#include <QString>
#include <QXmlStreamReader>

#include <zlib.h>

#include <stdexcept>

namespace norva::test::xlsx {

// number is true for every cell whose t attribute is not "s", so only shared-string cells carry
// text.
struct Cell {
    bool number = false;
    QString text;  // strings
    double value = 0;
    QString format; // number format code ("General" when none)
};

// The quint8 cast keeps a negative char from sign-extending into the high bits; bytes 50 4B 01 02
// give 0x02014b50.
inline quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}
inline quint16 le16(const QByteArray& b, qsizetype at)
{
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

// The entries of a zip file by name.
inline QHash<QString, QByteArray> unzip(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot open " + path.toStdString());
    const QByteArray zip = f.readAll();
    // The end record sits at the file's end, after any archive comment, so the search runs
    // backwards.
    qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        throw std::runtime_error("not a zip file");
    // Offset 10 of the end record holds the total entry count and offset 16 the central
    // directory's start.
    const int entries = le16(zip, eocd + 10);
    qsizetype at = le32(zip, eocd + 16);
    QHash<QString, QByteArray> out;
    for (int i = 0; i < entries; ++i) {
        // Every central header starts with the bytes PK\x01\x02; the loop reads the count given at
        // 45.
        if (le32(zip, at) != 0x02014b50)
            throw std::runtime_error("bad central directory");
        const int method = le16(zip, at + 10);
        const quint32 csize = le32(zip, at + 20), usize = le32(zip, at + 24);
        const int nameLen = le16(zip, at + 28), extraLen = le16(zip, at + 30), commentLen = le16(zip, at + 32);
        const quint32 local = le32(zip, at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        // A central header is 46 fixed bytes followed by the name, extra field and comment.
        at += 46 + nameLen + extraLen + commentLen;
        // The local header's own name and extra lengths, at offsets 26 and 28, can differ from the
        // central ones. The data therefore begins 30 bytes past the local header plus those two
        // lengths.
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        const QByteArray raw = zip.mid(data, csize);
        if (method == 0) {
            out.insert(name, raw);
        } else if (method == 8) {
            // The output buffer is sized from the central directory's uncompressed size, and the
            // inflated data must fit in it.
            QByteArray plain(qsizetype(usize), Qt::Uninitialized);
            z_stream z{};
            // Negative window bits select raw deflate with no zlib header, which is how zip stores
            // method 8.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.constData()));
            z.avail_in = uInt(raw.size());
            z.next_out = reinterpret_cast<Bytef*>(plain.data());
            z.avail_out = uInt(plain.size());
            // A single Z_FINISH pass is made; any result but Z_STREAM_END, including an output
            // that does not fit the buffer, throws.
            const int rc = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (rc != Z_STREAM_END)
                throw std::runtime_error("cannot inflate " + name.toStdString());
            out.insert(name, plain);
        } else {
            throw std::runtime_error("unknown zip method");
        }
    }
    return out;
}

// The first worksheet's cells by reference ("B3").
inline QMap<QString, Cell> readCells(const QString& path)
{
    const QHash<QString, QByteArray> parts = unzip(path);
    QStringList shared;
    {
        // A missing part gives an empty array, the reader finds no elements, and shared stays
        // empty.
        QXmlStreamReader x(parts.value(QStringLiteral("xl/sharedStrings.xml")));
        QString cur;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                cur.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                // Rich-text strings have several t runs inside one si, and they are joined.
                cur += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared << cur;
                inSi = false;
            }
        }
    }
    // Ids 0 and 14 are preset; a numFmt in styles.xml with the same id replaces the preset.
    QHash<int, QString> numFmts{{0, QStringLiteral("General")}, {14, QStringLiteral("m/d/yyyy")}};
    QList<int> xfFormats;
    {
        QXmlStreamReader x(parts.value(QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("numFmt"))
                numFmts.insert(x.attributes().value(QLatin1String("numFmtId")).toInt(),
                               x.attributes().value(QLatin1String("formatCode")).toString());
            else if (x.isStartElement() && x.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (x.isEndElement() && x.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            else if (inCellXfs && x.isStartElement() && x.name() == QLatin1String("xf"))
                xfFormats << x.attributes().value(QLatin1String("numFmtId")).toInt();
        }
    }
    QMap<QString, Cell> cells;
    QXmlStreamReader x(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!x.atEnd()) {
        x.readNext();
        if (!(x.isStartElement() && x.name() == QLatin1String("c")))
            continue;
        const QString ref = x.attributes().value(QLatin1String("r")).toString();
        const QString type = x.attributes().value(QLatin1String("t")).toString();
        // A cell with no s attribute reads as 0, the first xf.
        const int style = x.attributes().value(QLatin1String("s")).toInt();
        Cell c;
        // With s="2", xfFormats[2]=164 and numFmts[164]="0.00", the format is "0.00". An index
        // past the list yields id 0 and so "General".
        c.format = numFmts.value(xfFormats.value(style), QStringLiteral("General"));
        QString v;
        // Reads to the closing c; when several v elements appear, the last one wins.
        while (!(x.isEndElement() && x.name() == QLatin1String("c")) && !x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("v"))
                v = x.readElementText();
        }
        if (type == QLatin1String("s")) {
            c.text = shared.value(v.toInt());
        } else {
            c.number = true;
            c.value = v.toDouble();
        }
        // A repeated reference replaces the earlier cell.
        cells.insert(ref, c);
    }
    return cells;
}

} // namespace norva::test::xlsx
