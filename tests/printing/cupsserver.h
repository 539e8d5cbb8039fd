#pragma once
// A print server of the test's own: cupsd started in a temporary folder with its own configuration
// (server root, spool, logs, a Unix socket to listen on), run by the current user (as the user lp
// when that is root), with queues that write what they receive to a file. Nothing of the machine's
// print system is used or changed: the server listens on its socket only, and a test points
// libcups (and the programs it starts, through CUPS_SERVER) at it.
//
// Each queue has a small PPD of a PDF printer (US letter and legal printable to the edge, 300, 600
// and 1200 dpi, two-sided) whose one filter passes the PDF on unchanged, so the queue's file holds exactly the
// document the program handed over.
// Every job's document is also kept in the spool (PreserveJobFiles), so that a run of several
// documents can be read back job by job.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <cups/cups.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace printingtest {

// One job as the server recorded it.
struct CupsJob {
    int id = 0;
    QString queue;
    QString title;
    QString media;          // the media the job asked for ("na_legal_8.5x14in"), empty when none
    QString documentFormat; // "application/pdf"
    QString spoolFile;      // the document as the server received it
};

class CupsServer {
public:
    // queues: the queues to make, the first the server's default.
    explicit CupsServer(const QStringList& queues = {QStringLiteral("Office")})
    {
        m_cupsd = findCupsd();
        if (m_cupsd.isEmpty()) {
            m_error = QStringLiteral("cupsd was not found: install the Debian package cups-daemon");
            return;
        }
        if (!m_dir.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return;
        }
        m_root = m_dir.path();
        // As root the server runs its filters as lp, which must reach the spool and the PPDs.
        if (geteuid() == 0)
            ::chmod(QFile::encodeName(m_root).constData(), 0755);
        for (const char* sub : {"conf", "conf/ppd", "spool", "spool/tmp", "cache", "state", "log", "out"})
            QDir().mkpath(m_root + u'/' + QLatin1String(sub));
        ::chmod(QFile::encodeName(m_root + QStringLiteral("/out")).constData(), 0777);
        m_queues = queues;
        if (!writeConfiguration()) {
            m_error = QStringLiteral("the server's configuration could not be written");
            return;
        }
        start();
    }

    ~CupsServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(30000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    CupsServer(const CupsServer&) = delete;
    CupsServer& operator=(const CupsServer&) = delete;

    // Empty when the server runs; else why it does not.
    const QString& error() const { return m_error; }
    // The server's socket: what CUPS_SERVER names.
    QString socketPath() const { return m_root + QStringLiteral("/cups.sock"); }
    // The file a queue writes what it receives to.
    QString queueFile(const QString& queue) const { return m_root + QStringLiteral("/out/") + queue + QStringLiteral(".pdf"); }
    QString errorLog() const { return m_root + QStringLiteral("/log/error_log"); }
    // The server's process (0 when it does not run).
    qint64 processId() const { return m_process.processId(); }

    // Waits until the server has finished count jobs and none is pending or printing; false after
    // a minute, or when a job was stopped or aborted.
    bool waitForCompletedJobs(int count) const
    {
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            const std::vector<CupsJob> done = jobs(CUPS_WHICHJOBS_COMPLETED);
            if (int(done.size()) >= count && jobs(CUPS_WHICHJOBS_ACTIVE).empty())
                return true;
            QThread::msleep(10);
        }
        return false;
    }

    // The jobs the server has (all: CUPS_WHICHJOBS_ALL), oldest first, with their documents.
    std::vector<CupsJob> jobs(int which = CUPS_WHICHJOBS_ALL) const
    {
        std::vector<CupsJob> out;
        http_t* http = connect();
        if (!http)
            return out;
        cups_job_t* list = nullptr;
        const int count = cupsGetJobs2(http, &list, nullptr, 0, which);
        for (int i = 0; i < count; ++i) {
            CupsJob job;
            job.id = list[i].id;
            job.queue = QString::fromUtf8(list[i].dest);
            job.title = QString::fromUtf8(list[i].title);
            job.documentFormat = QString::fromUtf8(list[i].format);
            job.media = jobAttribute(http, job.id, "media");
            job.spoolFile = m_root + QStringLiteral("/spool/d%1-001").arg(job.id, 5, 10, QChar(u'0'));
            out.push_back(job);
        }
        cupsFreeJobs(count, list);
        httpClose(http);
        std::sort(out.begin(), out.end(), [](const CupsJob& a, const CupsJob& b) { return a.id < b.id; });
        return out;
    }

private:
    static QString findCupsd()
    {
        for (const QString& candidate : {QStringLiteral("/usr/sbin/cupsd"), QStringLiteral("/usr/local/sbin/cupsd")})
            if (QFileInfo(candidate).isExecutable())
                return candidate;
        return QStandardPaths::findExecutable(QStringLiteral("cupsd"));
    }

