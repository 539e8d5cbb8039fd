#pragma once
// Writing the result of a sort into a dBase mailing list: the sequence, sack, bundle and tracking
// values in the table's own fields, record by record where each record stands; the table's header,
// its other fields and the order of its records stay as they are.
#include "output/outfile.h"

#include <QString>

namespace output {

// Writes the sort values into the table at the mailing's list path (prefs line 6 "0" or "1": the same
// fields either way), writes the label data file and asks the print question (not in a command-line
// job). The table is written whole through a copy that replaces it, so a failed write leaves it as
// it was and fails the job (ListReadError with listNotSavedMessage). A table that changed since it
// was read, or is gone, is not written at all (ListReadError). serial: the first tracking serial
// when the program creates them.
WriterResult OutFiledBase(const jobdata::Mailing& mailing, const jobdata::Settings& settings, qint64 serial,
                          bool commandLineJob);

// The question after the table was written; sequenceField is the name of the sequence field
// (empty when none was chosen). A table keeps its fields as they are, so one without a tracking
// field gets no tracking numbers: the question then says so and where they are.
QString dBaseQuestion(bool sortColumns, const QString& listFileName, const QString& sequenceField,
                      bool trackingWritten = true, bool sortValuesWritten = true);

} // namespace output
