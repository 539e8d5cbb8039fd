#pragma once
// What the mailing list input and output offers the other subsystems: the list kinds and text
// formats, the column roles and their check, the column identification dialog, the piece table with
// its reject list and counts, and the list reader.
#include "listio/columnchoice.h"
#include "listio/columniddialog.h"
#include "listio/columns.h"
#include "listio/listreader.h"
#include "listio/records.h"
#include "listio/textlist.h"
