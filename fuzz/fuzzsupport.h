#pragma once
// What the fuzz targets share: a private folder for the input file (most readers read a path, as
// the program does), scripted prompts that answer every message with the answer that changes
// nothing, and a way back to an empty state between inputs so that a long run stays small.
#include "platform/folders.h"
#include "platform/prompts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace fuzz {

struct Sandbox {
    QTemporaryDir dir;
    platform::ScriptedPrompts* prompts = nullptr;

    Sandbox()
    {
        platform::folders().supportFolder = dir.path() + QStringLiteral("/support/");
        platform::folders().userTablesFolder = platform::folders().supportFolder + QStringLiteral("tables/");
        QDir().mkpath(platform::folders().userTablesFolder);
        auto scripted = std::make_unique<platform::ScriptedPrompts>();
        prompts = scripted.get();
        platform::setPrompts(std::move(scripted));
    }

    // Writes the input whole to a file of the sandbox and returns its path.
    QString write(const QString& name, const uint8_t* data, size_t size) const
    {
        const QString path = dir.path() + u'/' + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(reinterpret_cast<const char*>(data), qint64(size));
        return path;
    }

    // Forgets the messages of the last input.
    void reset() { prompts->clear(); }
};

inline Sandbox& sandbox()
{
    static Sandbox box;
    return box;
}

} // namespace fuzz
