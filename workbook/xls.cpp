// .xls workbooks: Excel 97-2003 (BIFF8) and Excel 5.0/95 (BIFF5) record streams in an OLE2 compound
// file, which libgsf reads and writes. Reading keeps the cells, the number formats of the cell
// formats, the sheet names and the date system, and the file as read. Saving a workbook read from a
// file rewrites its stream record by record from the stream as read, in its own version, with the
// compound file's other streams kept; a new workbook is written as a BIFF8 file from its cells.

#include "workbook/xlsrecords.h"
#include "platform/wholefile.h"

#include <algorithm>
#include <cstring>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-utils.h>

namespace workbook {

using namespace biff;

namespace {

struct GObjectDeleter {
    void operator()(void* object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectDeleter>;

void initLibrary()
{
    static const bool done = [] {
        gsf_init();
        return true;
    }();
    (void)done;
}

} // namespace

void readXls(Workbook::Book& book, const QByteArray& file)
{
    initLibrary();
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(file.constData()),
                                              gsf_off_t(file.size()), FALSE));
    GError* error = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), &error));
    if (!ole) {
        const QString reason = error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
        if (error)
            g_error_free(error);
        damaged(book.path, reason);
    }
    GPtr<GsfInput> stream;
    for (int i = 0; i < gsf_infile_num_children(ole.get()) && !stream; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (name && (g_ascii_strcasecmp(name, "Workbook") == 0 || g_ascii_strcasecmp(name, "Book") == 0)) {
            stream.reset(gsf_infile_child_by_index(ole.get(), i));
            book.xlsStreamName = QByteArray(name);
        }
    }
    if (!stream)
        throw Error(QStringLiteral("The file %1 is not an Excel workbook.").arg(fileNameOf(book.path)));
    const gsf_off_t size = gsf_input_size(stream.get());
    if (size < 0 || size > maxStreamSize || size > gsf_off_t(file.size()))
        damaged(book.path, QStringLiteral("its workbook stream is larger than the file"));
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    if (size > 0 && !gsf_input_read(stream.get(), size_t(size), reinterpret_cast<guint8*>(data.data())))
        damaged(book.path, QStringLiteral("its workbook stream cannot be read"));

    readWorkbookStream(book, data);
    // A save writes the stream anew from these, changing only what it must.
    book.xlsFile = file;
    book.xlsStream = std::move(data);
}

namespace {

// The storages and streams of a compound file copied into another, the workbook stream given anew.
void copyStorage(GsfInfile* from, GsfOutfile* to, bool root, const QByteArray& streamName, const QByteArray& stream)
{
    for (int i = 0; i < gsf_infile_num_children(from); ++i) {
        const char* name = gsf_infile_name_by_index(from, i);
        GPtr<GsfInput> child(gsf_infile_child_by_index(from, i));
        if (!name || !child)
            throw Error(QStringLiteral("a part of the file cannot be read"));
        const bool storage = GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0;
        GPtr<GsfOutput> out(gsf_outfile_new_child(to, name, storage));
        if (!out)
            throw Error(QStringLiteral("a part of the file cannot be written"));
        if (storage) {
            guint8 id[16];
            if (GSF_IS_INFILE_MSOLE(child.get()) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child.get()), id))
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), id);
            copyStorage(GSF_INFILE(child.get()), GSF_OUTFILE(out.get()), false, streamName, stream);
        } else {
            bool written = true;
            if (root && streamName == name) {
                written = gsf_output_write(out.get(), size_t(stream.size()), reinterpret_cast<const guint8*>(stream.constData()));
            } else {
                const gsf_off_t size = gsf_input_size(child.get());
                QByteArray bytes(qsizetype(std::max<gsf_off_t>(size, 0)), Qt::Uninitialized);
                written = size <= 0 || (gsf_input_read(child.get(), size_t(size), reinterpret_cast<guint8*>(bytes.data()))
                                        && gsf_output_write(out.get(), size_t(size), reinterpret_cast<const guint8*>(bytes.constData())));
            }
            if (!written)
                throw Error(QStringLiteral("a part of the file cannot be written"));
        }
        gsf_output_close(out.get());
    }
}