    http_t* connect() const
    {
        return httpConnect2(QFile::encodeName(socketPath()).constData(), 0, nullptr, AF_UNSPEC,
                            HTTP_ENCRYPTION_NEVER, 1, 30000, nullptr);
    }

    static QString jobAttribute(http_t* http, int id, const char* name)
    {
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        ipp_t* response = cupsDoRequest(http, request, "/");
        QString value;
        if (ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
            char text[256];
            ippAttributeString(attribute, text, sizeof text);
            value = QString::fromUtf8(text);
        }
        ippDelete(response);
        return value;
    }

    static QByteArray userAndGroup()
    {
        if (geteuid() == 0)
            return "User lp\nGroup lp\n";
        const passwd* user = getpwuid(geteuid());
        const group* grp = getgrgid(getegid());
        QByteArray out;
        if (user)
            out += "User " + QByteArray(user->pw_name) + '\n';
        if (grp)
            out += "Group " + QByteArray(grp->gr_name) + '\n';
        return out;
    }

    bool writeConfiguration()
    {
        const QByteArray root = QFile::encodeName(m_root);
        const QByteArray files = "ServerRoot " + root + "/conf\n"
                                 "RequestRoot " + root + "/spool\n"
                                 "TempDir " + root + "/spool/tmp\n"
                                 "CacheDir " + root + "/cache\n"
                                 "StateDir " + root + "/state\n"
                                 "ServerBin /usr/lib/cups\n"
                                 "DataDir /usr/share/cups\n"
                                 "AccessLog " + root + "/log/access_log\n"
                                 "ErrorLog " + root + "/log/error_log\n"
                                 "PageLog " + root + "/log/page_log\n"
                                 "Printcap " + root + "/state/printcap\n"
                                 "FileDevice Yes\n"
                               + userAndGroup();
        const QByteArray daemon = "Listen " + QFile::encodeName(socketPath()) + "\n"
                                  "LogLevel warn\n"
                                  "Browsing No\n"
                                  "WebInterface No\n"
                                  "DefaultAuthType None\n"
                                  "PreserveJobFiles Yes\n"
                                  "PreserveJobHistory Yes\n"
                                  "MaxJobs 0\n"
                                  "<Location />\nOrder Allow,Deny\nAllow all\n</Location>\n"
                                  "<Policy default>\n<Limit All>\nOrder Allow,Deny\nAllow all\n</Limit>\n</Policy>\n";
        QByteArray printers;
        for (qsizetype i = 0; i < m_queues.size(); ++i) {
            const QByteArray name = m_queues[i].toUtf8();
            const char* tag = i == 0 ? "DefaultPrinter" : "Printer";
            printers += QByteArray("<") + tag + ' ' + name + ">\n"
                        "Info " + name + "\nDeviceURI file://" + QFile::encodeName(queueFile(m_queues[i])) + "\n"
                        "State Idle\nAccepting Yes\nShared No\nJobSheets none none\n"
                        "</" + tag + ">\n";
            if (!write(m_root + QStringLiteral("/conf/ppd/") + m_queues[i] + QStringLiteral(".ppd"), ppd()))
                return false;
        }
        return write(m_root + QStringLiteral("/conf/cups-files.conf"), files)
               && write(m_root + QStringLiteral("/conf/cupsd.conf"), daemon)
               && write(m_root + QStringLiteral("/conf/printers.conf"), printers);
    }

