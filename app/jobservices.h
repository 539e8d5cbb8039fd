#pragma once
// The reports, shipping labels, manifest and upload that the job and the reprint commands call.
// The parts of the program that print and send install them in the job driver; until one is
// installed its call does the least it may: nothing is printed, no manifest is made, and the
// answer is "not now". A command whose service is missing has no handler, so its menu item stays
// disabled.
#include "reports/reports.h"

#include <functional>

namespace app {

struct JobServices {
    // The post-sort print run (reads printAllMode and the job tables the sort filled).
    std::function<void()> MasterPrint;
    // True: the mail preparation instructions; false: the error report of a list check.
    std::function<void(bool instructions)> PrintMailPrep;
    std::function<void()> qualification;   // price qualification report
    std::function<void()> traySackTags;    // tray and sack tags of the container table
    std::function<void()> pstate;          // postage statement
    // Prints the shipping labels of the label data file (true from the job, false from the
    // menu); 6 when the user wants the pending manifest uploaded now.
    std::function<int(bool fromJob)> PrintLabels;
    std::function<void()> PrintSample;     // one sample shipping label
    std::function<void(int kind)> printLabelLists;
    // Writes the manifest from the label data file when the sort results file exists.
    std::function<void()> createSsfFile;
    // Shows the manifest upload window modally with the given Tag (1 after labels were printed,
    // 2 from the upload command); 1 when the user sent the manifest.
    std::function<int(int tag)> uploadDialog;
};

// True while the post-sort print run prints; false for a single report from the menu.
using reports::printAllMode;

} // namespace app
