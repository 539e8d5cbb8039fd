#pragma once
// A fast, strict reader of the XML in a workbook's large parts (worksheets, the shared string
// table). It reads UTF-8 bytes in one pass and reports byte offsets, so that a sheet can be written
// back with every element it does not change kept as it was. It checks well-formedness (nesting,
// names, attribute syntax, references) and refuses document type declarations.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace workbook {

// The bytes of a part that another thread is still writing, into room that never moves. The
// writer tells how many bytes are written; a reader reads only those, and waits where it needs
// more.
class ArrivingBytes {
public:
    ArrivingBytes(const char* data, qsizetype size) : m_data(data), m_size(size) {}

    // Writer: the first count bytes are written. False once the reader has given up: the writer
    // may stop.
    bool arrived(qsizetype count);
    // Writer: no more bytes will come, for this reason.
    void failed(std::exception_ptr reason);

    // Reader: the bytes written so far, once want of them are (or all of them are). Throws the
    // writer's reason when they never will be.
    QByteArrayView awaitMore(qsizetype want);
    // Reader: no more bytes are wanted.
    void giveUp();
    qsizetype size() const { return m_size; }

private:
    std::mutex m_lock;
    std::condition_variable m_moreArrived;
    const char* const m_data;
    const qsizetype m_size;
    // How many bytes are written: stored with release after writing them, loaded with acquire
    // before reading them.
    std::atomic<qsizetype> m_ready{0};
    std::atomic<bool> m_failed{false}; // m_failure is set (under the lock)
    std::exception_ptr m_failure;
    std::atomic<bool> m_givenUp{false};
};

class XmlScanner {
public:
    enum Token { StartElement, EndElement, Text, EndOfDocument };
    struct Attribute {
        QByteArrayView name; // qualified
        QByteArrayView value; // as written, references not yet resolved
    };

    // part names the part in error messages.
    XmlScanner(QByteArrayView data, const QString& part);
    // Reads the bytes as they arrive: a token that runs past those written so far is read again
    // once more are, so that every token reads as it would from the whole part.
    XmlScanner(ArrivingBytes& arriving, const QString& part);

    // The next token; throws Error for XML that is not well-formed. An empty element gives a
    // StartElement (selfClosing() true) and then an EndElement.
    Token next();

    // StartElement and EndElement: the local name (without prefix) and the qualified name.
    QByteArrayView name() const { return m_local; }
    QByteArrayView qualifiedName() const { return m_qualified; }
    // StartElement: its attributes, whether it closes itself.
    const std::vector<Attribute>& attributes() const { return m_attributes; }
    QByteArrayView attribute(QByteArrayView qualifiedName) const;
    bool selfClosing() const { return m_selfClosing; }
    // Where the current token starts and ends (the end is one past its last byte). For Text, the
    // raw text between them.
    qsizetype begin() const { return m_begin; }
    qsizetype end() const { return m_end; }
    int depth() const { return int(m_stack.size()); }
    // Where the next token starts; -1 while the end of an empty element is still to come. A
    // reader may read balanced content from there itself (elements it knows to be well-formed,
    // text without references) and resume the scan after it.
    qsizetype position() const { return m_pendingEnd ? -1 : m_pos; }
    void resumeAt(qsizetype at) { m_pos = at; }
    // The bytes there are to read now: the whole part, or those of an arriving one written so far.
    QByteArrayView bytes() const { return m_data; }
    // Waits for more of an arriving part to be written (the more, the longer the token that starts
    // at from and runs past those here); false when the whole part is here already.
    bool awaitMore(qsizetype from);
    // Text: appends the text with references resolved (CDATA as it stands).
    void appendText(QByteArray& out) const;
    // Text: whether the text is the raw bytes between begin() and end() as they stand (CDATA, or
    // text without references and carriage returns), so that appendText would copy them unchanged.
    bool textStandsAsIs() const;

    // Resolves the references in raw text or an attribute value; throws Error for a bad one.
    void resolve(QByteArrayView raw, QByteArray& out, qsizetype offset) const;

    [[noreturn]] void fail(const QString& what, qsizetype at) const;

private:
    struct ShortOfBytes {}; // a token runs past the bytes written so far
    // Makes sure the bytes before end are here when the part has them: throws ShortOfBytes when
    // they are still to be written.
    void need(qsizetype end) const
    {
        if (end > m_data.size() && !m_complete) [[unlikely]]
            throw ShortOfBytes();
    }
    // Whether at lies past the part's end (throws ShortOfBytes when it lies past those written).
    bool beyond(qsizetype at) const
    {
        if (at < m_data.size()) [[likely]]
            return false;
        if (!m_complete)
            throw ShortOfBytes();
        return true;
    }
    Token scanToken();
    void scanStartTag();
    void scanEndTag();
    qsizetype scanName(qsizetype at) const;
    void skipSpecial(); // comments, processing instructions, CDATA (as text)

    QByteArrayView m_data;
    ArrivingBytes* m_arriving = nullptr;
    bool m_complete = true; // m_data is the whole part
    QString m_part;
    qsizetype m_pos = 0;
    qsizetype m_begin = 0, m_end = 0;
    QByteArrayView m_local, m_qualified;
    std::vector<Attribute> m_attributes;
    std::vector<QByteArrayView> m_stack;
    bool m_selfClosing = false;
    bool m_pendingEnd = false;
    bool m_cdata = false;
    bool m_rootSeen = false;
};

// Appends text to XML element content, escaped; characters XML cannot hold become _xHHHH_ as in
// the spreadsheet file format, and a literal "_xHHHH_" is protected the same way.
void appendEscapedText(QByteArray& out, const QString& text);
// Undoes the _xHHHH_ escapes of spreadsheet text.
QString unescapeSpreadsheetText(QByteArrayView utf8);

} // namespace workbook
