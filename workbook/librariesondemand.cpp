// The libraries that read and write workbooks, libzip (.xlsx) and libgsf with GObject (.xls), are
// loaded when a workbook is first opened or saved, not when the program starts: most jobs read a
// text or dBase list and never use them, and each library loaded at start-up (with the libraries it
// needs in turn, among them a cryptography library of several megabytes) costs every run the time
// to map and relocate it.
//
// The program is not linked against them. This file defines each of their functions the workbook
// layer calls, under the library's own name and with the signature of the library's header (a
// mismatch fails to compile), and each one hands the call on to the library's own function, found
// by name in the library when it is first called. A library that cannot be loaded is an incomplete
// installation: the workbook cannot be read or written, and the job fails with a message that names
// the library, as for any workbook that cannot be opened.

#include "workbook/workbook.h"

#include <QByteArray>
#include <QLibrary>
#include <QString>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

namespace {

[[noreturn]] void cannotUse(const QString& what)
{
    throw workbook::Error(QStringLiteral("Zelmoro cannot read or write workbooks: %1.").arg(what));
}

// A library loaded on its first use, by its shared object name (ZELMORO_LIB* from the build), and
// kept loaded for the rest of the run (QLibrary never unloads on destruction).
class OnDemand {
public:
    explicit OnDemand(const char* soname) : m_soname(soname), m_library(QString::fromLatin1(soname))
    {
        if (!m_library.load())
            cannotUse(QStringLiteral("the library %1 could not be loaded (%2)")
                          .arg(QLatin1String(m_soname), m_library.errorString()));
    }

    void* function(const char* name)
    {
        void* found = reinterpret_cast<void*>(m_library.resolve(name));
        if (!found)
            cannotUse(QStringLiteral("the library %1 lacks %2").arg(QLatin1String(m_soname), QLatin1String(name)));
        return found;
    }

private:
    const char* m_soname;
    QLibrary m_library;
};

OnDemand& zipLibrary()
{
    static OnDemand library(ZELMORO_LIBZIP);
    return library;
}

OnDemand& gsfLibrary()
{
    static OnDemand library(ZELMORO_LIBGSF);
    return library;
}

OnDemand& gobjectLibrary()
{
    static OnDemand library(ZELMORO_LIBGOBJECT);
    return library;
}

// The library's own function of the same name and type, found once.
template <typename Function>
Function* own(OnDemand& library, const char* name)
{
    return reinterpret_cast<Function*>(library.function(name));
}

} // namespace

