#pragma once
// The half-written PDF of a document printed to a file: made as a hidden ".part" file in the
// folder of the PDF it becomes, and held locked by the program writing it until it is renamed to
// its name or removed. A program killed while it printed leaves its ".part" file behind, but its
// lock dies with it: such files are known by their free lock and removed before the next
// document is printed to that folder, while those a running program still writes stay.
#include <QString>

namespace printing {

class PartFile {
public:
    PartFile() = default;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    ~PartFile();

    // Makes a new part file in folder (ending in '/') and locks it; false when none can be made.
    // A part file held before is let go first.
    bool create(const QString& folder);
    // The part file's path; empty when none is held.
    const QString& path() const { return m_path; }
    // Lets the part file go, once it was renamed to its name or removed.
    void release();
    // Removes the part file and lets it go.
    void remove();

private:
    QString m_path;
    int m_lock = -1;
};

// Removes the part files in folder that no running program holds.
void removeAbandonedPartFiles(const QString& folder);

} // namespace printing