    static QByteArray ppd()
    {
        return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
               "*LanguageEncoding: ISOLatin1\n*PCFileName: \"ZTEST.PPD\"\n*Manufacturer: \"Test\"\n"
               "*Product: \"(Test PDF File)\"\n*ModelName: \"Test PDF File\"\n*ShortNickName: \"Test PDF File\"\n"
               "*NickName: \"Test PDF File\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
               "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
               "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
               // The document reaches the queue's file as it was sent.
               "*cupsFilter: \"application/pdf 0 gziptoany\"\n"
               "*OpenUI *PageSize/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
               "*DefaultPageSize: Letter\n"
               "*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
               "*PageSize Legal/US Legal: \"<</PageSize[612 1008]>>setpagedevice\"\n*CloseUI: *PageSize\n"
               "*OpenUI *PageRegion/Media Size: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n"
               "*DefaultPageRegion: Letter\n"
               "*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
               "*PageRegion Legal/US Legal: \"<</PageSize[612 1008]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
               "*DefaultImageableArea: Letter\n*ImageableArea Letter/US Letter: \"0 0 612 792\"\n"
               "*ImageableArea Legal/US Legal: \"0 0 612 1008\"\n"
               "*DefaultPaperDimension: Letter\n*PaperDimension Letter/US Letter: \"612 792\"\n"
               "*PaperDimension Legal/US Legal: \"612 1008\"\n"
               "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
               "*DefaultResolution: 600dpi\n*Resolution 300dpi/300 DPI: \"<</HWResolution[300 300]>>setpagedevice\"\n"
               "*Resolution 600dpi/600 DPI: \"<</HWResolution[600 600]>>setpagedevice\"\n"
               "*Resolution 1200dpi/1200 DPI: \"<</HWResolution[1200 1200]>>setpagedevice\"\n*CloseUI: *Resolution\n"
               "*OpenUI *Duplex/2-Sided Printing: PickOne\n*OrderDependency: 10 AnySetup *Duplex\n*DefaultDuplex: None\n"
               "*Duplex None/Off: \"<</Duplex false>>setpagedevice\"\n"
               "*Duplex DuplexNoTumble/Long Edge: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
               "*Duplex DuplexTumble/Short Edge: \"<</Duplex true/Tumble true>>setpagedevice\"\n*CloseUI: *Duplex\n"
               "*DefaultFont: Courier\n*Font Courier: Standard \"(001.005)\" Standard ROM\n";
    }

    static bool write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // Starts cupsd in the foreground and waits until its socket takes connections.
    void start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(m_cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), m_root + QStringLiteral("/conf/cupsd.conf"),
                                  QStringLiteral("-s"), m_root + QStringLiteral("/conf/cups-files.conf")});
        if (!m_process.waitForStarted(30000)) {
            m_error = QStringLiteral("cupsd could not be started: ") + m_process.errorString();
            return;
        }
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning) {
                m_error = QStringLiteral("cupsd stopped at its start: ") + QString::fromLocal8Bit(m_process.readAll())
                          + QString::fromLocal8Bit(readLog());
                return;
            }
            if (accepts())
                return;
            // The server answers within milliseconds; the socket is polled until it does.
            m_process.waitForFinished(10);
        }
        m_error = QStringLiteral("cupsd did not answer on its socket: ") + QString::fromLocal8Bit(readLog());
    }

    // Whether the socket takes a connection.
    bool accepts() const
    {
        const QByteArray path = QFile::encodeName(socketPath());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            return false;
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    QByteArray readLog() const
    {
        QFile file(errorLog());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_cupsd;
    QTemporaryDir m_dir;
    QString m_root;
    QStringList m_queues;
    QProcess m_process;
    QString m_error;
};

// Points this process's libcups (and the programs it starts) at a server while it lives, then back
// at whatever it used before.
class UseCupsServer {
public:
    explicit UseCupsServer(const CupsServer& server)
        : m_hadServer(qEnvironmentVariableIsSet("CUPS_SERVER")), m_oldServer(qgetenv("CUPS_SERVER"))
    {
        qputenv("CUPS_SERVER", QFile::encodeName(server.socketPath()));
        cupsSetServer(QFile::encodeName(server.socketPath()).constData());
    }
    ~UseCupsServer()
    {
        if (m_hadServer)
            qputenv("CUPS_SERVER", m_oldServer);
        else
            qunsetenv("CUPS_SERVER");
        // libcups reads CUPS_SERVER afresh.
        cupsSetServer(nullptr);
    }
    UseCupsServer(const UseCupsServer&) = delete;
    UseCupsServer& operator=(const UseCupsServer&) = delete;

private:
    bool m_hadServer;
    QByteArray m_oldServer;
};

} // namespace printingtest
