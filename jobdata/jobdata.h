#pragma once
// The job's shared state, which every stage above reads and fills: the settings lines, the run
// state, the mail category, the price tables, the piece table, the job tables and the progress
// display.
#include "jobdata/jobtables.h"
#include "jobdata/mailing.h"
#include "jobdata/mailcategory.h"
#include "jobdata/money.h"
#include "jobdata/piecetable.h"
#include "jobdata/pricetables.h"
#include "jobdata/progress.h"
#include "jobdata/runstate.h"
#include "jobdata/settings.h"
#include "jobdata/statementfile.h"
