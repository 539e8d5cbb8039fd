#pragma once
// The reports, shipping labels, manifest and upload that the job and the reprint commands call.
// The parts of the program that print and send install them in the job driver; until one is
// installed its call does the least it may: nothing is printed, no manifest is made, and the
// answer is "not now". A command whose service is missing has no handler, so its menu item stays
// disabled.
#include "listio/listreader.h"
#include "reports/reports.h"
#include "shipping/labelprint.h"

#include <functional>

namespace app {

struct JobServices {
    // The post-sort print run (reads the job tables the sort filled).
    std::function<void()> MasterPrint;
    // The reports print in the print run they are handed: the post-sort print run, or nullptr for
    // a report printed from a menu command, which is a run of its own.
    // True: the mail preparation instructions; false: the error report of a list check.
    std::function<void(bool instructions, printing::PrintRun* run)> PrintMailPrep;
    std::function<void(printing::PrintRun* run)> qualification;   // price qualification report
    std::function<void(printing::PrintRun* run)> traySackTags;    // tray and sack tags of the container table
    std::function<void(printing::PrintRun* run)> pstate;          // postage statement
    // Prints the shipping labels of the label data file (true from the job, false from the
    // menu); whether the user wants the pending manifest uploaded now.
    std::function<shipping::UploadChoice(bool fromJob)> PrintLabels;
    std::function<void()> PrintSample;     // one sample shipping label
    std::function<void(int kind)> printLabelLists;
    // Writes the manifest from the label data file when the sort results file exists.
    std::function<void()> createSsfFile;
    // Shows the manifest upload window modally with the given Tag (1 after labels were printed,
    // 2 from the upload command); 1 when the user sent the manifest.
    std::function<int(int tag)> uploadDialog;
    // The column identification the list reads open where the columns need choosing.
    listio::ColumnDialog columnDialog;
};


} // namespace app
