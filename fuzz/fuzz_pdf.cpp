// The PDF destination: texts of any characters, of any length, in every font the program prints
// with and its styles, drawn through the printing canvas into the program's own PDF writer. Every
// text must be written without a fault and the document end whole; the file is then removed.
#include "fuzzsupport.h"
#include "printing/printercanvas.h"
#include "printing/printing.h"

#include <QDir>
#include <QGuiApplication>

namespace {

// The families the papers are printed in ("Arial" is what fontconfig maps to Liberation Sans).
const char* const families[] = {"Roboto", "Arial", "Arial Narrow"};
// Sizes in points, the labels' smallest to the tags' largest.
const double sizes[] = {6, 8, 9, 10, 12, 13, 16, 24, 48};

// The application the fonts are found through, kept to the end of the process: the font caches
// it leaves in the main thread are let go with the thread, after any static object is destroyed.
QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "fuzz_pdf";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// The input as characters: each three bytes one code point of the whole range of Unicode (a
// surrogate, an unassigned point and a private one included). A code point 0x0A ends a text.
QStringList textsOf(const uint8_t* data, size_t size)
{
    QStringList texts{QString()};
    for (size_t at = 0; at + 3 <= size; at += 3) {
        const char32_t c = char32_t((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]) % 0x110000;
        if (c == u'\n')
            texts.append(QString());
        else if (c >= 0x10000)
            texts.last() += QString::fromUcs4(&c, 1);
        else
            texts.last() += QChar(char16_t(c));
    }
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    application();
    fuzz::Sandbox& box = fuzz::sandbox();
    static const bool ready = [&] {
        platform::folders().listFolder = box.dir.path() + QStringLiteral("/Documents/");
        printing::setInstalledPrinters(printing::InstalledPrinters{});
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    // The first byte chooses the font, its style and its size.
    const uint8_t choice = data[0];
    const QString family = QString::fromLatin1(families[choice % 3]);
    const auto style = printing::FontStyles((choice / 3) % 8);
    const double points = sizes[(choice / 24) % std::size(sizes)];
    const QStringList texts = textsOf(data + 1, size - 1);

    printing::Canvas& canvas = printing::activeCanvas();
    canvas.selectResolution({600, 600});
    try {
        canvas.beginDocument(QStringLiteral("Fuzz"));
        canvas.setFont(family, points, style);
        int y = 0;
        for (const QString& text : texts) {
            canvas.textOut(300, y, text);
            y = (y + 200) % 6000;
        }
        canvas.endDocument();
    } catch (const std::exception&) {
        canvas.abortDocument();
    }
    for (const QString& file : printing::takePrintedFiles())
        QFile::remove(file);
    box.reset();
    return 0;
}
