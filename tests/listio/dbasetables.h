#pragma once
// dBase tables for the tests, written by a small Python writer of the tests' own, and read back by
// dbfread (Debian's python3-dbfread), an independent reader.
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dbasetables {

struct Field {
    const char* name;
    char type;
    int width;
};

struct Record {
    QStringList values;
    bool deleted = false;
};

inline QString tool()
{
    return QStringLiteral(ZELMORO_FIXTURES "/dbase/dbftool.py");
}

inline QByteArray runTool(const QStringList& args)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{tool()} + args);
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

// Writes a dBase III table of these fields and records.
inline void writeTable(const QString& path, const std::vector<Field>& fields, const std::vector<Record>& records)
{
    QJsonArray fieldArray;
    for (const Field& f : fields)
        fieldArray.append(QJsonArray{QString::fromLatin1(f.name), QString(QChar::fromLatin1(f.type)), f.width, 0});
    QJsonArray recordArray;
    for (const Record& r : records)
        recordArray.append(QJsonObject{{QStringLiteral("deleted"), r.deleted},
                                       {QStringLiteral("values"), QJsonArray::fromStringList(r.values)}});
    QTemporaryDir dir;
    const QString description = dir.path() + QStringLiteral("/table.json");
    testsupport::writeFile(description,
                           QJsonDocument(QJsonObject{{QStringLiteral("fields"), fieldArray},
                                                     {QStringLiteral("records"), recordArray}})
                               .toJson());
    runTool({QStringLiteral("write"), path, description});
}

inline bool dbfreadInstalled()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import dbfread")});
    return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

// The table as dbfread reads it: "fields", "records" (live) and "deleted", each record a list of
// values (texts without their trailing blanks).
inline QJsonObject readBack(const QString& path)
{
    return QJsonDocument::fromJson(runTool({QStringLiteral("read"), path})).object();
}

// One record of readBack's lists as texts.
inline QStringList texts(const QJsonValue& record)
{
    QStringList out;
    for (const QJsonValue& v : record.toArray())
        out.append(v.isDouble() ? QString::number(v.toDouble()) : v.toString());
    return out;
}

} // namespace dbasetables