// The compound file as read with its workbook stream replaced.
void writeCompoundFile(const Workbook::Book& book, const QByteArray& stream, GsfOutput* memory)
{
    GPtr<GsfInput> input(gsf_input_memory_new(reinterpret_cast<const guint8*>(book.xlsFile.constData()),
                                              gsf_off_t(book.xlsFile.size()), FALSE));
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), nullptr));
    if (!ole)
        throw Error(QStringLiteral("it cannot be read again"));
    GPtr<GsfOutfile> out(gsf_outfile_msole_new(memory));
    guint8 id[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole.get()), id))
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(out.get()), id);
    copyStorage(ole.get(), out.get(), true, book.xlsStreamName, stream);
    gsf_output_close(GSF_OUTPUT(out.get()));
}

} // namespace

void saveXls(Workbook::Book& book)
{
    const bool kept = !book.xlsStream.isEmpty();
    const bool old = book.format == FileFormat::Excel95 && kept;
    const int rowLimit = old ? 16384 : biff8Rows;
    for (const Sheet& sheet : book.sheets) {
        int columns = 0;
        for (const Row& row : sheet.rows)
            if (!row.cells.empty())
                columns = std::max<int>(columns, row.cells.back().column);
        if ((!sheet.rows.empty() && sheet.rows.back().number > rowLimit) || columns > biff8Columns)
            throw Error(QStringLiteral("The workbook %1 could not be saved: an %2 worksheet holds at most "
                                       "%3 rows and 256 columns, and the worksheet \"%4\" has more.")
                            .arg(fileNameOf(book.path), old ? QStringLiteral("Excel 5.0/95") : QStringLiteral("Excel 97"),
                                 old ? QStringLiteral("16,384") : QStringLiteral("65,536"), sheet.name));
    }
    initLibrary();
    GPtr<GsfOutput> memory(gsf_output_memory_new());
    if (kept) {
        // A workbook read from a file keeps every stream and record it need not change.
        const QByteArray stream = rewrittenXlsStream(book);
        try {
            writeCompoundFile(book, stream, memory.get());
        } catch (const Error& e) {
            throw Error(QStringLiteral("The workbook %1 could not be saved: %2.").arg(fileNameOf(book.path), QString::fromUtf8(e.what())));
        }
    } else {
        // The stream goes as soon as the compound file holds it.
        const QByteArray stream = buildStream(book);
        GPtr<GsfOutfile> ole(gsf_outfile_msole_new(memory.get()));
        GPtr<GsfOutput> child(gsf_outfile_new_child(ole.get(), "Workbook", FALSE));
        const bool written = gsf_output_write(child.get(), size_t(stream.size()),
                                              reinterpret_cast<const guint8*>(stream.constData()));
        gsf_output_close(child.get());
        gsf_output_close(GSF_OUTPUT(ole.get()));
        if (!written)
            throw Error(QStringLiteral("The workbook %1 could not be saved.").arg(fileNameOf(book.path)));
    }
    const char* bytes = reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory.get())));
    const qint64 size = qint64(gsf_output_size(memory.get()));
    // The user's workbook: where a link leads, the file it leads to is replaced.
    platform::WholeFile file(book.path, platform::AtLink::follow);
    if (!file.open() || !file.write(QByteArrayView(bytes, size)) || !file.commit())
        throw Error(file.failureMessage());
    // A workbook read from a file goes on being saved from the stream as read, with every change
    // since; a new one was written whole.
    if (!kept) {
        book.format = FileFormat::Excel97;
        for (Sheet& sheet : book.sheets)
            sheet.changed = false;
    }
}

} // namespace workbook
