#pragma once
// A fast, strict reader of the XML in a workbook's large parts (worksheets, the shared string
// table). It reads UTF-8 bytes in one pass and reports byte offsets, so that a sheet can be written
// back with every element it does not change kept as it was. It checks well-formedness (nesting,
// names, attribute syntax, references) and refuses document type declarations.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace workbook {

class XmlScanner {
public:
    enum Token { StartElement, EndElement, Text, EndOfDocument };
    struct Attribute {
        QByteArrayView name; // qualified
        QByteArrayView value; // as written, references not yet resolved
    };

    // part names the part in error messages.
    XmlScanner(QByteArrayView data, const QString& part);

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
    // Text: appends the text with references resolved (CDATA as it stands).
    void appendText(QByteArray& out) const;
    // Text: whether the text is the raw bytes between begin() and end() as they stand (CDATA, or
    // text without references and carriage returns), so that appendText would copy them unchanged.
    bool textStandsAsIs() const;

    // Resolves the references in raw text or an attribute value; throws Error for a bad one.
    static void resolve(QByteArrayView raw, QByteArray& out, const QString& part, qsizetype offset);

    [[noreturn]] void fail(const QString& what, qsizetype at) const;

private:
    void scanStartTag();
    void scanEndTag();
    qsizetype scanName(qsizetype at) const;
    void skipSpecial(); // comments, processing instructions, CDATA (as text)

    QByteArrayView m_data;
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
