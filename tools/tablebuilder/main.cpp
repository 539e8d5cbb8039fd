// zelmoro_tablebuilder: builds the reference-table sets from the USPS data (or a demo set when the
// data is absent) and checks them; with --check it only checks existing set folders.
#include "tablebuilder/builder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

// Returns 2 when the command line lacks something it needs; otherwise the result of the check or
// the build becomes the exit code.
int main(int argc, char** argv)
{
    // Has to exist before the parser runs, which takes the arguments from it.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelmoro_tablebuilder"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Builds and checks Zelmoro's reference-table sets."));
    parser.addHelpOption();
    const QCommandLineOption usps(QStringLiteral("usps"), QStringLiteral("Folder of the USPS source data."),
                                  QStringLiteral("folder"));
    const QCommandLineOption out(QStringLiteral("out"),
                                 QStringLiteral("Share folder that receives firsttables/ and secondtables/."),
                                 QStringLiteral("folder"));
    const QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Only check the set folders given."));
    parser.addOption(usps);
    parser.addOption(out);
    parser.addOption(check);
    parser.addPositionalArgument(QStringLiteral("folders"), QStringLiteral("Set folders to check (with --check)."));
    // Ends the program by itself for --help or an unknown option, so all options must be added
    // before this call.
    parser.process(app);

    // Both streams buffer their text and flush it when they are destroyed as main returns.
    QTextStream stdOut(stdout);
    QTextStream stdErr(stderr);
    // Decided first, so --usps and --out are neither required nor read when --check is given.
    if (parser.isSet(check)) {
        if (parser.positionalArguments().isEmpty()) {
            stdErr << "zelmoro_tablebuilder: --check needs the set folders to check\n";
            return 2;
        }
        return tablebuilder::runValidator(parser.positionalArguments(), stdOut, stdErr);
    }
    // Only the presence of both options is tested. A folder that does not exist is left to
    // runBuilder, which then builds the demo.
    if (!parser.isSet(usps) || !parser.isSet(out)) {
        stdErr << "zelmoro_tablebuilder: --usps and --out are required\n";
        return 2;
    }
    return tablebuilder::runBuilder(parser.value(usps), parser.value(out), stdOut, stdErr);
}
