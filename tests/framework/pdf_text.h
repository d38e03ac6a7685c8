#pragma once

// The text of a PDF file as poppler's pdftotext reads it (layout kept, pages separated by form
// feeds), so tests check what a reader of the document finds in it.
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

namespace norva::test {

inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                          QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed on " << qPrintable(path) << ": " << qPrintable(p.errorString())
                      << qPrintable(QString::fromUtf8(p.readAllStandardError()));
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The lines of the text, blanks at both ends removed, empty lines dropped.
inline QStringList textLines(const QString& text)
{
    QStringList out;
    for (const QString& l : text.split('\n'))
        if (!l.trimmed().isEmpty())
            out << l.simplified();
    return out;
}

} // namespace norva::test
