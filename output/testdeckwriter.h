#pragma once
// The answer file of a USPS test deck: beside the deck, one fixed-width line for each piece that
// repeats its deck record and adds the container, package and content identifier the presort gave
// it. The deck itself is not changed.
#include "jobdata/mailing.h"
#include "jobdata/settings.h"

#include <QString>

namespace output {

// The answer file's path: the deck's path with its last three characters replaced by "tst".
QString answerFilePath(const QString& deckPath);

// Writes the answer file of the deck at the mailing's list path (whole, or not at all: a failure
// throws platform::FileError), points the mailing's list path at it and says so. The placed pieces'
// records are emptied in the piece table.
void OutFilePave(jobdata::Mailing& mailing, const jobdata::Settings& settings);

} // namespace output
