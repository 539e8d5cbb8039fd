#pragma once
// What every job reads and none changes: the settings, the price tables and the reference tables.
// The program loads them at start-up (and the settings windows change the settings between jobs);
// a job is handed them as a const Context.
#include "jobdata/pricetables.h"
#include "jobdata/referencedata.h"
#include "jobdata/settings.h"

namespace jobdata {

struct Context {
    Settings settings;
    PriceTables prices;
    ReferenceTables references;
};

} // namespace jobdata
