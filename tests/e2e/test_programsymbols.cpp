// The program defines no symbol of a library it uses: every library in the process (Qt, zlib, the
// print system, GLib ...) finds its own functions, never one of the program's in their place. The
// only symbols the program makes visible to the libraries are the linker's own markers and the
// copies of inline C++ code (templates, type information) that the compiler emits weak, for the
// program and the libraries to share one.
#include "programhome.h"
#include "../printing/printingtest.h"

#include <QRegularExpression>

TEST(ProgramSymbols, TheProgramDefinesNoFunctionOrDataOfALibrary)
{
    int exitCode = -1;
    const QString symbols = QString::fromLatin1(printingtest::run(
        QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), e2e::ProgramHome::program()},
        &exitCode));
    ASSERT_EQ(exitCode, 0) << "nm could not read the program";
    static const QRegularExpression line(QStringLiteral(R"(^[0-9a-f]*\s+(\S)\s+(\S+)$)"));
    const QStringList linkerMarkers = {QStringLiteral("__bss_start"), QStringLiteral("_edata"), QStringLiteral("_end")};
    QStringList foreign;
    int read = 0;
    for (const QString& text : symbols.split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = line.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        ++read;
        const QChar type = m.captured(1).at(0);
        const QString name = m.captured(2);
        if (linkerMarkers.contains(name))
            continue;
        // A C symbol (zlib's deflateInit_, say) or a strong definition takes a library's place.
        const bool weak = type == u'W' || type == u'V' || type == u'u';
        if (!weak || !name.startsWith(QStringLiteral("_Z")))
            foreign << text;
    }
    EXPECT_GE(read, 3) << symbols.toStdString();
    EXPECT_TRUE(foreign.isEmpty()) << foreign.join(u'\n').toStdString();
}
