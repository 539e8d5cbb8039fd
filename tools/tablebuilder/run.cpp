// The builder's command-line runs: build, write and check both sets, or check existing folders.
#include "tablebuilder/builder.h"
#include "tablebuilder/validator.h"
#include "tablebuilder/writer.h"

#include <QDir>
#include <exception>

namespace tablebuilder {

namespace {

// The sentence for a clean folder goes to out and a list of problems goes to err; the result is
// true only when the list is empty, so callers can fold it into their exit status.
bool reportProblems(const QString& folder, const QStringList& problems, QTextStream& out, QTextStream& err)
{
    if (problems.isEmpty()) {
        out << folder << ": checked, no problems\n";
        return true;
    }
    err << folder << ": " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << '\n';
    for (const QString& problem : problems)
        err << "  " << problem << '\n';
    return false;
}

} // namespace

int runBuilder(const QString& uspsFolder, const QString& shareFolder, QTextStream& out, QTextStream& err)
{
    bool ok = true;
    try {
        // Only a missing folder selects the demo sets. A folder that exists but lacks a source
        // file goes to buildFromUsps, whose SourceError ends in the catch below and gives status
        // 1.
        const bool demo = !QDir(uspsFolder).exists();
        if (demo)
            out << "USPS data folder " << uspsFolder << " not found: writing the demo table sets\n";
        // Both sets are complete in memory before the loop writes anything, so a bad source file
        // leaves both output folders untouched.
        const TableSets sets = demo ? buildDemo(uspsFolder) : buildFromUsps(uspsFolder);
        for (const TableSet* set : {&sets.first, &sets.second}) {
            const QString folder = QDir(shareFolder).filePath(set->name);
            writeSet(*set, folder);
            out << folder << ": written\n";
            // The check stands to the left of "&& ok" so that it runs in each pass; the other way
            // round, a problem in the first set would skip the check of the second.
            ok = reportProblems(folder, validateSetFolder(folder), out, err) && ok;
        }
    } catch (const std::exception& e) {
        err << "zelmoro_tablebuilder: " << e.what() << '\n';
        ok = false;
    }
    out.flush();
    err.flush();
    return ok ? 0 : 1;
}

int runValidator(const QStringList& folders, QTextStream& out, QTextStream& err)
{
    bool ok = true;
    for (const QString& folder : folders)
        ok = reportProblems(folder, validateSetFolder(folder), out, err) && ok;
    out.flush();
    err.flush();
    return ok ? 0 : 1;
}

} // namespace tablebuilder