// name's definition: (params) is its parameter list, (args) the same names as arguments.
#define ZELMORO_ON_DEMAND(library, result, name, params, args)                                   \
    extern "C" result name params                                                               \
    {                                                                                           \
        static decltype(&::name) const real = own<decltype(::name)>(library(), #name);          \
        return real args;                                                                       \
    }

ZELMORO_ON_DEMAND(zipLibrary, void, zip_discard, (zip_t * archive), (archive))
ZELMORO_ON_DEMAND(zipLibrary, void, zip_error_fini, (zip_error_t * error), (error))
ZELMORO_ON_DEMAND(zipLibrary, void, zip_error_init_with_code, (zip_error_t * error, int code), (error, code))
ZELMORO_ON_DEMAND(zipLibrary, const char*, zip_error_strerror, (zip_error_t * error), (error))
ZELMORO_ON_DEMAND(zipLibrary, int, zip_fclose, (zip_file_t * file), (file))
ZELMORO_ON_DEMAND(zipLibrary, const zip_uint8_t*, zip_file_extra_field_get,
                  (zip_t * archive, zip_uint64_t index, zip_uint16_t number, zip_uint16_t* id, zip_uint16_t* length,
                   zip_flags_t flags),
                  (archive, index, number, id, length, flags))
ZELMORO_ON_DEMAND(zipLibrary, zip_int16_t, zip_file_extra_fields_count,
                  (zip_t * archive, zip_uint64_t index, zip_flags_t flags), (archive, index, flags))
ZELMORO_ON_DEMAND(zipLibrary, const char*, zip_file_get_comment,
                  (zip_t * archive, zip_uint64_t index, zip_uint32_t* length, zip_flags_t flags),
                  (archive, index, length, flags))
ZELMORO_ON_DEMAND(zipLibrary, int, zip_file_get_external_attributes,
                  (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_uint8_t* system, zip_uint32_t* attributes),
                  (archive, index, flags, system, attributes))
ZELMORO_ON_DEMAND(zipLibrary, const char*, zip_file_strerror, (zip_file_t * file), (file))
ZELMORO_ON_DEMAND(zipLibrary, zip_file_t*, zip_fopen_index, (zip_t * archive, zip_uint64_t index, zip_flags_t flags),
                  (archive, index, flags))
ZELMORO_ON_DEMAND(zipLibrary, zip_int64_t, zip_fread, (zip_file_t * file, void* buffer, zip_uint64_t size),
                  (file, buffer, size))
ZELMORO_ON_DEMAND(zipLibrary, const char*, zip_get_archive_comment, (zip_t * archive, int* length, zip_flags_t flags),
                  (archive, length, flags))
ZELMORO_ON_DEMAND(zipLibrary, const char*, zip_get_name, (zip_t * archive, zip_uint64_t index, zip_flags_t flags),
                  (archive, index, flags))
ZELMORO_ON_DEMAND(zipLibrary, zip_int64_t, zip_get_num_entries, (zip_t * archive, zip_flags_t flags), (archive, flags))
ZELMORO_ON_DEMAND(zipLibrary, zip_int64_t, zip_name_locate, (zip_t * archive, const char* name, zip_flags_t flags),
                  (archive, name, flags))
ZELMORO_ON_DEMAND(zipLibrary, zip_t*, zip_open, (const char* path, int flags, int* error), (path, flags, error))
ZELMORO_ON_DEMAND(zipLibrary, int, zip_stat_index,
                  (zip_t * archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* stat), (archive, index, flags, stat))
ZELMORO_ON_DEMAND(zipLibrary, void, zip_stat_init, (zip_stat_t * stat), (stat))
ZELMORO_ON_DEMAND(zipLibrary, const char*, zip_strerror, (zip_t * archive), (archive))

ZELMORO_ON_DEMAND(gsfLibrary, void, gsf_init, (void), ())
ZELMORO_ON_DEMAND(gsfLibrary, GType, gsf_infile_get_type, (void), ())
ZELMORO_ON_DEMAND(gsfLibrary, GType, gsf_infile_msole_get_type, (void), ())
ZELMORO_ON_DEMAND(gsfLibrary, GType, gsf_outfile_get_type, (void), ())
ZELMORO_ON_DEMAND(gsfLibrary, GType, gsf_outfile_msole_get_type, (void), ())
ZELMORO_ON_DEMAND(gsfLibrary, GType, gsf_output_get_type, (void), ())
ZELMORO_ON_DEMAND(gsfLibrary, GType, gsf_output_memory_get_type, (void), ())
ZELMORO_ON_DEMAND(gsfLibrary, GsfInput*, gsf_infile_child_by_index, (GsfInfile * infile, int i), (infile, i))
ZELMORO_ON_DEMAND(gsfLibrary, char const*, gsf_infile_name_by_index, (GsfInfile * infile, int i), (infile, i))
ZELMORO_ON_DEMAND(gsfLibrary, int, gsf_infile_num_children, (GsfInfile * infile), (infile))
ZELMORO_ON_DEMAND(gsfLibrary, gboolean, gsf_infile_msole_get_class_id, (GsfInfileMSOle const* ole, guint8* res),
                  (ole, res))
ZELMORO_ON_DEMAND(gsfLibrary, GsfInfile*, gsf_infile_msole_new, (GsfInput * source, GError** err), (source, err))
ZELMORO_ON_DEMAND(gsfLibrary, GsfInput*, gsf_input_memory_new, (guint8 const* buf, gsf_off_t length, gboolean needs_free),
                  (buf, length, needs_free))
ZELMORO_ON_DEMAND(gsfLibrary, guint8 const*, gsf_input_read, (GsfInput * input, size_t num_bytes, guint8* optional_buffer),
                  (input, num_bytes, optional_buffer))
ZELMORO_ON_DEMAND(gsfLibrary, gsf_off_t, gsf_input_size, (GsfInput * input), (input))
ZELMORO_ON_DEMAND(gsfLibrary, GsfOutfile*, gsf_outfile_msole_new, (GsfOutput * sink), (sink))
ZELMORO_ON_DEMAND(gsfLibrary, gboolean, gsf_outfile_msole_set_class_id, (GsfOutfileMSOle * ole, guint8 const* clsid),
                  (ole, clsid))
ZELMORO_ON_DEMAND(gsfLibrary, GsfOutput*, gsf_outfile_new_child, (GsfOutfile * outfile, char const* name, gboolean is_dir),
                  (outfile, name, is_dir))
ZELMORO_ON_DEMAND(gsfLibrary, gboolean, gsf_output_close, (GsfOutput * output), (output))
ZELMORO_ON_DEMAND(gsfLibrary, const guint8*, gsf_output_memory_get_bytes, (GsfOutputMemory * mem), (mem))
ZELMORO_ON_DEMAND(gsfLibrary, GsfOutput*, gsf_output_memory_new, (void), ())
ZELMORO_ON_DEMAND(gsfLibrary, gsf_off_t, gsf_output_size, (GsfOutput * output), (output))
ZELMORO_ON_DEMAND(gsfLibrary, gboolean, gsf_output_write, (GsfOutput * output, size_t num_bytes, guint8 const* data),
                  (output, num_bytes, data))

ZELMORO_ON_DEMAND(gobjectLibrary, void, g_object_unref, (gpointer object), (object))
ZELMORO_ON_DEMAND(gobjectLibrary, GTypeInstance*, g_type_check_instance_cast, (GTypeInstance * instance, GType iface_type),
                  (instance, iface_type))
ZELMORO_ON_DEMAND(gobjectLibrary, gboolean, g_type_check_instance_is_a, (GTypeInstance * instance, GType iface_type),
                  (instance, iface_type))
