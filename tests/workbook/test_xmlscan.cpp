// Scanning a part whose bytes are still arriving (a worksheet unpacked on another thread while it
// is read): wherever the bytes written so far stop, inside a name, a tag, a text, a comment or a
// reference, every token and every fault reads exactly as from the whole part.
#include "workbook/workbook.h"
#include "workbook/xmlscan.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using workbook::ArrivingBytes;
using workbook::XmlScanner;

namespace {

struct Stopped {}; // the writer's reason for no more bytes, in these tests

// The tokens read, each with its kind, name, place, attributes and text, then how the reading
// ended: "end", the fault's message, or "stopped".
template <typename Open>
std::vector<std::string> readAll(Open open)
{
    std::vector<std::string> out;
    try {
        XmlScanner xml = open();
        for (XmlScanner::Token t = xml.next(); t != XmlScanner::EndOfDocument; t = xml.next()) {
            std::string token = std::to_string(int(t)) + " " + std::to_string(xml.begin()) + "-"
                                + std::to_string(xml.end()) + " d" + std::to_string(xml.depth());
            if (t == XmlScanner::Text) {
                QByteArray text;
                xml.appendText(text);
                token += " text=" + text.toStdString();
            } else {
                token += " " + xml.qualifiedName().toByteArray().toStdString();
            }
            if (t == XmlScanner::StartElement) {
                for (const XmlScanner::Attribute& a : xml.attributes())
                    token += " " + a.name.toByteArray().toStdString() + "=" + a.value.toByteArray().toStdString();
                token += xml.selfClosing() ? " /" : "";
            }
            out.push_back(token);
        }
        out.push_back("end");
    } catch (const workbook::Error& e) {
        out.push_back(e.what());
    } catch (const Stopped&) {
        out.push_back("stopped");
    }
    return out;
}

std::vector<std::string> readWhole(const QByteArray& part)
{
    return readAll([&] { return XmlScanner(part, QStringLiteral("p.xml")); });
}

std::vector<std::string> readArriving(ArrivingBytes& arriving)
{
    return readAll([&] { return XmlScanner(arriving, QStringLiteral("p.xml")); });
}

// Well-formed parts with tokens of every kind, and damaged ones with a fault of each kind, some
// found only at the very end.
const char* const parts[] = {
    "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<x:ws xmlns:x=\"u\"><x:row r=\"1\" spans = '1:3'><c r=\"A1\" "
    "t=\"inlineStr\"><is><t xml:space=\"preserve\"> a &amp; b&#x41;&#66;\r\nc </t></is></c></x:row>\n"
    "<!-- a comment with <tags> --><?pi data?><row><![CDATA[<raw> & text]]></row ><e/><f a=\"&lt;&quot;\"/>"
    "</x:ws>\n",
    "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>12</v></c></row></sheetData></worksheet>",
    "<a>text that runs on and on and on, with no markup in it at all, for quite some way</a>",
    "<a></b>",
    "<a><b></a>",
    "<a>&bomb;</a>",
    "<a b=\"x&y;\"/>",
    "<a b=1/>",
    "<a b/>",
    "<a b=\"<\"/>",
    "<a/><b/>",
    "<a/>tail",
    "<a><!DOCTYPE x></a>",
    "<a><!-x></a>",
    "<a>\n<b>\n</a>",
    "<a>\n<b>\n",
    "<a><!-- never closed",
    "<a><![CDATA[never closed",
    "<a><?pi never closed",
    "<a b=\"never closed",
    "<a><b",
    "<a></a",
    "<a><",
    "<a></ab>",
    "",
    "   ",
};

TEST(ArrivingPart, ReadsNoTokenAndNoFaultThatTheBytesSoFarCannotTell)
{
    // However many bytes are written when the writer stops, the reader reads only tokens of the
    // whole part, in its order, and then either stops with the writer or ends as the whole does.
    for (const char* text : parts) {
        const QByteArray part(text);
        const std::vector<std::string> whole = readWhole(part);
        for (qsizetype written = 0; written <= part.size(); ++written) {
            ArrivingBytes arriving(part.constData(), part.size());
            arriving.arrived(written);
            arriving.failed(std::make_exception_ptr(Stopped()));
            std::vector<std::string> read = readArriving(arriving);
            const std::string ending = read.back();
            read.pop_back();
            ASSERT_LE(read.size(), whole.size() - 1) << text << " at " << written;
            EXPECT_TRUE(std::equal(read.begin(), read.end(), whole.begin())) << text << " at " << written;
            if (written == part.size() || ending != "stopped") {
                EXPECT_EQ(ending, whole.back()) << text << " at " << written;
            }
        }
    }
}

TEST(ArrivingPart, ATokenCutByTheBytesSoFarIsReadAgainWhole)
{
    // Bytes written one at a time while the reader reads: most tokens are cut somewhere, read
    // short and read again.
    for (const char* text : parts) {
        const QByteArray part(text);
        ArrivingBytes arriving(part.constData(), part.size());
        std::thread writer([&] {
            for (qsizetype written = 1; written <= part.size(); ++written) {
                arriving.arrived(written);
                std::this_thread::yield();
            }
        });
        const std::vector<std::string> read = readArriving(arriving);
        writer.join();
        EXPECT_EQ(read, readWhole(part)) << text;
    }
}

TEST(ArrivingPart, TheWritersFaultReachesTheReaderThatWaits)
{
    const QByteArray part = "<a><b>some text</b></a>";
    ArrivingBytes arriving(part.constData(), part.size());
    arriving.arrived(10);
    std::thread writer([&] {
        arriving.failed(std::make_exception_ptr(workbook::Error(QStringLiteral("The part cannot be read."))));
    });
    const std::vector<std::string> read = readArriving(arriving);
    writer.join();
    EXPECT_EQ(read, (std::vector<std::string>{"0 0-3 d1 a", "0 3-6 d2 b", "The part cannot be read."}));
}

} // namespace
